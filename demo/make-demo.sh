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
# (Adding sample members and starting qpdoor in local mode go here.)

echo "Demo installation made in $install_dir (qpsetup transcript: setup.log)."
