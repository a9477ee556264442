#!/bin/sh
# Builds the Debian package of Corvellum:
#   scripts/package.sh [OUTPUT_FOLDER]
# writes corvellum_VERSION_ARCH.deb into OUTPUT_FOLDER (default: the build folder, build/).
# It reuses the build folder (CORVELLUM_BUILD_DIR, default build/), configuring and building
# the program only when needed, installs into a staging root with `cmake --install` and packs
# that root with dpkg-deb. Install the result with `sudo apt install ./build/corvellum_*.deb`.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVELLUM_BUILD_DIR:-$root/build}
out=${1:-$build}
maintainer=${CORVELLUM_MAINTAINER:-Quillhaven <quillhaven@users.noreply.github.com>}

for tool in cmake dpkg-deb dpkg-shlibdeps dpkg-parsechangelog strip gzip; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "package: $tool is missing (run scripts/setup.sh)" >&2
        exit 1
    }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLUM_BUILD_BENCH=OFF \
        >/dev/null
fi
cmake --build "$build" --target corvellum -j "${CORVELLUM_JOBS:-2}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
changelog=$root/packaging/debian/changelog
logged=$(dpkg-parsechangelog -l "$changelog" -S Version)
if [ "$logged" != "$version" ]; then
    echo "package: packaging/debian/changelog is at $logged, the project at $version" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)

stage=$(mktemp -d /tmp/corvellum-package.XXXXXX)
trap 'rm -rf "$stage"' EXIT
pkg=$stage/debian/corvellum
DESTDIR=$pkg cmake --install "$build" --prefix /usr >/dev/null

# What Debian expects of an installed program beyond the plain install: no debugging symbols,
# compressed manual pages and changelog, the copyright file, predictable permissions.
program=$pkg/usr/lib/corvellum/corvellum
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
gzip -9n "$pkg/usr/share/man/man1/corvellum.1"
doc=$pkg/usr/share/doc/corvellum
mkdir -p "$doc"
cp "$root/packaging/debian/copyright" "$doc/copyright"
gzip -9n -c "$changelog" >"$doc/changelog.gz"
# The package manager owns this copy: the program's own updater stays off.
printf 'Installed from the Debian package; updates come from the package manager.\n' \
    >"$pkg/usr/lib/corvellum/packaged.txt"
find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg" -type f -exec chmod 0644 {} +
chmod 0755 "$program"

# Depends from the libraries the program links; libmpv is opened at run time, so it and the
# external programs are recommendations.
mkdir -p "$stage/debian"
printf 'Source: corvellum\n\nPackage: corvellum\nArchitecture: any\n' >"$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O --warnings=1 -edebian/corvellum/usr/lib/corvellum/corvellum |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
installed_size=$(du -sk --apparent-size "$pkg" | cut -f1)

mkdir -p "$pkg/DEBIAN"
cat >"$pkg/DEBIAN/control" <<CONTROL
Package: corvellum
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: speech-dispatcher, libmpv2, yt-dlp, xdg-utils
Suggests: orca
Section: sound
Priority: optional
Homepage: https://github.com/Quillhaven/Corvellum
Description: keyboard-driven media player that speaks through your screen reader
 Corvellum is a media player for blind and visually impaired people who work
 with a screen reader such as Orca. Every action is reachable from the
 keyboard, and the player says what happens in short announcements.
 .
 It plays local audio files, folders and playlists, internet streams and
 radio stations, podcasts, YouTube audio (through yt-dlp) and video files
 (through libmpv), with tempo, pitch and rate change, audio effects,
 recording, a scheduler, bookmarks and global hotkeys.
CONTROL
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"

mkdir -p "$out"
deb=$(cd "$out" && pwd)/corvellum_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "$deb"
