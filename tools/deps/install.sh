#!/bin/sh
# Installs the Debian packages this tree needs that the machine lacks, found
# from what is missing (a command or a header), so that `make` and
# `make test` work on a fresh Debian or Ubuntu machine that has git and make.
# When nothing is missing it does nothing at all: no apt-get, no sudo.
#   sh tools/deps/install.sh build   the compiler, CMake, Ninja, the libraries
#   sh tools/deps/install.sh deb     build, and the tools make deb runs
#   sh tools/deps/install.sh test    deb, and what the tests run
#   sh tools/deps/install.sh ci      test, and what .ci/run itself runs
# apt-get runs directly as root, through sudo otherwise (without a question
# when sudo needs no password, or at a terminal where it can ask for one);
# where neither can run it stops at once with the command to run as root.
set -eu

mode=${1:-build}
case "$mode" in
  build | deb | test | ci) ;;
  *)
    echo "usage: sh tools/deps/install.sh build|deb|test|ci" >&2
    exit 2
    ;;
esac

need=
want() { need="$need $1"; }
has() { command -v "$1" >/dev/null 2>&1; }

has g++ || want g++
has cmake || want cmake
has ninja || want ninja-build
[ -f /usr/include/crypt.h ] || want libcrypt-dev
[ -f /usr/include/sodium.h ] || want libsodium-dev
if [ "$mode" != build ]; then
  # The package: dpkg-deb and dpkg-shlibdeps, strip.
  has dpkg-shlibdeps || want dpkg-dev
  has strip || want binutils
fi
if [ "$mode" = test ] || [ "$mode" = ci ]; then
  [ -f /usr/include/gtest/gtest.h ] || want libgtest-dev
  # The three-board network test; binkd lives in /usr/sbin, often not on a
  # user's PATH.
  has binkd || [ -x /usr/sbin/binkd ] || want binkd
  # The manual pages are rendered with groff and with man.
  has groff || want groff-base
  has man || want man-db
fi
if [ "$mode" = ci ]; then
  has clang-format || want clang-format
  # The README's commands on a fresh root.
  has mmdebstrap || want mmdebstrap
fi
[ -n "$need" ] || exit 0
need=${need# }

me=$0
command="apt-get update && apt-get install -y $need"
if ! has apt-get; then
  echo "$me: missing $need (Debian package names), and there is no apt-get here: install them with this system's package manager" >&2
  exit 1
fi

# $@ is how apt-get runs as root (env, sudo -n or sudo). Nothing is asked:
# -y, no debconf questions, and the standard input is left to the program
# that make starts afterwards.
# shellcheck disable=SC2086 # $need is a list of package names
run_apt() {
  echo "$me: installing $need"
  "$@" DEBIAN_FRONTEND=noninteractive apt-get -q update </dev/null &&
    "$@" DEBIAN_FRONTEND=noninteractive apt-get -q install -y $need </dev/null && exit 0
  echo "$me: the installation failed; the command was:  $command" >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  run_apt env
fi
if has sudo; then
  sudo -n true 2>/dev/null && run_apt sudo -n
  # sudo wants a password: asked for on the terminal, where there is one.
  if (: </dev/tty) 2>/dev/null; then
    echo "$me: sudo may ask for your password to install $need"
    sudo -v && run_apt sudo
  fi
fi
echo "$me: cannot install $need (not root, and no sudo that can be used); as root run:  $command" >&2
exit 1
