#!/usr/bin/env bash
# Keeps what runs of a target found: usage: merge_corpus.sh BUILD_DIR TARGET
#
# Merges the committed corpus (fuzz/corpus/TARGET) and the run's corpus (BUILD_DIR/corpus/
# TARGET) into a fresh folder, keeping only inputs that reach code the seeds (BUILD_DIR/seeds/
# TARGET, which seed_corpus.sh writes anew for every run) do not, and puts the result in place
# of the committed corpus. Edges count, not how often they are taken, which keeps the
# committed corpus small; every run grows its own from there.
set -euo pipefail

build=$1
target=$2
src=$(cd "$(dirname "$0")" && pwd)
bin=$build/fuzz/fuzz_$target
seeds=$build/seeds/$target
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

case $target in
  machine | ini | devices) max_len=2048 ;;
  show) max_len=8400 ;;
  # Libraries: room for the seeds at the size limits (fuzz_seeds).
  *) max_len=32768 ;;
esac

# The seeds go in first so that the merge keeps only what they leave unreached, then go again.
mkdir -p "$fresh/out" "$src/corpus/$target" "$build/corpus/$target"
cp "$seeds"/* "$fresh/out/"
"$bin" -merge=1 -use_counters=0 -max_len="$max_len" -timeout=10 "$fresh/out" "$src/corpus/$target" \
  "$build/corpus/$target" 2>"$build/merge-$target.log"
for s in "$seeds"/*; do rm -f "$fresh/out/$(basename "$s")"; done
rm -rf "${src:?}/corpus/$target"
mv "$fresh/out" "$src/corpus/$target"
echo "fuzz/corpus/$target: $(ls "$src/corpus/$target" | wc -l) inputs," \
  "$(du -sk "$src/corpus/$target" | cut -f1) KiB"
