#!/usr/bin/env bash
# Builds the fuzz target (clang, libFuzzer, address and undefined-behaviour
# sanitizers, the recording GL layer instead of libGL) into build/fuzz,
# writes the seeds and fuzzes. See fuzz/README.md.
#   scripts/fuzz.sh [SECONDS]          fuzz for SECONDS (default 600)
#   scripts/fuzz.sh --replay FILE...   run the target once on each input
#   scripts/fuzz.sh --coverage         line coverage of the core over the corpus
# PENWICK_FUZZ_WORKERS (default 4) sets the number of fuzzing processes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps
penwick_install_deps $PENWICK_FUZZ_PACKAGES

build=build/fuzz
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
configure() {  # DIR [CMAKE ARGS...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DPENWICK_FUZZ=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" --target fuzz_model write_seeds
}

# Allocation stacks are not kept: reproduce a crash with --replay for them.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

case "${1:-}" in
--replay)
    shift
    configure "$build"
    ASAN_OPTIONS="detect_leaks=1" "$build/fuzz/fuzz_model" "$@"
    exit
    ;;
--coverage)
    cov=build/fuzz-coverage
    configure "$cov" -DPENWICK_FUZZ_COVERAGE=ON
    rm -f "$cov"/*.profraw
    LLVM_PROFILE_FILE="$cov/run-%p.profraw" "$cov/fuzz/fuzz_model" -runs=0 "$build/corpus" "$build/seeds" \
        >"$cov/run.log" 2>&1
    llvm-profdata merge -sparse "$cov"/*.profraw -o "$cov/merged.profdata"
    llvm-cov report "$cov/fuzz/fuzz_model" -instr-profile="$cov/merged.profdata" model pose render
    exit
    ;;
esac

seconds=${1:-600}
workers=${PENWICK_FUZZ_WORKERS:-4}
configure "$build"
mkdir -p "$build/seeds" "$build/corpus" "$build/crashes"
"$build/fuzz/write_seeds" "$build/seeds"
# -fork keeps going after a crash, a timeout or running out of memory and
# leaves each such input in build/fuzz/crashes; the corpus grows in
# build/fuzz/corpus across runs.
"$build/fuzz/fuzz_model" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -dict=fuzz/mdl.dict \
    -artifact_prefix="$build/crashes/" -print_final_stats=1 "$build/corpus" "$build/seeds" 2>&1 | tee "$build/fuzz.log"
ls "$build/crashes"
