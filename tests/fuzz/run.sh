#!/bin/sh
# Runs every fuzz target for SECONDS seconds each and prints what it did:
#   tests/fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# BUILD_DIR is a build configured with -DVOLUTOR_FUZZ=ON. New inputs go to
# BUILD_DIR/fuzz-corpus/TARGET (the seed corpus in the source tree is only
# read); an input that fails is kept as BUILD_DIR/fuzz-artifacts/TARGET-crash-*
# and the script exits 1. FUZZ_SEED, when set, fixes libFuzzer's random seed;
# FUZZ_RUNS=smoke, with it, runs each target for a fixed number of inputs
# (its row below, about 45 s on a 2-core machine) instead of for SECONDS, so
# that the short run in `make test` tries the same inputs on every machine,
# however fast or busy (SECONDS is then only a bound against a hang).
set -eu

build=$1
seconds=$2
shift 2
targets=${*:-fuzz_project fuzz_template fuzz_spiral fuzz_ranges fuzz_sweep fuzz_touchstone}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$build/fuzz-artifacts"
failed=""
for target in $targets; do
    case $target in
        fuzz_spiral) seeds="$here/corpus/spiral" dict="" maxlen=128 smoke=6000 ;;
        fuzz_ranges) seeds="$here/corpus/ranges" dict="" maxlen=256 smoke=150000 ;;
        fuzz_sweep) seeds="$here/corpus/sweep" dict="" maxlen=512 smoke=100000 ;;
        fuzz_touchstone) seeds="$here/corpus/touchstone" dict="-dict=$here/touchstone.dict" maxlen=4096 smoke=1500000 ;;
        fuzz_template) seeds="$here/corpus/son" dict="-dict=$here/son.dict" maxlen=16384 smoke=50000 ;;
        *) seeds="$here/corpus/son" dict="-dict=$here/son.dict" maxlen=16384 smoke=250000 ;;
    esac
    limit=""
    corpus="$build/fuzz-corpus/$target"
    if [ "${FUZZ_RUNS:-}" = smoke ]; then
        # A fresh corpus each time: the same inputs as on a clean clone.
        limit="-runs=$smoke"
        corpus="$build/fuzz-corpus/$target-smoke"
        rm -rf "$corpus"
    fi
    log="$build/fuzz-artifacts/$target.log"
    mkdir -p "$corpus"
    status=0
    # shellcheck disable=SC2086
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/tests/fuzz/$target" $dict -max_len=$maxlen -max_total_time="$seconds" $limit ${FUZZ_SEED:+-seed=$FUZZ_SEED} -timeout=30 \
        -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$corpus" "$seeds" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    inputs=$(find "$corpus" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        echo "fuzz: $target: ${runs:-?} inputs in ${time:-?} s, corpus $inputs files, no finding"
    else
        echo "fuzz: $target: FINDING after ${runs:-?} inputs (exit $status); log $log:" >&2
        grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|second write|  first|  second|coordinate|vertex|shape|artifact_prefix|Test unit written)" "$log" | head -n 20 >&2 || true
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: findings in:$failed" >&2
    exit 1
fi
