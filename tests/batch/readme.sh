#!/bin/sh
# readme.sh README BATCHDIR SOURCEDIR OUTDIR: runs every volutor-batch
# command of the README as it is written there, each code block in a fresh
# folder beside a link to examples/, and fails on the first that fails.
# A README a user follows literally must work.
set -eu
readme="$1"
batchdir="$2"
source="$3"
out="$4"
rm -rf "$out"
mkdir -p "$out"
PATH="$batchdir:$PATH"
export PATH

# Each indented code block with a volutor-batch command becomes one script:
# the commands (with their continuation lines and loops), not the output
# shown under them.
awk -v out="$out" '
    function flush() { if (script != "") { n++; printf "%s", script > (out "/block" n ".sh"); close(out "/block" n ".sh") } script = ""; inCommand = 0; loop = 0 }
    /^    / {
        line = substr($0, 5)
        if (!inCommand && (line ~ /^volutor-batch / || line ~ /^for /)) { inCommand = 1; loop = (line ~ /^for /) }
        if (inCommand) {
            script = script line "\n"
            if (loop ? (line ~ /done; *done$|^done$/) : (line !~ /\\$/)) inCommand = 0
        }
        next
    }
    /^$/ { next }
    { flush() }
    END { flush() }
' "$readme"

count=0
for block in "$out"/block*.sh; do
    dir="${block%.sh}"
    mkdir -p "$dir"
    ln -s "$source/examples" "$dir/examples"
    # What a `results` step reads after a simulation, as no simulator runs
    # here: a lumped stand-in for the data (tests/data/readme-fixture.py)
    # and, for the project beside it, the example's technology.
    for data in $(sed -n 's/^volutor-batch results \([^ ]*\.s[1-4]p\).*/\1/p' "$block"); do
        mkdir -p "$dir/$(dirname "$data")"
        cp "$source/tests/data/readme-diff_N3.s3p" "$dir/$data"
        cp "$source/examples/rfic-2metal-um.son" "$dir/${data%.*}.son"
    done
    if ! (cd "$dir" && sh -eu "$block" >"$dir.out" 2>"$dir.err"); then
        echo "readme.sh: a README step fails: $block" >&2
        cat "$block" "$dir.err" >&2
        exit 1
    fi
    count=$((count + 1))
done
[ "$count" -gt 3 ] || { echo "readme.sh: only $count blocks of commands found in $readme" >&2; exit 1; }
echo "readme.sh: $count blocks of README commands ran"
