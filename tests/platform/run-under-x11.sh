#!/bin/sh
# Runs one program inside a private X11 session: a fresh Xvfb server on a free display, the openbox window
# manager, a private D-Bus session bus and a private home folder. Every process started for the session (also
# those the bus activates later) is ended afterwards, whether the program passes, fails or is interrupted.
# Usage: run-under-x11.sh PROGRAM [ARGUMENT...]; the exit status is the program's.
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/morphlane-x11.XXXXXX")" || exit 1
SESSION_VARIABLE=MORPHLANE_X11_SESSION
SESSION_SCRIPT=run-under-x11
. "$(dirname "$0")/session-processes.sh"
begin_session

export HOME="$RUN_DIR/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$RUN_DIR/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER XDG_SESSION_TYPE
export QT_QPA_PLATFORM=xcb
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
export XDG_CURRENT_DESKTOP=X-Morphlane-Test

# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$RUN_DIR/display" 2>"$RUN_DIR/xvfb.log" &
XVFB_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $XVFB_PID"
wait_for_file "$RUN_DIR/display" Xvfb "$RUN_DIR/xvfb.log"
DISPLAY=":$(head -n 1 "$RUN_DIR/display")"
export DISPLAY

dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN_DIR/bus" --print-address=3 \
    3>"$RUN_DIR/bus-address" 2>"$RUN_DIR/dbus.log" &
BUS_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $BUS_PID"
wait_for_file "$RUN_DIR/bus-address" "the session bus" "$RUN_DIR/dbus.log"
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$RUN_DIR/bus-address")"
export DBUS_SESSION_BUS_ADDRESS

# Windows mapped before the window manager runs are adopted by it later (unmapped, reparented, mapped again),
# which tests cannot tell from a window that never shows: wait until openbox announces itself on the root
# window (_NET_SUPPORTING_WM_CHECK) before the program starts.
openbox --sm-disable >"$RUN_DIR/openbox.log" 2>&1 &
tries=0
until xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "run-under-x11: openbox did not start" >&2
        cat "$RUN_DIR/openbox.log" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
status=$?
exit "$status"
