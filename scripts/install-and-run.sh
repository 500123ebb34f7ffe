#!/usr/bin/env bash
# Copies the built plug-ins into the user's plug-in folders and tarnova-render and tarnova-fit into
# ~/.local/bin, then starts the standalone app.
set -euo pipefail

build="${1:-build}"
artefacts="$build/plugin/Tarnova_artefacts/Release"

install_bundle()
{
    local bundle="$1" destination="$2"
    mkdir -p "$destination"
    rm -rf "$destination/$(basename "$bundle")"
    cp -R "$bundle" "$destination/"
    echo "installed $destination/$(basename "$bundle")"
}

install_bundle "$artefacts/VST3/Tarnova.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Tarnova.lv2" "$HOME/.lv2"

mkdir -p "$HOME/.local/bin"
for tool in tarnova-render tarnova-fit; do
    install -m 755 "$build/bin/$tool" "$HOME/.local/bin/$tool"
    echo "installed $HOME/.local/bin/$tool"
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to open Tarnova on: the plug-ins are installed; run 'xvfb-run make run' for a virtual display."
    exit 0
fi

exec "$artefacts/Standalone/Tarnova"
