#!/bin/sh
# Runs every fuzz target of fuzz-build/ at once for SECONDS (default 300) on
# its seed corpus, each on its own core. New inputs go to
# fuzz-build/corpus/<target>/, logs to fuzz-build/logs/<target>.log, crash
# inputs to fuzz-build/crashes/. Prints the executions and faults of each.
#
#   sh fuzz/run.sh [seconds] [target...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../fuzz-build
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=${*:-$(cd "$here" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')}
mkdir -p "$build/logs" "$build/crashes"
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t-" "$build/corpus/$t" "$here/corpus/$t" \
    > "$build/logs/$t.log" 2>&1 &
done
wait
status=0
for t in $targets; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  if grep -q "ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error\|SUMMARY: " "$build/logs/$t.log"; then
    echo "$t: FAULT after ${runs:-?} executions, see $build/logs/$t.log"
    status=1
  else
    echo "$t: ${runs:-?} executions, no fault"
  fi
done
exit $status
