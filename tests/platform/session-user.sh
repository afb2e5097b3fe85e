# Sourced by the Wayland session scripts: the unprivileged user a session runs as, and its private folder.
# Expects SCRIPT_NAME (for messages), RUN_DIR_PREFIX (the session folder's name before its random end) and
# RUN_DIR_VARIABLE (the environment variable that hands the folder of a session started as root down).

TEST_USER=morphlane-wayland

# The user must reach the program (a build folder below a private home, say): folders it cannot pass through are
# opened for passing (not for listing) to others, and the script says so.
open_path_for_user() {
    dir="$(dirname "$(readlink -f "$(command -v "$1")")")"
    while [ "$dir" != "/" ]; do
        if ! setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups test -x "$dir" 2>/dev/null; then
            echo "$SCRIPT_NAME: letting $TEST_USER pass through $dir" >&2
            chmod o+x "$dir"
        fi
        dir="$(dirname "$dir")"
    done
}

# Started as root, makes the user (when missing), lets it reach the program and runs SCRIPT again as that user
# with a folder of its own; exits with that run's status. Started as anyone else, sets RUN_DIR to the folder
# handed down, or to a new one. Usage: enter_session_as_test_user SCRIPT PROGRAM [ARGUMENT...]
enter_session_as_test_user() {
    script="$1"
    shift
    if [ "$(id -u)" -eq 0 ]; then
        if ! id "$TEST_USER" >/dev/null 2>&1; then
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$TEST_USER" ||
                exit 1
        fi
        open_path_for_user "$1"
        RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/$RUN_DIR_PREFIX.XXXXXX")" || exit 1
        chown "$TEST_USER:" "$RUN_DIR"
        setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups \
            env "$RUN_DIR_VARIABLE=$RUN_DIR" "$script" "$@"
        status=$?
        rm -rf "$RUN_DIR"
        exit "$status"
    fi
    RUN_DIR="$(printenv "$RUN_DIR_VARIABLE")"
    if [ -z "$RUN_DIR" ]; then
        open_path_for_user "$1"
        RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/$RUN_DIR_PREFIX.XXXXXX")" || exit 1
    fi
}
