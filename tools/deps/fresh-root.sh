#!/usr/bin/env bash
# shellcheck disable=SC2015 # a && b || fail: fails when any step fails
# The README's first two commands on a fresh Debian 12 machine. Makes a
# minimal root (mmdebstrap minbase, plus git, make and sudo) from this
# machine's own apt sources and settings, clones the commit checked out here
# into it, and there:
#   - as a user without sudo, `make demo` must stop at once with the line
#     that names the apt-get command to run as root;
#   - as a user who has sudo (without a password, so that the sudo path is
#     taken), `make demo` with a short scripted visit as the door's input,
#     then `make test`: both must pass, and the door must have listed the
#     demo members' matches.
# Run as root (CI does, after its native passes):
#   bash tools/deps/fresh-root.sh [--keep]
# All of it runs in UTS, mount and PID namespaces of its own, the root on a
# file system in memory: when it ends, for whatever reason, its mounts, its
# processes and the root are gone. --keep puts the root on disk instead, in
# $TMPDIR (default /tmp), and leaves it there to look into.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
suite=bookworm

if [ "${1:-}" != --inside ]; then
  keep=${1:-}
  case "$keep" in "" | --keep) ;; *) echo "usage: bash tools/deps/fresh-root.sh [--keep]" >&2; exit 2 ;; esac
  [ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: run as root" >&2; exit 1; }
  for tool in mmdebstrap unshare chroot git; do
    command -v "$tool" >/dev/null || { echo "fresh-root.sh: $tool is missing (sh tools/deps/install.sh ci)" >&2; exit 1; }
  done
  work=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/qupido-fresh.XXXXXX")" && pwd)
  status=0
  unshare --uts --mount --pid --fork --kill-child -- bash "$0" --inside "$work" "$keep" || status=$?
  if [ "$keep" = --keep ]; then
    echo "fresh-root.sh: the root is kept in $work/root"
  elif grep -qF " $work" /proc/self/mountinfo; then
    echo "fresh-root.sh: $work still has mounts; not removed" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
fi

# ---- From here on: pid 1 of the new namespaces -----------------------------
# Each step that must work says so itself (a command expected to fail is one).
set +e
work=$2 keep=$3
root=$work/root
fail() { echo "fresh root: FAIL: $*"; exit 1; }
phase() { printf '\n==== %s (at %d s)\n' "$*" "$SECONDS"; }
if [ "$keep" != --keep ]; then
  mount -t tmpfs -o size=12g,mode=0755 tmpfs "$work" || fail "cannot mount a tmpfs on $work"
fi
mkdir "$root" && hostname fresh || fail "cannot make $root"

# The files apt itself reads (apt.conf(5), sources.list(5)).
apt_file() { [[ -f $1 && $(basename "$1") =~ ^[A-Za-z0-9_.-]+$ && ! $1 =~ (\.disabled|\.bak|\.dpkg-[a-z]+|\.save|\.orig|~)$ ]]; }
sources=()
if [ -f /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list; then
  sources+=(/etc/apt/sources.list)
fi
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  apt_file "$f" && sources+=("$f")
done
[ "${#sources[@]}" -gt 0 ] || fail "this machine has no apt sources"
settings=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  apt_file "$f" && settings+=(--aptopt="$f")
done

phase "a fresh Debian 12 root: mmdebstrap --variant=minbase --include=git,make,sudo"
mmdebstrap --variant=minbase --include=git,make,sudo "${settings[@]}" "$suite" "$root" "${sources[@]}" </dev/null ||
  fail "mmdebstrap"
# What every installed machine has and minbase leaves out.
printf '127.0.0.1\tlocalhost\n127.0.1.1\tfresh\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
echo fresh >"$root/etc/hostname"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# sysop has sudo without a password, guest no sudo at all.
chroot "$root" useradd -m -s /bin/bash -G sudo sysop &&
  echo 'sysop ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/sysop" &&
  chmod 440 "$root/etc/sudoers.d/sysop" &&
  chroot "$root" useradd -m -s /bin/bash guest || fail "cannot add the users"

# The commit under test, as a bundle to clone from (on its branch, if any).
branch=$(git -C "$src" symbolic-ref -q HEAD || true)
git -C "$src" bundle create "$root/srv/qupido.bundle" HEAD ${branch:+"$branch"} 2>/dev/null &&
  chmod 644 "$root/srv/qupido.bundle" || fail "cannot bundle the commit under test"
echo "commit under test: $(git -C "$src" log -1 --format='%h %s')"

# A short visit for the door that make demo starts: log on as a demo
# member, list the matches by name, leave.
printf 'Alice\nBaker\nS\n\n\n\nQ\nQ\nY\n' >"$work/visit"

# What the build and the tests need: /proc, pseudo-terminals, /dev/shm.
mount -t proc proc "$root/proc" &&
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" &&
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || fail "cannot mount /proc, /dev/pts or /dev/shm"

# A command typed by a user at a login shell of the root.
typed() {
  local user=$1 limit=$2 command=$3
  printf '%s@fresh:~$ %s\n' "$user" "$command"
  timeout -k 30 "$limit" chroot "$root" runuser -l "$user" -c "$command"
}

phase "a user without sudo: make demo stops at once and names the apt-get command"
typed guest 60 "git clone -q /srv/qupido.bundle qupido" || fail "git clone"
begun=$SECONDS
typed guest 60 "cd qupido && make demo" </dev/null 2>&1 | tee "$work/guest.log"
[ "${PIPESTATUS[0]}" -ne 0 ] || fail "make demo without sudo did not fail"
grep -q 'as root run:  apt-get update && apt-get install -y g++ cmake ninja-build libcrypt-dev libsodium-dev$' "$work/guest.log" ||
  fail "make demo without sudo did not name the apt-get command"
echo "(stopped after $((SECONDS - begun)) s)"

phase "a user with sudo: git clone, make demo"
typed sysop 60 "git clone /srv/qupido.bundle qupido" || fail "git clone"
typed sysop 1800 "cd qupido && make demo" <"$work/visit" 2>&1 | tee "$work/demo.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "make demo"
grep -q 'Enter your First Name:' "$work/demo.log" || fail "make demo did not start the door"
grep -q 'Match to you:' "$work/demo.log" || fail "the door did not list the demo members' matches"
grep -q 'Alice Baker' "$root/home/sysop/qupido/demo-install/qpdoor.log" ||
  fail "the visit is not in demo-install/qpdoor.log"
echo "fresh root: make demo built, made the demo installation, and the door ran a visit on it"

phase "make test"
typed sysop 2400 "cd qupido && make test" </dev/null || fail "make test"
phase "fresh root: make demo and make test passed"
