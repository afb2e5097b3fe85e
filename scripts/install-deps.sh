#!/bin/sh
# Installs every Debian package Morphlane needs to build, test and benchmark.
# Idempotent: apt is only called when something is missing.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git clang-format
libvips-dev libvips-tools imagemagick
libqpdf-dev qpdf
libpoppler-cpp-dev poppler-utils
qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
libzip-dev
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libavfilter-dev ffmpeg
libwv-dev libgsf-1-dev
libx11-dev libxi-dev libxtst-dev libxfixes-dev
libcanberra-dev
libgtest-dev libgmock-dev googletest
pandoc
xvfb xauth openbox xcompmgr xdotool pcmanfm thunar xclip dbus dbus-x11
fonts-dejavu-core adwaita-icon-theme
time hyperfine
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
