#!/usr/bin/env bash
# Runs one fuzz target for a fixed time: usage: run.sh BUILD_DIR TARGET SECONDS [FLAGS...]
#
# The target starts from its committed corpus (fuzz/corpus/TARGET), the seeds that
# seed_corpus.sh wrote (BUILD_DIR/seeds/TARGET) and the inputs that once made it fail
# (fuzz/regress/TARGET), all of which it runs first; what it finds new goes to
# BUILD_DIR/corpus/TARGET. Any crash, leak, timeout, undefined behaviour or broken check ends
# the run with a non-zero status and leaves the input in BUILD_DIR/artifacts. FLAGS go to
# libFuzzer as they are (for example -jobs=4 -workers=4).
set -euo pipefail

build=$1
target=$2
seconds=$3
shift 3
src=$(cd "$(dirname "$0")" && pwd)

case $target in
  machine | ini | devices) max_len=2048 ;;
  show) max_len=8400 ;;
  # Libraries: room for the seeds at the size limits (fuzz_seeds).
  *) max_len=32768 ;;
esac

bin=$build/fuzz/fuzz_$target
work=$build/corpus/$target
mkdir -p "$work" "$build/artifacts" "$build/seeds/$target"
dirs=("$work" "$build/seeds/$target")
for d in "$src/corpus/$target" "$src/regress/$target"; do
  [ -d "$d" ] && dirs+=("$d")
done
dict=()
[ -f "$src/$target.dict" ] && dict=(-dict="$src/$target.dict")

echo "fuzz_$target: ${seconds}s"
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${dict[@]}" "$@" \
  "${dirs[@]}" 2>"$build/fuzz-$target.log" || {
  status=$?
  tail -n 60 "$build/fuzz-$target.log"
  echo "fuzz_$target failed (status $status); the log is $build/fuzz-$target.log" >&2
  exit "$status"
}
grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
  "$build/fuzz-$target.log" || true
