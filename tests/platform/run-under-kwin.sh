#!/bin/sh
# Runs one program inside a private KDE Plasma Wayland session: KWin headless (--virtual), started from a copy of
# its binary without file capabilities (a binary with capabilities refuses the environment a test needs), a
# private D-Bus session bus on which xdg-desktop-portal and its KDE backend are started on demand, and a private
# home. Every process of the session is ended afterwards.
# Usage: run-under-kwin.sh PROGRAM [ARGUMENT...]; the exit status is the program's (77 when KWin is missing).
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
if ! command -v kwin_wayland >/dev/null 2>&1; then
    echo "run-under-kwin: kwin_wayland is not installed" >&2
    exit 77
fi

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/morphlane-kwin.XXXXXX")" || exit 1
SESSION_VARIABLE=MORPHLANE_KWIN_SESSION
SESSION_SCRIPT=run-under-kwin
. "$(dirname "$0")/session-processes.sh"
begin_session

export HOME="$RUN_DIR/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$RUN_DIR/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true

wait_for() {
    tries=0
    until [ -e "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "run-under-kwin: $2 did not start" >&2
            cat "$3" >&2
            exit 1
        fi
        sleep 0.1
    done
}

dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN_DIR/bus" --print-address=3 \
    3>"$RUN_DIR/bus-address" 2>"$RUN_DIR/dbus.log" &
until [ -s "$RUN_DIR/bus-address" ]; do sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$RUN_DIR/bus-address")"
export DBUS_SESSION_BUS_ADDRESS

# KWin grants its input emulation to a program whose desktop entry names it by absolute path and lists the
# protocol, and its restricted D-Bus interfaces likewise to a program whose entry lists them. The program run here
# (the tests) gets its entry with the input emulation and KWin's screenshot interface, to stand for the user and
# to read the screen; the program the tests start (MORPHLANE_KWIN_PRODUCT, when set) gets the entry its package
# installs, with the input emulation alone.
mkdir -p "$XDG_DATA_HOME/applications"
program="$(command -v "$1")"
cat >"$XDG_DATA_HOME/applications/morphlane-tests.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tests
Exec=$(readlink -f "$program")
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
ENTRY
if [ -n "${MORPHLANE_KWIN_PRODUCT:-}" ]; then
    cat >"$XDG_DATA_HOME/applications/morphlane.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Morphlane
Exec=$(readlink -f "$MORPHLANE_KWIN_PRODUCT") %F
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
ENTRY
fi
# KWin finds entries through KDE's service cache, which a fresh home does not have yet.
kbuildsycoca5 --noincremental >"$RUN_DIR/sycoca.log" 2>&1

cp "$(command -v kwin_wayland)" "$RUN_DIR/kwin_wayland"
"$RUN_DIR/kwin_wayland" --virtual --no-lockscreen --socket morphlane-kwin --width 1280 --height 800 \
    >"$RUN_DIR/kwin.log" 2>&1 &
wait_for "$XDG_RUNTIME_DIR/morphlane-kwin" KWin "$RUN_DIR/kwin.log"
# Waits (up to $2 tenths of a second) until the session bus has an owner for the name $1; else says $3 and ends.
wait_for_bus_name() {
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetNameOwner "string:$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -gt "$2" ] && { echo "run-under-kwin: $3" >&2; cat "$RUN_DIR/kwin.log" >&2; exit 1; }
        sleep 0.1
    done
}
# KWin's global shortcuts (kglobalaccel) live in KWin itself: wait until it is on the bus.
wait_for_bus_name org.kde.kglobalaccel 600 "kglobalaccel did not start"
# Its D-Bus interface (scripting) comes a little later.
wait_for_bus_name org.kde.KWin 1200 "KWin's D-Bus interface did not come"
export WAYLAND_DISPLAY=morphlane-kwin
# Services the bus starts later (the portal and its KDE backend, a Qt 5 program) run on this compositor.
dbus-update-activation-environment WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR \
    HOME MORPHLANE_KWIN_SESSION

"$@"
exit $?
