#!/usr/bin/env bash
# The compiler cache as the build folders use it (cmake/TarnovaCompilerCache.cmake), on a small
# project in two clones in different folders, with a cache of its own:
#   - the second clone's compile is a hit, and still shows the source's warning;
#   - a changed header and a changed flag compile again, and the program shows the change;
#   - the launcher is one program, which JUCE can hand on to its helper tool's build;
#   - with the cache turned off the build has no launcher.
# Skips (77) where ccache is not installed.
#
#   tests/compiler-cache.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v ccache > /dev/null || { echo "compiler-cache: ccache is not installed; skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/cache"
unset CCACHE_DISABLE

fail() { echo "compiler-cache: FAILED: $*"; exit 1; }

mkdir -p "$work/a/cmake"
cp "$root/cmake/TarnovaCompilerCache.cmake" "$work/a/cmake/"
cat > "$work/a/CMakeLists.txt" << 'CMAKE'
cmake_minimum_required (VERSION 3.22)
project (CacheProbe LANGUAGES C CXX)
list (APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_SOURCE_DIR}/cmake")
include (TarnovaCompilerCache)
add_executable (probe probe.cpp)
target_compile_options (probe PRIVATE -Wall -g)
file (WRITE "${CMAKE_BINARY_DIR}/launcher.txt" "${CMAKE_CXX_COMPILER_LAUNCHER}")
CMAKE
echo "constexpr int headerValue = 1;" > "$work/a/value.h"
cat > "$work/a/probe.cpp" << 'CPP'
#include "value.h"
#include <cstdio>
#ifndef FLAG_VALUE
#define FLAG_VALUE 0
#endif
int main()
{
    int unusedOnPurpose;
    std::printf ("%d %d\n", headerValue, FLAG_VALUE);
}
CPP
cp -r "$work/a" "$work/b"

# Builds a clone's folder and prints what the program prints; the build's output goes to log.txt.
build()
{
    local clone="$1"
    shift
    cmake -S "$work/$clone" -B "$work/$clone/build" "$@" > /dev/null
    cmake --build "$work/$clone/build" --clean-first -- VERBOSE=1 > "$work/$clone/log.txt" 2>&1
    "$work/$clone/build/probe"
}

hits() { ccache --print-stats | awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { n += $2 } END { print n + 0 }'; }

[ "$(build a)" = "1 0" ] || fail "the first clone's program"
# One program: JUCE hands the launcher on to its helper tool's build as a single setting.
launcher="$(cat "$work/a/build/launcher.txt")"
[ -x "$launcher" ] && [[ "$launcher" == *ccache* ]] || fail "the launcher is not one ccache program: $launcher"
[ "$(hits)" -eq 0 ] || fail "a hit in an empty cache"

[ "$(build b)" = "1 0" ] || fail "the second clone's program"
[ "$(hits)" -eq 1 ] || fail "the second clone, in another folder, missed the cache"
grep -q "unusedOnPurpose" "$work/b/log.txt" || fail "the cached compile hid the warning"

echo "constexpr int headerValue = 2;" > "$work/b/value.h"
[ "$(build b)" = "2 0" ] || fail "a changed header was not compiled again"
[ "$(build b -DCMAKE_CXX_FLAGS=-DFLAG_VALUE=3)" = "2 3" ] || fail "a changed flag was not compiled again"
[ "$(hits)" -eq 1 ] || fail "a changed header or flag was taken from the cache"

build b -DCMAKE_CXX_FLAGS= -DTARNOVA_COMPILER_CACHE=OFF > /dev/null
[ ! -s "$work/b/build/launcher.txt" ] || fail "a launcher with the cache turned off"
! grep -q "ccache" "$work/b/log.txt" || fail "compiled through ccache with the cache turned off"

echo "compiler-cache: a clone elsewhere hits, warnings shown, changes compiled again, off when asked"
