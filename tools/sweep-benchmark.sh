#!/bin/sh
# Writing an inductor library: 1000 spirals with "volutor-batch sweep" (on
# one thread and on two) against copying 1000 files of the same sizes, the
# least any writer of those bytes can take. Medians of hyperfine runs.
#
#   tools/sweep-benchmark.sh [BUILD_DIR]      (default: build)
#
# Goal: sweep -j 1 within 2x of the copies; -j 2 faster than -j 1.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${RUNS:-5}

if ! command -v hyperfine >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y hyperfine
fi
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target volutor-batch >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BATCH="$BUILD/batch/volutor-batch"
EXAMPLE="$ROOT/examples/rfic-2metal-um.son"
# 10 turns x 10 radii x 10 widths = 1000 octagons.
SWEEP="sweep --template $EXAMPLE --shape nsided --sides 8 --turns 1:3.25:0.25 --radius 30:120:10 --width 5:9.5:0.5"
PATTERN="N{turns}_r{radius}_w{width}.son"

# The reference: the same 1000 files, copied one by one by one process.
"$BATCH" $SWEEP --output "$WORK/ref/$PATTERN" -j 2 >/dev/null
ls "$WORK/ref"/*.son > "$WORK/list"
cat > "$WORK/copy.sh" <<COPY
#!/bin/sh
rm -rf "$WORK/copy"; mkdir -p "$WORK/copy"
while read -r f; do cp "\$f" "$WORK/copy/"; done < "$WORK/list"
COPY
chmod +x "$WORK/copy.sh"

hyperfine --style none --runs "$RUNS" --export-json "$WORK/result.json" \
    --prepare "rm -rf $WORK/out" \
    "$BATCH $SWEEP --output $WORK/out/$PATTERN -j 1" \
    "$BATCH $SWEEP --output $WORK/out/$PATTERN -j 2" \
    "$WORK/copy.sh" >/dev/null

python3 - "$WORK/result.json" <<'PY'
import json, sys
r = [x["median"] for x in json.load(open(sys.argv[1]))["results"]]
one, two, copy = r
print(f"1000 spirals, sweep -j 1: {one:7.3f} s  ({one/copy:4.2f}x the copies, goal <= 2x: {'ok' if one/copy <= 2 else 'NOT REACHED'})")
print(f"1000 spirals, sweep -j 2: {two:7.3f} s  ({two/copy:4.2f}x the copies, faster than -j 1: {'ok' if two < one else 'NO'})")
print(f"1000 copies with cp:      {copy:7.3f} s")
PY
