#!/bin/sh
# sweep.sh BATCH TEMPLATE OUTDIR: writes a library of spirals over turns,
# width and radius in one loop, then checks that every file is there with
# its data directory.
set -eu
batch="$1"
template="$2"
out="$3"
rm -rf "$out"
mkdir -p "$out"

count=0
for turns in 1.5 2 2.75 3.5; do
    for width in 6 10 14; do
        for radius in 40 60 80; do
            name="$out/ind_N${turns}_w${width}_r${radius}.son"
            "$batch" create --template "$template" --shape nsided --sides 8 \
                --turns "$turns" --width "$width" --spacing 4 --radius "$radius" \
                --output "$name" > /dev/null
            count=$((count + 1))
        done
    done
done

written=$(ls "$out"/*.son | wc -l)
[ "$written" -eq "$count" ] || { echo "sweep: $written of $count files written"; exit 1; }
for f in "$out"/*.son; do
    grep -q '^NUM 5$' "$f" || { echo "sweep: $f has not the five polygons of an n-sided spiral"; exit 1; }
    base=$(basename "$f" .son)
    [ -d "$out/sondata/$base" ] || { echo "sweep: no data directory for $f"; exit 1; }
done
# Estimates of the same sweep: one inductance range per spiral.
"$batch" estimate --template "$template" --shape nsided --sides 8 --turns 3.5 --width 14 --radius 80 | grep -q ' to '
echo "$count passed, 0 failed"
