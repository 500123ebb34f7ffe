#!/usr/bin/env bash
# Brings everything the build needs: Debian packages and a JUCE 8 source tree.
# Idempotent: when all is present it only checks and returns.
#
#   JUCE_DIR=/path/to/JUCE  use that JUCE 8 tree instead of fetching one
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/third_party"
juceTree="$deps/juce"

packages=(
    build-essential cmake pkg-config git dpkg-dev ccache
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libnlopt-cxx-dev
    xvfb xauth xdotool x11-apps lilv-utils libserd-dev liblilv-dev lv2-dev
    clang libclang-rt-14-dev
    clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev
    locales
    help2man librsvg2-bin lintian
    jackd2 libjack-jackd2-dev
    g++-aarch64-linux-gnu qemu-user googletest zlib1g-dev:arm64
)

say() { echo "setup: $*"; }

asRoot()
{
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The filter kernel's tests also run as 64-bit ARM code under qemu; Debian's JUCE links the system's
# zlib, so the target's own zlib comes in through multiarch.
addArm64()
{
    dpkg --print-foreign-architectures | grep -qx arm64 && return
    say "adding the arm64 architecture for the cross-built tests"
    asRoot dpkg --add-architecture arm64
}

installPackages()
{
    addArm64

    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done

    if [ ${#missing[@]} -eq 0 ]; then
        return
    fi

    say "installing ${missing[*]}"
    asRoot apt-get update -qq
    asRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
}

# The Debian mirror this machine already uses, read from its own apt sources.
debianMirror()
{
    local uri=""
    if ls /etc/apt/sources.list.d/*.sources > /dev/null 2>&1; then
        uri=$(awk '/^URIs:/ { print $2 }' /etc/apt/sources.list.d/*.sources | grep -v -e security -e '^$' | grep debian | head -n 1 || true)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list | head -n 1)
    fi
    echo "$uri"
}

fetchJuce()
{
    if [ -n "${JUCE_DIR:-}" ]; then
        [ -f "$JUCE_DIR/CMakeLists.txt" ] || { say "JUCE_DIR=$JUCE_DIR holds no CMakeLists.txt"; exit 1; }
        return
    fi

    if [ -f "$juceTree/CMakeLists.txt" ]; then
        return
    fi

    local mirror
    mirror=$(debianMirror)
    [ -n "$mirror" ] || { say "no Debian mirror found in the apt sources; set JUCE_DIR to a JUCE 8 tree"; exit 1; }

    # A private sources list and state folder, so the machine's own apt setup stays untouched.
    local aptDir="$deps/apt"
    mkdir -p "$aptDir/lists/partial" "$aptDir/download"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$aptDir/sources.list"

    local aptOptions=(-o "Dir::Etc::sourcelist=$aptDir/sources.list" -o "Dir::Etc::sourceparts=-"
                      -o "Dir::State::Lists=$aptDir/lists" -o "APT::Get::List-Cleanup=0"
                      -o "APT::Sandbox::User=$(id -un)")

    say "fetching the JUCE 8 source package"
    apt-get "${aptOptions[@]}" update -qq
    (cd "$aptDir/download" && apt-get "${aptOptions[@]}" source --download-only -qq juce/trixie)

    local dsc
    dsc=$(ls "$aptDir"/download/juce_*.dsc | head -n 1)
    rm -rf "$deps/juce.partial"
    dpkg-source --no-check -x "$dsc" "$deps/juce.partial" > /dev/null
    mv "$deps/juce.partial" "$juceTree"
    say "JUCE ready in $juceTree"
}

# A comma-decimal locale for the tests that run the plug-in and the tools as under a host that sets one.
addTestLocale()
{
    locale -a 2> /dev/null | grep -qix 'de_DE.utf8' && return
    say "generating the de_DE.UTF-8 locale for the tests"
    asRoot localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
}

installPackages
addTestLocale
fetchJuce
