#!/bin/sh
# The layering check fails on each kind of wrong include, naming the file
# and line, and passes a tree that keeps to the layers.
# Usage: self_test.sh <this folder>
set -u
here=${1:?usage: self_test.sh <folder of check.sh>}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# A tree that keeps to the layers.
make_tree() {
  rm -rf "$1"; mkdir -p "$1"/platform "$1"/shared "$1"/door/session "$1"/door/matching \
    "$1"/setup "$1"/tools/qpcheck "$1"/demo
  printf '#include <string>\n#include <unistd.h>\n' > "$1"/platform/files.h
  printf '#include "platform/files.h"\n' > "$1"/shared/config.h
  printf '#include "shared/config.h"\n' > "$1"/door/session/session.h
  printf '#include "door/session/session.h"\n' > "$1"/door/matching/match.cpp
  printf '#include "door/matching/match.h"\n' > "$1"/door/main.cpp
  printf '#include "shared/config.h"\n#include "setup/io.h"\n' > "$1"/setup/io.cpp
  printf '#include "tools/qpcheck/check.h"\n' > "$1"/tools/qpcheck/main.cpp
  printf '#include "door/session/session.h"\n' > "$1"/demo/add.cpp
}

# expect <case> <0 pass | 1 fail> <text the output must hold> [DOOR_ORDER]
# The check runs with the given order inside door/ (default: unchecked)
# in place of its own, so these cases hold whatever the list says.
expect() {
  sed "s/^DOOR_ORDER=\".*\"\$/DOOR_ORDER=\"${4-}\"/" "$here/check.sh" > "$tmp/check.sh"
  out=$(sh "$tmp/check.sh" "$tmp/t" 2>&1); rc=$?
  [ "$rc" -ne 0 ] && rc=1
  if [ "$rc" -ne "$2" ] || ! printf '%s\n' "$out" | grep -qF -- "$3"; then
    echo "FAIL $1: exit $rc, output:"; printf '%s\n' "$out"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

make_tree "$tmp/t"; expect "clean tree" 0 "no include from a lower layer"
make_tree "$tmp/t"; printf '#include "shared/config.h"\n' >> "$tmp/t/platform/files.h"
expect "platform includes shared" 1 "platform/files.h:3: platform/ includes shared/config.h"
make_tree "$tmp/t"; printf '#include <sodium.h>\n' >> "$tmp/t/platform/files.h"
expect "platform includes a library" 1 "platform/files.h:3: platform/ includes <sodium.h>"
make_tree "$tmp/t"; printf '  #  include "door/session/session.h"\n' >> "$tmp/t/shared/config.h"
expect "shared includes door" 1 "shared/config.h:2: shared/ includes door/session/session.h"
make_tree "$tmp/t"; printf '#include "door/session/session.h"\n' >> "$tmp/t/setup/io.cpp"
expect "setup includes door" 1 "setup/io.cpp:3: setup/ includes door/"
make_tree "$tmp/t"; printf '#include "door/session/session.h"\n' >> "$tmp/t/tools/qpcheck/main.cpp"
expect "tools include door" 1 "tools/qpcheck/main.cpp:2: tools/ includes door/"
make_tree "$tmp/t"; printf '#include "setup/io.h"\n' >> "$tmp/t/tools/qpcheck/main.cpp"
expect "tools include setup" 1 "tools/ includes setup/io.h"
make_tree "$tmp/t"; printf '#include "config.h"\n' >> "$tmp/t/shared/config.h"
expect "include without its folder" 1 "without its folder"

make_tree "$tmp/t"; expect "door order kept" 0 "no include" "session < matching"
make_tree "$tmp/t"; printf '#include "door/matching/match.h"\n' >> "$tmp/t/door/session/session.h"
expect "door folder includes a higher one" 1 \
  "door/session/session.h:2: door/session/ includes door/matching/match.h, which is not below it" \
  "session < matching"
make_tree "$tmp/t"; expect "door peers" 1 "door/matching/ includes door/session/session.h" \
  "session matching"
make_tree "$tmp/t"; expect "door folder missing from the order" 1 "door/matching/ is not in DOOR_ORDER" \
  "session"
make_tree "$tmp/t"; printf '#include "door/main.h"\n' >> "$tmp/t/door/matching/match.cpp"
expect "door folder includes the top" 1 "above every door folder" "session < matching"

[ "$failures" -eq 0 ]
