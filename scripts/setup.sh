#!/bin/sh
# Installs every Debian package the build, the tests and the player need.
# Safe to run again: it only calls apt-get when something is missing.
set -eu

PACKAGES="
build-essential cmake pkg-config git clang clang-format lld ccache
libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev libsimdjson-dev
rapidjson-dev libexpat1-dev libsqlite3-dev libcurl4-openssl-dev libsecret-1-dev libssl-dev libarchive-dev
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
libsdl2-dev libsamplerate0-dev libsndfile1-dev
libsoundtouch-dev libsonic-dev librubberband-dev libfftw3-dev libkissfft-dev
espeak-ng soundstretch sonic rubberband-cli
libfluidsynth-dev fluid-soundfont-gm libmysofa-dev
ffmpeg sox python3 python3-cryptography
libspeechd-dev speech-dispatcher
libwxgtk3.2-dev libgtk-3-dev xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi xdotool
orca metacity
libayatana-appindicator3-dev
libmpv2
dpkg-dev appstream desktop-file-utils lintian weston libglib2.0-bin
gnome-keyring
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "setup: installing$missing"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
