#!/bin/sh
# Installs the Debian packages Morphlane needs.
#   scripts/install-deps.sh          what building and running the application needs
#   scripts/install-deps.sh --test   that, plus what the tests and benchmarks need (X server, window manager,
#                                    file managers, test frameworks, checkers)
# Idempotent: apt is only called when something is missing.
set -eu

# Build tools, the libraries the program links, and what it uses at run time.
PACKAGES="
build-essential cmake ninja-build pkg-config git mold
libvips-dev
libqpdf-dev qpdf libjpeg-dev
libpoppler-cpp-dev libpoppler-private-dev
qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
libzip-dev
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libavfilter-dev ffmpeg
libwv-dev libgsf-1-dev
libx11-dev libxi-dev libxtst-dev libxfixes-dev libxdamage-dev
libwayland-dev libxkbcommon-dev qt6-wayland
libcanberra-dev
librsvg2-bin
shared-mime-info dbus fonts-dejavu-core fonts-noto-cjk adwaita-icon-theme
imagemagick
"

# Only for the tests and benchmarks.
TEST_PACKAGES="
clang-format
libgtest-dev libgmock-dev googletest
libvips-tools poppler-utils pandoc fonts-urw-base35
xvfb xauth x11-utils openbox xcompmgr xdotool trayer pcmanfm thunar xclip dbus-x11
at-spi2-core
desktop-file-utils
gnome-settings-daemon-common
sway wl-clipboard
kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 dolphin libkf5service-bin libkf5screen-bin
gnome-shell gnome-settings-daemon nautilus xdg-desktop-portal-gnome
wtype grim
time hyperfine
copyq ghostscript
"

if [ "${1:-}" = "--test" ]; then
    PACKAGES="$PACKAGES $TEST_PACKAGES"
fi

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
