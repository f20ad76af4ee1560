#!/bin/bash
# Fuzzing by time, for `make fuzz`: every target named (all of them when none is) fuzzes for the
# given seconds from a random seed, up to JOBS targets at once. Each keeps a lasting work corpus
# in DIR/work/<target> (read with the checked-in corpus and regression inputs, and grown by what
# the run finds new), and what fails (crash-, timeout-, leak- and oom- inputs) is kept in
# DIR/findings/<target>/; the libFuzzer output is DIR/logs/<target>.log.
#   fuzz_by_time.sh BUILD DIR SECONDS JOBS [TARGET...]
set -u
if [ "${1:-}" = "--one" ]; then
  shift
  build=$1 dir=$2 seconds=$3 target=$4
  src=$(cd "$(dirname "$0")/.." && pwd)
  mkdir -p "$dir/work/$target" "$dir/findings/$target" "$dir/logs"
  inputs=()
  for d in "$src/fuzz/corpus/$target" "$src/fuzz/regressions/$target"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  # An input slower than the timeout is a finding too: a script host takes it as a hang.
  if QVLAR_DIALOGS=log "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$dir/findings/$target/" \
      "$dir/work/$target" "${inputs[@]}" >"$dir/logs/$target.log" 2>&1; then
    echo "fuzz_$target: nothing found ($(ls "$dir/work/$target" | wc -l) inputs in its work corpus)"
  else
    echo "fuzz_$target: FOUND: $(ls "$dir/findings/$target" | tr '\n' ' ')(log: $dir/logs/$target.log)"
    exit 1
  fi
  exit 0
fi

build=$1 dir=$2 seconds=$3 jobs=$4
shift 4
src=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$src"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
echo "Fuzzing ${#targets[@]} targets for $seconds s each, $jobs at once; findings go to $dir/findings/"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} "$0" --one "$build" "$dir" "$seconds" {}
status=$?
if [ $status -ne 0 ]; then
  echo "Findings are in $dir/findings/<target>/: copy one into fuzz/regressions/<target>/ to have CTest replay it."
fi
exit $status
