#!/bin/sh
# The real program on a desktop (run it under run-under-x11.sh): "morphlane --settings" opens the settings window
# activated; closed, it comes back where the user left it when a later launch asks for the settings.
# Usage: check-settings-window.sh MORPHLANE
set -u
program="$1"

fail() {
    echo "check-settings-window: $1" >&2
    exit 1
}

# Retries a shell condition for up to 20 s.
wait_for() {
    tries=0
    while ! eval "$1"; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && return 1
        sleep 0.2
    done
}

settings_window() { xdotool search --onlyvisible --name '^Morphlane Settings$' 2>/dev/null | head -n 1; }

"$program" --settings &
first=$!
wait_for '[ -n "$(settings_window)" ]' || fail "no settings window after --settings"
window="$(settings_window)"
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' || fail "the settings window is not active"
geometry="$(xdotool getwindowgeometry "$window" | grep Geometry)"
[ "$geometry" = "  Geometry: 480x640" ] || fail "unexpected size: $geometry"
position() { xdotool getwindowgeometry "$(settings_window)" | grep Position | sed 's/ (screen.*//'; }
xdotool windowmove "$window" 100 60
sleep 1
before="$(position)"
echo "check-settings-window: left at$before"

# Closing only hides it; the process goes on.
xdotool key --clearmodifiers alt+F4
wait_for '[ -z "$(settings_window)" ]' || fail "alt+F4 did not close the settings window"
kill -0 "$first" 2>/dev/null || fail "closing the settings window ended the program"

# A later launch hands --settings to the running program and exits.
"$program" --settings || fail "the second launch failed"
wait_for '[ -n "$(settings_window)" ]' || fail "the window did not come back"
window="$(settings_window)"
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' || fail "the window came back inactive"
[ "$(position)" = "$before" ] || fail "the window came back elsewhere: $(position), left at $before"

kill "$first"
wait "$first" 2>/dev/null
echo "check-settings-window: ok"
