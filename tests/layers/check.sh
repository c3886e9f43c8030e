#!/bin/sh
# Fails when a file includes one of a higher layer. The order, lowest first
# (a folder may include its own layer and those below it):
#
#   1 platform/
#   2 shared/
#   3 door/core/
#   4 door/bbs/ door/guards/ door/datebook/ door/net/
#   5 door/commands/ door/editor/ door/matching/
#   6 door/program/
#
# setup/ and tools/ include nothing of door/; demo/ (qpdemo stores members
# the way the door does) may include door/core/ and door/datebook/.
set -u
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2

layer() {
  case $1 in
    platform/*) echo 1 ;;
    shared/*) echo 2 ;;
    door/core/*) echo 3 ;;
    door/bbs/* | door/guards/* | door/datebook/* | door/net/*) echo 4 ;;
    door/commands/* | door/editor/* | door/matching/*) echo 5 ;;
    door/program/*) echo 6 ;;
    door/*) echo unplaced ;;
    *) echo 0 ;;
  esac
}

bad=0
for f in $(find platform shared door setup tools demo -name '*.h' -o -name '*.cpp' | sort); do
  from=$(layer "$f")
  if [ "$from" = unplaced ]; then
    echo "$f: its folder has no layer here" >&2
    bad=1
    continue
  fi
  for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"); do
    [ -f "$inc" ] || continue
    to=$(layer "$inc")
    case $f in
      setup/* | tools/*)
        case $inc in door/*) echo "$f includes $inc: only the door includes door/" >&2; bad=1 ;; esac
        continue ;;
      demo/*)
        case $inc in
          door/core/* | door/datebook/*) ;;
          door/*) echo "$f includes $inc: demo/ takes only door/core/ and door/datebook/" >&2; bad=1 ;;
        esac
        continue ;;
    esac
    [ "$to" = unplaced ] && continue
    if [ "$to" -gt "$from" ]; then
      echo "$f (layer $from) includes $inc (layer $to)" >&2
      bad=1
    fi
  done
done
exit $bad
