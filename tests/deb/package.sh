#!/bin/sh
# The Debian package: built from the build directory, its contents checked,
# unpacked into a scratch directory, and the unpacked qpsetup (fed the demo
# answers), qpdoor /M and qpcheck run there.
#   sh tests/deb/package.sh <source dir> <build dir>
set -u
src=$1
build=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

# The build's target (a cross build's is arm64 or armhf) and its strip.
triplet= strip=
[ -f "$build/package-target.sh" ] && . "$build/package-target.sh"
arch=
[ -n "$triplet" ] && arch=$(dpkg-architecture -t "$triplet" -qDEB_HOST_ARCH 2>/dev/null)
[ -n "$arch" ] || arch=$(dpkg --print-architecture)
for tool in dpkg-deb dpkg-shlibdeps readelf "${strip:-strip}"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (.ci/run installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=$(DEB_MAINTAINER="Package Test <package.test@example.org>" \
      sh "$src/packaging/build-deb.sh" "$src" "$build" "$work/out") || { echo "FAIL: build-deb.sh"; exit 1; }
version=$(sed -n 's/.*kQupidoVersion = "\([^"]*\)".*/\1/p' "$src/shared/version.h")
# The upstream version is the programs' own, with a Debian revision.
case "$(dpkg-deb -f "$deb" Version)" in
  "$version"-[0-9]*) ;;
  *) fail "Version $(dpkg-deb -f "$deb" Version) is not $version-<revision>" ;;
esac
[ "$(basename "$deb")" = "qupido_$(dpkg-deb -f "$deb" Version)_${arch}.deb" ] || fail "package named $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 in Depends"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture $(dpkg-deb -f "$deb" Architecture), not $arch"
dpkg-deb -f "$deb" Suggests | grep -qw binkd || fail "binkd is not suggested"

contents=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
for want in \
  "-rwxr-xr-x root/root ./usr/bin/qpdoor" \
  "-rwxr-xr-x root/root ./usr/bin/qpsetup" \
  "-rwxr-xr-x root/root ./usr/bin/qpcheck" \
  "-rwxr-xr-x root/root ./usr/bin/qpdemo" \
  "-rwxr-xr-x root/root ./usr/bin/qpnet" \
  "-rw-r--r-- root/root ./usr/share/man/man1/qpdoor.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/qpsetup.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/qpcheck.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/qpdemo.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/qpnet.1.gz" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/README.md" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/copyright" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/changelog.Debian.gz" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/examples/QPQUEST.ASC" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/examples/qpprelog.doc" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/examples/qp-open.doc" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/examples/qpinstr.doc" \
  "-rw-r--r-- root/root ./usr/share/doc/qupido/examples/setup-answers.txt"; do
  printf '%s\n' "$contents" | grep -qxF -- "$want" || fail "package lacks: $want"
done
# Every manual page of man/ is in it.
for page in "$src"/man/*.1; do
  printf '%s\n' "$contents" | grep -q "/usr/share/man/man1/$(basename "$page").gz$" ||
    fail "package lacks the manual page $(basename "$page")"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
head -1 "$root/usr/share/doc/qupido/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
gzip -dc "$root/usr/share/doc/qupido/changelog.Debian.gz" | head -1 | grep -q "^qupido ($version-" ||
  fail "changelog.Debian.gz does not start with version $version"
cmp -s "$root/usr/share/doc/qupido/examples/QPQUEST.ASC" "$src/demo/QPQUEST.ASC" || fail "QPQUEST.ASC differs"
[ ! -f "$src/packaging/debian/README.Debian" ] ||
  cmp -s "$root/usr/share/doc/qupido/README.Debian" "$src/packaging/debian/README.Debian" ||
  fail "README.Debian is not in /usr/share/doc/qupido"

# The unpacked programs make and run an installation.
door="$work/door"
mkdir "$door"
cp "$root/usr/share/doc/qupido/examples/QPQUEST.ASC" "$door/"
(cd "$door" && "$root/usr/bin/qpsetup" < "$root/usr/share/doc/qupido/examples/setup-answers.txt" > setup.out 2>&1) ||
  fail "unpacked qpsetup: $(tail -3 "$door/setup.out")"
grep -q "Initialization is complete!" "$door/setup.out" || fail "qpsetup did not complete"
(cd "$door" && "$root/usr/bin/qpdemo" . > demo.out 2>&1) || fail "unpacked qpdemo: $(cat "$door/demo.out")"
(cd "$door" && "$root/usr/bin/qpdoor" /M < /dev/null > door.out 2>&1) || fail "unpacked qpdoor /M failed"
[ -f "$door/day.qp" ] || fail "qpdoor /M wrote no day stamp"
[ ! -f "$door/errors.qp" ] || fail "qpdoor /M: $(cat "$door/errors.qp")"
(cd "$door" && "$root/usr/bin/qpcheck" > check.out 2>&1) || fail "unpacked qpcheck: $(cat "$door/check.out")"
grep -qx "qpcheck: clean, 20 members" "$door/check.out" || fail "qpcheck: $(cat "$door/check.out")"
"$root/usr/bin/qpdoor" --version | grep -qx "qpdoor (Qupido for Linux) $version" || fail "qpdoor --version"

# Where lintian is installed (CI does not install it), it has nothing to say.
if command -v lintian >/dev/null 2>&1; then
  said=$(lintian "$deb" 2>/dev/null | grep '^[EW]:')
  [ -z "$said" ] || fail "lintian: $said"
fi

[ "$status" -eq 0 ] && echo "package $(basename "$deb") built, checked and run unpacked"
exit "$status"
