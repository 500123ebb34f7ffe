#!/usr/bin/env bash
# Sanitizer and fuzz runs, each build in a folder of its own (`make sanitizers`):
#   1. clang 16 on LLVM's libc++ 16, the standard library of the Mac builds, with Apple's availability
#      markings in force (cmake/TarnovaLibcxx.cmake), AddressSanitizer + UndefinedBehaviorSanitizer +
#      libFuzzer coverage: everything built, the unit, host and command-line tool suites run, then
#      each fuzz target for FUZZ_SECONDS;
#   2. ThreadSanitizer: the tests where threads meet (ctest label "concurrency") and the tools' tests,
#      whose batches render several files at once and whose fit works on two threads.
#
#   FUZZ_SECONDS=60   how long each fuzz target runs
#   JUCE_DIR=...      the JUCE tree, as for `make`
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2> /dev/null || echo 2)"
fuzzSeconds="${FUZZ_SECONDS:-60}"
juceDir="${JUCE_DIR:-}"
[ -n "$juceDir" ] || [ ! -f "$root/third_party/juce/CMakeLists.txt" ] || juceDir="$root/third_party/juce"

say() { echo "sanitizers: $*"; }

# -O1 with line tables: fast to build, fast enough to run, and readable reports.
configure()
{
    local folder="$1" compiler="$2"
    shift 2
    CC="$compiler" CXX="${compiler/clang/clang++}" cmake -S "$root" -B "$root/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        ${juceDir:+"-DJUCE_DIR=$juceDir"} "$@" > /dev/null
}

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# No lock-order checking: JUCE's MessageManagerLock is destroyed while locked (see tsan.supp), so the
# runtime's table of held locks fills up and clang 14's runtime hangs on the failed check. Races are
# still reported.
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:detect_deadlocks=0"

#-------------------------------------------------------------------------------
# What the libc++ build cannot refuse by itself (see cmake/TarnovaLibcxx.cmake): std::pmr, which
# Apple's libc++ has from macOS 14 and libc++ 16 does not mark, and std::filesystem (macOS 10.15),
# which it marks header by header in a way that only applies on Apple's platforms.
if grep -rnE "std::pmr|<memory_resource>|std::filesystem|<filesystem>" "$root"/{plugin,suite,tools,tests,bench}; then
    say "FAILED: Apple's libc++ lacks std::pmr before macOS 14 and std::filesystem before 10.15"
    exit 1
fi

say "libc++, AddressSanitizer + UndefinedBehaviorSanitizer build"
start=$SECONDS
configure build-asan clang-16 -DTARNOVA_LIBCXX=ON -DTARNOVA_SANITIZE=address -DTARNOVA_FUZZ=ON
cmake --build "$root/build-asan" -j "$jobs"
say "built in $((SECONDS - start)) s"

start=$SECONDS
# The standalone window and JACK tests and the package test need the whole Release build.
(cd "$root/build-asan" && ctest --output-on-failure --timeout 600 -j "$jobs" -LE "jack|package" -E "standalone-window")
say "unit, host, tool and corpus tests on libc++ under ASan + UBSan in $((SECONDS - start)) s"

for target in State Process Presets Curve; do
    corpus="$(echo "$target" | tr '[:upper:]' '[:lower:]')"
    work="$root/build-asan/fuzz-$corpus"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/crashes"

    # New inputs go to the work folder; the committed corpus is only read.
    say "fuzzing $target for $fuzzSeconds s"
    if ! "$root/build-asan/tests/fuzz/TarnovaFuzz$target" -max_total_time="$fuzzSeconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" "$root/tests/fuzz/corpus/$corpus" \
        > "$work/log.txt" 2>&1; then
        tail -n 60 "$work/log.txt"
        say "FAILED: $target found a crash in $(ls "$work/crashes"); add it to tests/fuzz/corpus/$corpus, where it replays as a test"
        exit 1
    fi
    grep -E "stat::number_of_executed_units|cov:" "$work/log.txt" | tail -n 2
done

#-------------------------------------------------------------------------------
say "ThreadSanitizer build"
start=$SECONDS
configure build-tsan clang -DTARNOVA_SANITIZE=thread
toolTargets=(tarnova-render tarnova-fit TarnovaRenderTests TarnovaFitTests TarnovaToolTests TarnovaPresetTests)
cmake --build "$root/build-tsan" -j "$jobs" --target TarnovaHostTests "${toolTargets[@]}"
say "built in $((SECONDS - start)) s"

start=$SECONDS
(cd "$root/build-tsan" && ctest --output-on-failure --timeout 300 -L concurrency)
(cd "$root/build-tsan" && ctest --output-on-failure --timeout 600 -j "$jobs" -L "render|fit|presets")
say "concurrency and tool tests under TSan in $((SECONDS - start)) s"
