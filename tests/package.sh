#!/usr/bin/env bash
# Builds the Debian package and the .tar.gz from a built tree and checks them as a user would
# meet them, without installing anything system-wide: the file list, the tarball against the
# package, `cmake --install` against the package, the plug-ins loaded from an unpacked root
# (LV2 through lilv, both formats through JUCE's hosting), tarnova-render from it, and lintian.
#
#   package.sh <build folder> <TarnovaHostTests executable>
set -euo pipefail

build="$1"
hostTests="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "package: $*"; exit 1; }

(cd "$build" && cpack -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }

deb=$(ls "$work"/out/tarnova_*_*.deb)
tarball=$(ls "$work"/out/tarnova_*_*.tar.gz)
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes) and $(basename "$tarball")"

dpkg-deb -f "$deb" Package Version Architecture Depends

# What a user of each part looks for, where every host and desktop looks for it.
expected=(
    ./usr/bin/tarnova
    ./usr/bin/tarnova-render
    ./usr/bin/tarnova-fit
    ./usr/lib/lv2/Tarnova.lv2/manifest.ttl
    ./usr/lib/lv2/Tarnova.lv2/dsp.ttl
    ./usr/lib/lv2/Tarnova.lv2/libTarnova.so
    ./usr/lib/vst3/Tarnova.vst3/Contents/x86_64-linux/Tarnova.so
    ./usr/share/applications/tarnova.desktop
    ./usr/share/icons/hicolor/scalable/apps/tarnova.svg
    ./usr/share/icons/hicolor/48x48/apps/tarnova.png
    ./usr/share/icons/hicolor/256x256/apps/tarnova.png
    ./usr/share/man/man1/tarnova.1.gz
    ./usr/share/man/man1/tarnova-render.1.gz
    ./usr/share/man/man1/tarnova-fit.1.gz
    ./usr/share/doc/tarnova/copyright
    ./usr/share/doc/tarnova/changelog.gz
)

dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|/$||' | sort > "$work/deb.list"

for path in "${expected[@]}"; do
    if [ "$(uname -m)" != x86_64 ] && [[ "$path" == *x86_64-linux* ]]; then continue; fi
    grep -qxF "$path" "$work/deb.list" || fail "$path is missing from the package"
done

# Every program in usr/bin has its man page.
for program in $(grep '^\./usr/bin/.' "$work/deb.list"); do
    grep -qxF "./usr/share/man/man1/$(basename "$program").1.gz" "$work/deb.list" || fail "$program has no man page"
done

tar -tzf "$tarball" | sed 's|/$||; s|^\([^.]\)|./\1|' | sort > "$work/tar.list"
diff -u "$work/deb.list" "$work/tar.list" > /dev/null || { diff -u "$work/deb.list" "$work/tar.list" | head -20; fail "the .tar.gz holds a different tree"; }

cmake --install "$build" --prefix "$work/prefix" > /dev/null
(cd "$work/prefix" && find . -mindepth 1 | sed 's|^\./|./usr/|' ; echo ./usr) | sort > "$work/install.list"
diff -u <(grep -v '^\.$' "$work/deb.list") "$work/install.list" > /dev/null \
    || { diff -u <(grep -v '^\.$' "$work/deb.list") "$work/install.list" | head -20; fail "cmake --install gives a different tree"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"

LV2_PATH="$root/usr/lib/lv2" lv2info urn:vornik:tarnova > "$work/lv2info.txt" || fail "lilv cannot load the packaged LV2"
grep -q "Tarnova" "$work/lv2info.txt" || fail "lv2info does not name Tarnova"

TARNOVA_VST3_BUNDLE="$root/usr/lib/vst3/Tarnova.vst3" TARNOVA_LV2_BUNDLE="$root/usr/lib/lv2/Tarnova.lv2" \
    "$hostTests" --gtest_brief=1 --gtest_filter='*HostScan*:*HostProcessing*' || fail "the packaged plug-ins fail the host tests"

# The whole text first: grep -q stops reading at the match, and a longer text would meet a closed pipe.
helpOf() { "$root/usr/bin/$1" --help; }
grep -q -- "--jobs" <<< "$(helpOf tarnova-render)" || fail "the packaged tarnova-render --help"
"$root/usr/bin/tarnova-render" --program "Bright Air" --response 1000 || fail "the packaged tarnova-render cannot run"
grep -q -- "--save-preset" <<< "$(helpOf tarnova-fit)" || fail "the packaged tarnova-fit --help"

if command -v lintian > /dev/null; then
    lintian --fail-on error --info "$deb" \
        || fail "lintian reports errors"
else
    echo "lintian is not installed; not run"
fi

echo "package checks passed"
