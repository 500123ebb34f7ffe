#!/usr/bin/env bash
# Configures a build folder as on a machine without the tools' libraries (a Mac with only a compiler,
# CMake and JUCE, say): pkg-config reports serd and NLopt missing, JUCE's own libraries stay. The
# configure must succeed with the plug-in and its unit tests, and leave each tool out in one line.
# Then it configures the folder again with the real pkg-config, ready for a full build.
#
#   tests/without-tool-libraries.sh BUILD_DIR [cmake options...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
buildDir="$1"
shift

say() { echo "without-tool-libraries: $*"; }
fail() { say "FAILED: $*"; exit 1; }

realPkgConfig="$(command -v pkg-config)" || fail "pkg-config is not installed"
mkdir -p "$buildDir"
hiding="$(realpath "$buildDir")/pkg-config-without-tool-libraries"

cat > "$hiding" << SCRIPT
#!/usr/bin/env bash
for argument in "\$@"; do
    case "\$argument" in
        serd-0* | nlopt*) exit 1 ;;
    esac
done
exec "$realPkgConfig" "\$@"
SCRIPT
chmod +x "$hiding"

log="$buildDir/configure-without-tool-libraries.log"

cmake -S "$root" -B "$buildDir" -DCMAKE_BUILD_TYPE=Release "-DPKG_CONFIG_EXECUTABLE=$hiding" "$@" > "$log" 2>&1 \
    || { cat "$log"; fail "configure failed without the tools' libraries"; }

grep "left out" "$log" | grep -e tarnova-render -e tarnova-fit || true

for tool in tarnova-render tarnova-fit; do
    grep -q "Tarnova: $tool is left out: it needs .*Debian: .*Homebrew: " "$log" || fail "no line says that $tool is left out"
done

targets="$(cmake --build "$buildDir" --target help)"

for target in Tarnova_VST3 Tarnova_LV2 Tarnova_Standalone TarnovaTests; do
    grep -qw "$target" <<< "$targets" || fail "$target is missing"
done

for target in tarnova-render tarnova-fit TarnovaPresets TarnovaFit; do
    ! grep -qw "$target" <<< "$targets" || fail "$target is there without its libraries"
done

say "the plug-in and its unit tests configure without serd and NLopt; the tools are left out"

cmake -S "$root" -B "$buildDir" "-DPKG_CONFIG_EXECUTABLE=$realPkgConfig" "$@" > "$log" 2>&1 \
    || { cat "$log"; fail "configure failed with the tools' libraries"; }
