#!/bin/bash
# Checks the Debian package as a distribution would:
#   scripts/package-check.sh [PACKAGE.deb]
# Without a package it first builds one with scripts/package.sh (reusing the build folder).
# Then: appstreamcli and desktop-file-validate on the metadata it installs, lintian on the
# package (errors fail, every tag is shown), and the program unpacked with dpkg-deb into a
# scratch root, started from there under Xvfb with the null audio device.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

for tool in appstreamcli desktop-file-validate lintian dpkg-deb Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "package-check: $tool is missing (run scripts/setup.sh)" >&2
        exit 1
    }
done

step() {
    echo "=== $1 ($(date +%T))"
}

deb=${1:-}
if [ -z "$deb" ]; then
    step "package"
    deb=$("$root/scripts/package.sh" | tail -n 1)
fi
[ -f "$deb" ] || { echo "package-check: no package at '$deb'" >&2; exit 1; }
echo "$deb"

work=$(mktemp -d /tmp/corvellum-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Readable by the unprivileged user lintian runs as.
chmod 755 "$work"
unpacked=$work/root
dpkg-deb -x "$deb" "$unpacked"

step "metadata"
appstreamcli validate --no-net \
    "$unpacked/usr/share/metainfo/io.github.quillhaven.Corvellum.metainfo.xml"
desktop-file-validate "$unpacked/usr/share/applications/corvellum.desktop"
# Software centres show the newest release of the metadata as the version.
version=$(dpkg-deb -f "$deb" Version)
released=$(/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as T
print(T.parse(sys.argv[1]).find("releases/release").get("version"))' \
    "$unpacked/usr/share/metainfo/io.github.quillhaven.Corvellum.metainfo.xml")
if [ "$released" != "$version" ]; then
    echo "package-check: the metadata's newest release is $released, the package $version" >&2
    exit 1
fi

step "lintian"
cp "$deb" "$work/"
checked=$work/$(basename "$deb")
chmod 644 "$checked"
# Lintian is run by an ordinary user; as root it warns about that and nothing else changes.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    mkdir -m 777 "$work/home"
    # From a folder it may enter: the caller's may be private to root.
    (cd "$work" &&
        runuser -u nobody -- env HOME="$work/home" lintian --fail-on error --display-info "$checked")
else
    lintian --fail-on error --display-info "$checked"
fi

step "unpacked program"
mkdir -p "$work/ui/run" "$work/ui/media"
chmod 700 "$work/ui/run"
export UI_WORK=$work/ui UI_LIB=$root/tests/ui/ui_lib.sh UI_HERE=$root/tests/ui
# The whole session (the services the bus starts too) sees the scratch home and XDG folders.
export HOME=$work/ui/home XDG_CONFIG_HOME=$work/ui/config XDG_CACHE_HOME=$work/ui/cache \
    XDG_DATA_HOME=$work/ui/data XDG_STATE_HOME=$work/ui/state
mkdir -p "$HOME"
export PACKAGE_ROOT=$unpacked
source "$root/tests/ui/xvfb_lib.sh"
run_headless 170 bash "$root/tests/ui/unpacked_package.sh"
step "done"
