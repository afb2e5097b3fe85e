#!/bin/sh
# Runs one program inside a private Wayland session: a headless sway (no GPU, no input devices) as an
# unprivileged user, a private D-Bus session bus and a private home folder. Started as root, the script makes the
# user "morphlane-wayland" (when missing) and runs everything as that user; started as anyone else it runs as
# that user. Every process started for the session (also those the bus activates later) is ended afterwards.
# Usage: run-under-sway.sh PROGRAM [ARGUMENT...]; the exit status is the program's. The program finds the
# session in WAYLAND_DISPLAY and SWAYSOCK; MORPHLANE_SWAY_CONFIG names sway's configuration, which a test may
# extend and apply with `swaymsg reload`.
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi

SCRIPT_NAME=run-under-sway
RUN_DIR_PREFIX=morphlane-sway
RUN_DIR_VARIABLE=MORPHLANE_SWAY_RUN_DIR
. "$(dirname "$0")/session-user.sh"
enter_session_as_test_user "$0" "$@"
SESSION_VARIABLE=MORPHLANE_SWAY_SESSION
SESSION_SCRIPT=run-under-sway
. "$(dirname "$0")/session-processes.sh"

begin_session

export HOME="$RUN_DIR/home"
export TMPDIR="$RUN_DIR/tmp"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$RUN_DIR/runtime"
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK SESSION_MANAGER QT_QPA_PLATFORM GDK_BACKEND
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=sway
export NO_AT_BRIDGE=1

dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN_DIR/bus" --print-address=3 \
    3>"$RUN_DIR/bus-address" 2>"$RUN_DIR/dbus.log" &
BUS_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $BUS_PID"
wait_for_file "$RUN_DIR/bus-address" "the session bus" "$RUN_DIR/dbus.log"
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$RUN_DIR/bus-address")"
export DBUS_SESSION_BUS_ADDRESS

# One 1280x800 output, no X server, no bar; the pointer starts where the test puts it.
MORPHLANE_SWAY_CONFIG="$XDG_CONFIG_HOME/sway/config"
export MORPHLANE_SWAY_CONFIG
mkdir -p "$XDG_CONFIG_HOME/sway"
cat >"$MORPHLANE_SWAY_CONFIG" <<CONFIG
output HEADLESS-1 resolution 1280x800 position 0 0
xwayland disable
default_border none
focus_follows_mouse no
include $XDG_CONFIG_HOME/sway/test.d/*
CONFIG
mkdir -p "$XDG_CONFIG_HOME/sway/test.d"

WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    sway --config "$MORPHLANE_SWAY_CONFIG" >"$RUN_DIR/sway.log" 2>&1 &
SWAY_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $SWAY_PID"
tries=0
until [ -n "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null)" ] && [ -S "$XDG_RUNTIME_DIR/wayland-1" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$SWAY_PID" 2>/dev/null; then
        echo "run-under-sway: sway did not start" >&2
        cat "$RUN_DIR/sway.log" >&2
        exit 1
    fi
    sleep 0.1
done
SWAYSOCK="$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n 1)"
WAYLAND_DISPLAY=wayland-1
export SWAYSOCK WAYLAND_DISPLAY

"$@"
status=$?
exit "$status"
