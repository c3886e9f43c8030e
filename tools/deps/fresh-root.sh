#!/usr/bin/env bash
# The README's first two commands on a fresh Debian 12 machine. Makes a
# minimal root (mmdebstrap minbase, plus git, make and sudo) from this
# machine's own apt sources and settings, clones the commit checked out here
# into it, and there:
#   - as a user without sudo, `make demo` must stop at once with the line
#     that names the apt-get command to run as root;
#   - as a user who has sudo (without a password, so that the sudo path is
#     taken), `make demo` with a short scripted visit as the door's input,
#     then `make test`: both must pass, the door must have shown the demo
#     members' matches.
# Run as root (CI does, after its native passes):
#   bash tools/deps/fresh-root.sh [--keep]
# The commands run in UTS, mount and PID namespaces of their own: the mounts
# and any process left over go when it ends. The root is removed at the end
# unless --keep is given.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
keep=${1:-}
suite=bookworm

[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: run as root" >&2; exit 1; }
for tool in mmdebstrap unshare chroot git; do
  command -v "$tool" >/dev/null || { echo "fresh-root.sh: $tool is missing (sh tools/deps/install.sh ci)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qupido-fresh.XXXXXX")
root=$work/root
cleanup() {
  status=$?
  # Nothing should be mounted here (the namespace took its mounts along);
  # a file system still mounted is unmounted, never deleted through.
  if grep -qF " $root/" /proc/self/mountinfo; then
    umount -R -l "$root"/* 2>/dev/null || true
  fi
  if [ "$keep" = --keep ]; then
    echo "fresh-root.sh: the root is kept in $root"
  elif ! grep -qF " $root/" /proc/self/mountinfo; then
    rm -rf --one-file-system "$work"
  else
    echo "fresh-root.sh: $root still has mounts; not removed" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
started=$SECONDS
phase() { printf '\n==== %s (at %d s)\n' "$*" $((SECONDS - started)); }

# ---- The root, from this machine's apt sources and settings ---------------
# The files apt itself reads (apt.conf(5), sources.list(5)).
apt_file() { [[ -f $1 && $(basename "$1") =~ ^[A-Za-z0-9_.-]+$ && ! $1 =~ (\.disabled|\.bak|\.dpkg-[a-z]+|\.save|\.orig|~)$ ]]; }
sources=()
if [ -f /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list; then
  sources+=(/etc/apt/sources.list)
fi
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  apt_file "$f" && sources+=("$f")
done
[ "${#sources[@]}" -gt 0 ] || { echo "fresh-root.sh: this machine has no apt sources" >&2; exit 1; }
settings=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  apt_file "$f" && settings+=(--aptopt="$f")
done

phase "a fresh Debian 12 root: mmdebstrap --variant=minbase --include=git,make,sudo"
mmdebstrap --variant=minbase --include=git,make,sudo "${settings[@]}" "$suite" "$root" "${sources[@]}" </dev/null
# What every installed machine has and minbase leaves out.
printf '127.0.0.1\tlocalhost\n127.0.1.1\tfresh\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
echo fresh >"$root/etc/hostname"

# sysop has sudo without a password, guest no sudo at all.
chroot "$root" useradd -m -s /bin/bash -G sudo sysop
echo 'sysop ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/sysop"
chmod 440 "$root/etc/sudoers.d/sysop"
chroot "$root" useradd -m -s /bin/bash guest

# The commit under test, as a bundle to clone from (on its branch, if any).
branch=$(git -C "$src" symbolic-ref -q HEAD || true)
git -C "$src" bundle create "$root/srv/qupido.bundle" HEAD ${branch:+"$branch"} 2>/dev/null
chmod 644 "$root/srv/qupido.bundle"
echo "commit under test: $(git -C "$src" log -1 --format='%h %s')"

# A short visit for the door that make demo starts: log on as a demo
# member, list the matches by name, leave.
printf 'Alice\nBaker\nS\n\n\n\nQ\nQ\nY\n' >"$work/visit"

# ---- The commands, in namespaces of their own ------------------------------
cat >"$work/inside.sh" <<'EOF'
#!/bin/bash
# pid 1 of a new PID namespace, in a private mount namespace: the file
# systems the build and the tests need (pseudo-terminals, /proc), then the
# typed commands.
set -uo pipefail
root=$1 work=$2 offset=$3
hostname fresh
mount -t proc proc "$root/proc" &&
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" &&
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || { echo "fresh root: cannot mount"; exit 1; }

phase() { printf '\n==== %s (at %d s)\n' "$*" $((SECONDS + offset)); }
# A command typed by a user at a login shell of the root.
typed() {
  local user=$1 limit=$2 command=$3
  printf '%s@fresh:~$ %s\n' "$user" "$command"
  timeout -k 30 "$limit" chroot "$root" runuser -l "$user" -c "$command"
}
fail() { echo "fresh root: FAIL: $*"; exit 1; }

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
EOF

# A login shell of the root finds this machine's resolver.
cp /etc/resolv.conf "$root/etc/resolv.conf"
unshare --uts --mount --pid --fork --kill-child -- bash "$work/inside.sh" "$root" "$work" "$((SECONDS - started))"
