#!/bin/sh
# Runs one program inside a private GNOME session: GNOME Shell headless on Wayland (one 1280x800 virtual monitor,
# with XWayland as a GNOME session has it: Mutter bridges its CLIPBOARD to the Wayland clipboard), the keyboard-shortcut part of gnome-settings-daemon (media-keys, which runs custom shortcuts), a
# private D-Bus session bus, a private stand-in for the system bus and a private home, as the unprivileged user
# "morphlane-wayland" (made when the script is started as root). A small shell extension of the session turns
# on the shell's unsafe mode, so that the tests may ask the shell (org.gnome.Shell.Eval) which windows it shows.
# Every process started for the session (also those the bus activates later) is ended afterwards.
# Usage: run-under-gnome.sh PROGRAM [ARGUMENT...]; the exit status is the program's (77 when GNOME Shell is
# missing).
# With MORPHLANE_GNOME_LOGS set to a folder the user can write to, the shell logs its key bindings and the virtual
# keys it gets, media-keys logs every shortcut it runs, and those logs are copied there at the end (to follow a
# shortcut press from the key to the command; the program's own steps go to MORPHLANE_LATENCY_TRACE).
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
if ! command -v gnome-shell >/dev/null 2>&1 || [ ! -x /usr/libexec/gsd-media-keys ]; then
    echo "run-under-gnome: gnome-shell or gnome-settings-daemon is not installed" >&2
    exit 77
fi

SCRIPT_NAME=run-under-gnome
RUN_DIR_PREFIX=morphlane-gnome
RUN_DIR_VARIABLE=MORPHLANE_GNOME_RUN_DIR
. "$(dirname "$0")/session-user.sh"
enter_session_as_test_user "$0" "$@"
SESSION_VARIABLE=MORPHLANE_GNOME_SESSION
SESSION_SCRIPT=run-under-gnome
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
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK SESSION_MANAGER QT_QPA_PLATFORM GDK_BACKEND NO_AT_BRIDGE
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_DESKTOP=gnome
export GSETTINGS_BACKEND=dconf

dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN_DIR/bus" --print-address=3 \
    3>"$RUN_DIR/bus-address" 2>"$RUN_DIR/dbus.log" &
BUS_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $BUS_PID"
wait_for_file "$RUN_DIR/bus-address" "the session bus" "$RUN_DIR/dbus.log"
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$RUN_DIR/bus-address")"
export DBUS_SESSION_BUS_ADDRESS
# GNOME Shell asks the system bus for the login manager where systemd is installed; an empty private bus lets it
# go on without one (no logind, no NetworkManager, no accounts service here).
dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN_DIR/system-bus" --print-address=3 \
    3>"$RUN_DIR/system-bus-address" 2>"$RUN_DIR/system-dbus.log" &
SYSTEM_BUS_PID=$!
SESSION_SERVERS="$SESSION_SERVERS $SYSTEM_BUS_PID"
SESSION_SERVERS="$SESSION_SERVERS $BUS_PID"
wait_for_file "$RUN_DIR/system-bus-address" "the system bus stand-in" "$RUN_DIR/system-dbus.log"
DBUS_SYSTEM_BUS_ADDRESS="$(head -n 1 "$RUN_DIR/system-bus-address")"
export DBUS_SYSTEM_BUS_ADDRESS

# The session's extension: the shell's unsafe mode, for org.gnome.Shell.Eval.
EXTENSION=unsafe-mode@morphlane.test
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$EXTENSION"
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$EXTENSION/metadata.json" <<METADATA
{"uuid": "$EXTENSION", "name": "Unsafe mode", "description": "Lets tests ask the shell.", "shell-version": ["43"]}
METADATA
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$EXTENSION/extension.js" <<'SCRIPT'
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
SCRIPT
gsettings set org.gnome.shell enabled-extensions "['$EXTENSION']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'

LOGS="${MORPHLANE_GNOME_LOGS:-}"
[ -n "$LOGS" ] && export MUTTER_DEBUG=keybindings,input
gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display morphlane-gnome \
    >"$RUN_DIR/shell.log" 2>&1 &
SHELL_PID=$!
unset MUTTER_DEBUG
SESSION_SERVERS="$SESSION_SERVERS $SHELL_PID"

shell_eval() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.gnome.Shell.Eval "$1" \
        2>/dev/null
}
# Up when the shell answers in unsafe mode and its start-up (the overview it opens with) is over.
tries=0
until [ "$(shell_eval 'Main.layoutManager._startingUp || Main.overview.visible')" = "(true, 'false')" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$SHELL_PID" 2>/dev/null; then
        echo "run-under-gnome: GNOME Shell did not start" >&2
        cat "$RUN_DIR/shell.log" >&2
        exit 1
    fi
    [ "$(shell_eval 'Main.layoutManager._startingUp')" = "(true, 'false')" ] && shell_eval 'Main.overview.hide()' >/dev/null
    sleep 0.1
done
export WAYLAND_DISPLAY=morphlane-gnome
# XWayland's display as Mutter names it (a GNOME session hands these two to every program).
shell_env() {
    shell_eval "GLib.getenv('$1')" | sed -n "s/^(true, '\"\(.*\)\"')\$/\1/p"
}
DISPLAY="$(shell_env DISPLAY)"
XAUTHORITY="$(shell_env XAUTHORITY)"
export DISPLAY XAUTHORITY
# Programs the bus starts later (Nautilus's helpers, the portal) run on this compositor.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR HOME \
    MORPHLANE_GNOME_SESSION DBUS_SYSTEM_BUS_ADDRESS GSETTINGS_BACKEND

# Custom shortcuts are gnome-settings-daemon's: media-keys asks the shell to grab them and runs their commands.
MEDIA_KEYS_DEBUG=""
[ -n "$LOGS" ] && MEDIA_KEYS_DEBUG=media-keys-plugin
G_MESSAGES_DEBUG="$MEDIA_KEYS_DEBUG" /usr/libexec/gsd-media-keys >"$RUN_DIR/media-keys.log" 2>&1 &
tries=0
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner org.gnome.SettingsDaemon.MediaKeys >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "run-under-gnome: gnome-settings-daemon's media keys did not start" >&2
        cat "$RUN_DIR/media-keys.log" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
status=$?
[ -n "$LOGS" ] && cp "$RUN_DIR/shell.log" "$RUN_DIR/media-keys.log" "$RUN_DIR/dbus.log" "$LOGS/"
exit "$status"
