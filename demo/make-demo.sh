#!/bin/sh
# Makes a demo installation in demo-install/ at the top of the repository:
# the demo questionnaire and the files qpsetup creates from the scripted
# answers in demo/setup-answers.txt.
#   sh demo/make-demo.sh <build directory>
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in
  /*) ;;
  *) build="$(pwd)/$build" ;;
esac
if [ ! -x "$build/qpsetup" ]; then
  echo "make-demo.sh: $build/qpsetup not found; build first (make)." >&2
  exit 1
fi

install_dir="$root/demo-install"
mkdir -p "$install_dir"
cp "$root/demo/QPQUEST.ASC" "$install_dir/"
if ! (cd "$install_dir" && "$build/qpsetup" < "$root/demo/setup-answers.txt" > setup.log 2>&1); then
  echo "make-demo.sh: qpsetup failed; see $install_dir/setup.log" >&2
  exit 1
fi

# ---- Demo members and the door ------------------------------------------
cp "$root/demo/qpprelog.doc" "$root/demo/qp-open.doc" "$root/demo/qpinstr.doc" "$install_dir/"
"$build/qpdemo" "$install_dir"

echo "Demo installation made in $install_dir (qpsetup transcript: setup.log)."
if [ -t 0 ] && [ -t 1 ]; then
  echo "Starting the door in local mode: log on with any name (try Alice Baker),"
  echo "then M to see your matches.  F1 leaves at once."
  sleep 2
  cd "$install_dir" && exec "$build/qpdoor" /L
elif [ ! -t 0 ]; then
  # No one at a keyboard (a script, CI): the door runs a local session on
  # whatever the standard input holds, such as the keys of a short visit,
  # and ends where it ends (at once for /dev/null).
  echo "No terminal: the door runs in local mode on the standard input."
  # A closed standard input becomes /dev/null: the first file the door
  # opened would take its place.
  (exec 3<&0) 2>/dev/null || exec </dev/null
  (cd "$install_dir" && "$build/qpdoor" /L)
  echo
  echo "Start the door with:  cd $install_dir && $build/qpdoor /L"
else
  echo "Start the door with:  cd $install_dir && $build/qpdoor /L"
fi
