# Sourced by the run-under-*.sh session scripts. Every process of one test session carries a token in its
# environment: the variable named by SESSION_VARIABLE, whose value is unique to the session. SESSION_SCRIPT names
# the script in messages.

# The ids of the session's processes. The scan's own commands run without the token, so that they do not find
# themselves.
session_pids() {
    eval "token=\$$SESSION_VARIABLE"
    env -u "$SESSION_VARIABLE" grep -l -s -z -x "$SESSION_VARIABLE=$token" /proc/[0-9]*/environ |
        env -u "$SESSION_VARIABLE" sed -e 's|^/proc/||' -e 's|/environ$||'
}

# Ends the session's processes, except the ones named in $1 (a space-separated list of ids).
end_session_processes() {
    keep=" $1 "
    for signal in TERM KILL; do
        tries=0
        while [ "$tries" -lt 50 ]; do
            pids=""
            for pid in $(session_pids); do
                case "$keep" in *" $pid "*) ;; *) pids="$pids $pid" ;; esac
            done
            [ -z "$pids" ] && return 0
            # shellcheck disable=SC2086
            [ "$tries" -eq 0 ] && kill -s "$signal" $pids 2>/dev/null
            sleep 0.1
            tries=$((tries + 1))
        done
    done
}

# Waits until FILE ($1) has content; otherwise reports WHAT ($2) did not start, with its LOG ($3), and fails.
wait_for_file() {
    tries=0
    while [ ! -s "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "$SESSION_SCRIPT: $2 did not start" >&2
            cat "$3" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# Makes RUN_DIR's name the session's token (exported in SESSION_VARIABLE: every process started from here on
# carries it) and ends the session when the script ends (end_session). The script adds the ids of the session's
# servers (buses, the display server or compositor) to SESSION_SERVERS as it starts them.
begin_session() {
    export "$SESSION_VARIABLE=$(basename "$RUN_DIR")"
    SESSION_SERVERS=""
    trap end_session EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

# Ends the programs first, while the servers are still there to reap and serve them, then the servers; removes
# RUN_DIR, or only what it holds when the folder was handed down by a run as root (named by RUN_DIR_VARIABLE).
end_session() {
    trap - EXIT INT TERM HUP
    end_session_processes "$SESSION_SERVERS"
    sleep 0.3
    end_session_processes ""
    wait 2>/dev/null
    if [ -n "${RUN_DIR_VARIABLE:-}" ] && [ -n "$(printenv "$RUN_DIR_VARIABLE")" ]; then
        rm -rf "$RUN_DIR"/* 2>/dev/null
    else
        rm -rf "$RUN_DIR"
    fi
}
