#!/bin/sh
# Renders every manual page in man/ with warnings on and fails on any
# warning; checks that each has the usual sections and that qpdoor(1) names
# every QPDOOR_* variable the code reads.
#   sh tests/man/render.sh <source directory>
set -u
src=${1:?source directory}
status=0
fail() { echo "FAIL: $*"; status=1; }

command -v groff >/dev/null 2>&1 || { echo "FAIL: groff is not installed (.ci/run installs it)"; exit 1; }
pages=$(ls "$src"/man/*.1 2>/dev/null)
[ -n "$pages" ] || { echo "FAIL: no manual pages in $src/man"; exit 1; }

for page in $pages; do
  name=$(basename "$page")
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$name: groff: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: man: $warnings"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || fail "$name: no $section section"
  done
done

# Every variable the door reads, in the ENVIRONMENT section of qpdoor(1).
environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$src/man/qpdoor.1")
for var in $(grep -rhoE '"QPDOOR_[A-Z0-9_]+' "$src/door" "$src/platform" "$src/shared" | tr -d '"' | sort -u); do
  printf "%s\n" "$environment" | grep -qw "$var" || fail "qpdoor.1: ENVIRONMENT does not name $var"
done

[ "$status" -eq 0 ] && echo "manual pages: $(echo "$pages" | wc -w) rendered without a warning"
exit "$status"
