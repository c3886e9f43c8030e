#!/bin/sh
# Runs every benchmark built in the build folder given.
build=${1:-build}
for b in "$build"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
