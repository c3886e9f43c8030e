#!/bin/sh
# Builds qupido_<version>_<arch>.deb from an existing build with the
# standard Debian tools (dpkg-deb, dpkg-shlibdeps): the programs stripped,
# the manual pages and the changelog gzipped, the README (and README.Debian),
# the machine-readable copyright file and the examples under
# /usr/share/doc/qupido. The architecture and the strip are the build's
# target's (a cross build gives an arm64 or armhf package).
#   sh packaging/build-deb.sh <source dir> <build dir> <output dir>
# Prints the path of the package.
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)

version=$(sed -n '1s/^qupido (\([^)]*\)).*/\1/p' "$src/packaging/debian/changelog")
# The project has no maintainer address of its own yet (example.org is a
# placeholder lintian accepts, which localhost is not): set one for a
# package that leaves the house.
maintainer=${DEB_MAINTAINER:-Qupido for Linux developers <qupido@example.org>}
# The build's target: its GNU triplet gives the Debian architecture.
triplet= strip=
[ -f "$build/package-target.sh" ] && . "$build/package-target.sh"
arch=
[ -n "$triplet" ] && arch=$(dpkg-architecture -t "$triplet" -qDEB_HOST_ARCH 2>/dev/null)
[ -n "$arch" ] || arch=$(dpkg --print-architecture)
[ -n "$strip" ] || strip=strip
[ -n "$version" ] || { echo "build-deb.sh: no version in packaging/debian/changelog" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

doc="$root/usr/share/doc/qupido"
for program in "$root"/usr/bin/*; do
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
done
gzip -9n "$root"/usr/share/man/man1/*.1
cp "$src/packaging/debian/copyright" "$doc/copyright"
[ ! -f "$src/packaging/debian/README.Debian" ] || cp "$src/packaging/debian/README.Debian" "$doc/"
mkdir -p "$root/usr/share/lintian/overrides"
cp "$src/packaging/debian/lintian-overrides" "$root/usr/share/lintian/overrides/qupido"
# The static door's own override where qpdoor is linked so (no program
# interpreter); elsewhere lintian would call it unused.
readelf -lW "$root/usr/bin/qpdoor" | grep -q 'program interpreter' ||
  cat "$src/packaging/debian/lintian-overrides.static-door" >> "$root/usr/share/lintian/overrides/qupido"
sed "s|@MAINTAINER@|$maintainer|" "$src/packaging/debian/changelog" | gzip -9n > "$doc/changelog.Debian.gz"

# Debian's own permissions, whatever the umask of the build.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root"/usr/bin/*

# The shared libraries the programs need, as dpkg-shlibdeps finds them.
mkdir -p "$work/src/debian"
printf 'Source: qupido\n\nPackage: qupido\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "$root"/usr/bin/* 2>/dev/null |
           sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --apparent-size "$root/usr" | cut -f1)

mkdir -p "$root/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" \
    -e "s/@DEPENDS@/$depends/" -e "s|@MAINTAINER@|$maintainer|" \
    "$src/packaging/debian/control" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f | sort | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$out/qupido_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
