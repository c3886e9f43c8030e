#!/bin/sh
# The build and the tests for a Raspberry Pi's processor on this machine:
# a cross build for arm64 or armhf with Debian's cross compiler, the whole
# test suite under qemu-user, the Debian package for the target, and the
# date-book files of a scripted installation compared byte for byte with
# those the native build makes.
#   sh tools/cross/cross-test.sh arm64|armhf
# Installs what is missing first (apt-get as root, through sudo otherwise).
# JOBS sets the parallel jobs; CROSS_TESTS=part runs a representative part
# of the suite instead of all of it (the comparison and the package always).
set -eu

arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu cpu=aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf cpu=arm ;;
  *)
    echo "usage: sh tools/cross/cross-test.sh arm64|armhf" >&2
    exit 2
    ;;
esac
src=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-$(nproc)}
build=$src/build-$arch
native=$src/build
say() { echo "cross-test $arch: $*"; }
now() { date +%s; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "cross-test: not root and no sudo: run as root: $*" >&2
    exit 1
  fi
}

# ---- What a cross build needs ---------------------------------------------
installed() { dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
dpkg --print-foreign-architectures | grep -qx "$arch" || {
  say "adding the $arch architecture to dpkg"
  as_root dpkg --add-architecture "$arch"
  as_root apt-get update -qq
}
need=
for p in cmake ninja-build g++ dpkg-dev binutils lintian qemu-user "g++-$triplet" \
  "libgtest-dev:$arch" "libsodium-dev:$arch" "libcrypt-dev:$arch" "libstdc++6:$arch" \
  libgtest-dev libsodium-dev libcrypt-dev groff-base man-db binkd; do
  installed "$p" || need="$need $p"
done
if [ -n "$need" ]; then
  say "installing:$need"
  as_root apt-get update -qq
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
fi

# The tests start the programs as child processes: the kernel hands a
# target program to qemu (binfmt_misc), and qemu takes the target's own
# loader and libraries from / (with the cross sysroot children hang).
if [ ! -e "/proc/sys/fs/binfmt_misc/qemu-$cpu" ]; then
  say "registering qemu-$cpu with binfmt_misc"
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  as_root sh -c "cat /usr/lib/binfmt.d/qemu-$cpu.conf > /proc/sys/fs/binfmt_misc/register"
fi
unset QEMU_LD_PREFIX

# ---- Build and test -------------------------------------------------------
start=$(now)
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo ${EXTRA_CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
cmake --build "$build" -j "$jobs" --target benches
built=$(now)
say "built in $((built - start)) s"

if [ "${CROSS_TESTS:-all}" = part ]; then
  # What may differ between processors: the record layouts and files, the
  # dates, the scoring and the sort, and the programs started as processes.
  part='UserRecord|ProfileRecord|QuestionnaireRecord|ConfigFile|ConfigText|ProfileFile|DateBook'
  part="$part|CompileQuestionnaire|FilesTest|MapDosPathTest|DayNumber|Maintenance|Compaction"
  part="$part|Clock2040|ClockTest|ScoreDirection|CallerScores|SortMatches|MatchList|Matchmaking"
  part="$part|QpsetupProgram|QpnetProgram|ProgramOptions|StandardIoEndToEnd|Check|Demo|Soak"
  (cd "$build" && ctest --output-on-failure -j "$jobs" -R "(^|/)($part)\\.|^DebianPackage$")
else
  (cd "$build" && ctest --output-on-failure -j "$jobs")
fi
tested=$(now)
say "tests passed in $((tested - built)) s"

# ---- The same installation on both machines ------------------------------
# qpsetup with the demo answers, qpdemo, qpdoor /M, and the soak's seeded
# sessions (fake clock, fixed seed); every date-book file compared.
cmake -S "$src" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j "$jobs" --target qpsetup qpdemo qpdoor qp_tests_soak
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in native "$arch"; do
  b=$native
  [ "$side" = native ] || b=$build
  dir="$work/$side"
  mkdir -p "$dir/door"
  cp "$src/demo/QPQUEST.ASC" "$dir/door/"
  (cd "$dir/door" && "$b/qpsetup" < "$src/demo/setup-answers.txt" > /dev/null 2>&1) ||
    { say "qpsetup ($side) failed"; exit 1; }
  "$b/qpdemo" "$dir/door" > /dev/null
  (cd "$dir/door" && "$b/qpdoor" /M < /dev/null > /dev/null 2>&1) || { say "qpdoor /M ($side) failed"; exit 1; }
  QP_SOAK_SEED=1992 QP_SOAK_KEEP="$dir/soak" "$b/qp_tests_soak" > "$dir/soak.out" 2>&1 ||
    { cat "$dir/soak.out"; say "soak ($side) failed"; exit 1; }
done
differ=0
# Not qpdoor.log (the real time of the /M run); day.qp is today's date.
for f in qpquest.qp qpusers.qp qpanswer.qp qpprof.qp day.qp; do
  cmp "$work/native/door/$f" "$work/$arch/door/$f" || differ=1
done
# qpdoor.qp but for the sysop password's hash ($6$, a random salt, 106
# characters in all).
hash=$(grep -abo '\$6\$' "$work/native/door/qpdoor.qp" | head -1 | cut -d: -f1)
[ -n "$hash" ] || { say "no sysop password hash in qpdoor.qp"; exit 1; }
[ "$(wc -c < "$work/native/door/qpdoor.qp")" = "$(wc -c < "$work/$arch/door/qpdoor.qp")" ] || differ=1
cmp -l "$work/native/door/qpdoor.qp" "$work/$arch/door/qpdoor.qp" |
  awk -v lo=$((hash + 1)) -v hi=$((hash + 106)) '$1 < lo || $1 > hi { bad = 1 } END { exit bad }' ||
  { echo "qpdoor.qp differs outside the password hash"; differ=1; }
# Not the members' session marks (qpon*.qp): they hold the process id.
soak_files=0
for f in "$work/native/soak"/*; do
  case $(basename "$f") in qpon*.qp) continue ;; esac
  cmp "$f" "$work/$arch/soak/$(basename "$f")" || differ=1
  soak_files=$((soak_files + 1))
done
[ "$differ" -eq 0 ] || { say "the date-book files differ from the native build's"; exit 1; }
say "date-book files identical to the native build's (the installation's 6, the soak's $soak_files)"

# ---- The package ----------------------------------------------------------
# make deb on a build directory made for the target: the Makefile keeps its
# toolchain file; dpkg-buildflags gives the target's hardening flags.
cmake -S "$src" -B "$src/build-deb-$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-$arch.cmake" >/dev/null
deb=$(DEB_HOST_ARCH=$arch DEB_MAINTAINER=${DEB_MAINTAINER:-"Cross Test <cross.test@example.org>"} make -s -C "$src" deb DEB_BUILD="build-deb-$arch" JOBS="$jobs" | tail -1)
[ -f "$deb" ] || { say "make deb made no package"; exit 1; }
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Architecture|Depends|Suggests):'
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { say "$deb is not for $arch"; exit 1; }
said=$(lintian "$deb" 2>&1 | grep -E '^[EW]:' || true)
[ -z "$said" ] || { echo "$said"; say "lintian: $deb"; exit 1; }
say "package $deb, lintian clean"
say "passed in $(($(now) - start)) s (build $((built - start)) s, tests $((tested - built)) s)"
