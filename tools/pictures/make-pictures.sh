#!/bin/sh
# Makes the README's pictures of what a caller sees from a real session: a
# demo installation set up for DOOR32.SYS, the built qpdoor started on it as
# a BBS starts it (the caller on standard I/O) inside an 80 x 25 tmux pane,
# the keys typed as a caller types them, and the pane rendered as PNG in
# the PC's font and colours.
#   sh tools/pictures/make-pictures.sh [build directory] [output directory]
# Needs tmux, python3 and the console fonts of console-setup-linux:
#   apt-get install tmux python3 console-setup-linux
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in tmux python3; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "make-pictures.sh: $tool is missing: apt-get install tmux python3 console-setup-linux" >&2; exit 1; }
done
[ -r /usr/share/consolefonts/Uni2-VGA16.psf.gz ] ||
  { echo "make-pictures.sh: no console font: apt-get install console-setup-linux" >&2; exit 1; }
for program in qpsetup qpdemo qpdoor; do
  [ -x "$build/$program" ] || { echo "make-pictures.sh: $build/$program not found; build first (make)." >&2; exit 1; }
done

work=$(mktemp -d)
socket="qupido-pictures-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The demo installation, with the generic DOOR32.SYS (answer 4) as its drop
# file and one demo member as the caller, on standard I/O (handle -1).
door="$work/door"
mkdir "$door"
cp "$root/demo/QPQUEST.ASC" "$root/demo/qpprelog.doc" "$root/demo/qp-open.doc" \
   "$root/demo/qpinstr.doc" "$door/"
sed '10s/.*/4/' "$root/demo/setup-answers.txt" > "$work/answers.txt"
(cd "$door" && "$build/qpsetup" < "$work/answers.txt" > "$work/setup.log" 2>&1) ||
  { cat "$work/setup.log" >&2; exit 1; }
"$build/qpdemo" "$door" > /dev/null
printf '2\r\n-1\r\n38400\r\nQupido Demo BBS\r\n1\r\nAlice Baker\r\nAlice\r\n50\r\n45\r\n1\r\n1\r\n' \
  > "$door/DOOR32.SYS"

tmux -L "$socket" -f /dev/null new-session -d -s caller -x 80 -y 25 \
  "cd '$door' && exec env LANG=C.UTF-8 QPDOOR_CHARSET=utf8 '$build/qpdoor'"

# Waits (up to ten seconds) until the pane's last line that is not empty
# ends in the text: the door's prompt, with nothing typed after it yet.
wait_for() {
  tries=0
  while :; do
    last=$(tmux -L "$socket" capture-pane -t caller -p | sed -e 's/ *$//' -e '/^$/d' | tail -n 1)
    case "$last" in *"$1") return 0 ;; esac
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "make-pictures.sh: the door never showed \"$1\"; the screen was:" >&2
      tmux -L "$socket" capture-pane -t caller -p >&2
      exit 1
    fi
    sleep 0.1
  done
}
type_keys() { tmux -L "$socket" send-keys -t caller "$@"; }
picture() {
  tmux -L "$socket" capture-pane -t caller -p -e > "$work/$1.ans"
  python3 "$root/tools/pictures/ansi2png.py" "$work/$1.ans" "$out/$1.png"
  echo "$out/$1.png"
}

wait_for "Qupido Command <?,C,E,I,M,P,Q,S,H>?"
picture main-menu

type_keys E Enter
wait_for "(QU)it>?"
type_keys ED Enter
wait_for "(RE)disp:"
picture question

type_keys QU Enter
wait_for "Qupido Command <?,C,E,I,M,P,Q,S,H>?"
type_keys M Enter
wait_for "Enter choice <[D],N,Q>:"
type_keys Enter
wait_for "or 0 to quit) [1]:"
type_keys Enter
wait_for "[Enter] to continue, (E) to end"
type_keys E
wait_for "in detail>?"
type_keys B Enter
wait_for "in detail>?"
picture match-list

type_keys Q Enter
