#!/bin/sh
# Run time of "volutor-batch simulate" against mesh density: one spiral
# through openEMS at every mesh given, with the cells, the wall-clock time
# and the low-frequency L beside the electrical model's. One run each (a
# field simulation takes seconds to minutes); rerun on a quiet machine for
# figures to quote.
#
#   tools/openems-benchmark.sh [BUILD_DIR] [SHAPE_OPTIONS...]
#
# Default: a 1.5-turn square (width 10, spacing 5, radius 40 um) in the
# 240 um box of tests/data/openems-small.son, meshes coarse, normal, fine.
# MESHES="coarse normal" and FMAX=20G change the runs; TEMPLATE another box.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then
    SHAPE="$*"
else
    SHAPE="--shape nsided --sides 4 --turns 1.5 --width 10 --spacing 5 --radius 40"
fi
TEMPLATE=${TEMPLATE:-$ROOT/tests/data/openems-small.son}
MESHES=${MESHES:-coarse normal fine}
FMAX=${FMAX:-40G}

command -v openEMS >/dev/null 2>&1 || { echo "openEMS is not installed: sudo apt-get install openems" >&2; exit 1; }
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target volutor-batch >/dev/null
BATCH="$BUILD/batch/volutor-batch"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2086
"$BATCH" create --template "$TEMPLATE" $SHAPE --output "$WORK/spiral.son" --force 2>/dev/null >/dev/null

printf '%-8s %10s %10s %12s %12s %8s\n' mesh cells seconds "L (nH)" "model (nH)" "diff %"
for mesh in $MESHES; do
    rm -f "$WORK/spiral.s2p" "$WORK/spiral.s3p"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$BATCH" simulate "$WORK/spiral.son" --mesh "$mesh" --fmax "$FMAX" --format json $SHAPE \
        >"$WORK/out.txt" 2>"$WORK/err.txt" || { cat "$WORK/err.txt" >&2; exit 1; }
    end=$(date +%s.%N)
    cells=$(sed -n 's/.* = \([0-9]*\) cells.*/\1/p' "$WORK/err.txt" | head -1)
    sed -n '/^{/,$p' "$WORK/out.txt" | python3 -c '
import json, sys
o = json.load(sys.stdin)
row = o["comparison"][0]
print("%.4g %.4g %+.1f" % (row["data"] * 1e9, row["estimate"] * 1e9, row["difference_percent"]))
' >"$WORK/l.txt"
    read -r l model diff <"$WORK/l.txt"
    printf '%-8s %10s %10.1f %12s %12s %8s\n' "$mesh" "$cells" "$(echo "$end - $start" | bc)" "$l" "$model" "$diff"
    grep -q "not to be trusted" "$WORK/err.txt" && echo "         (not to be trusted: staircased outline)"
done
