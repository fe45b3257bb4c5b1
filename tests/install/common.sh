# Helpers of the installation and package checks (sourced, not run).

set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
    done
}

# A scratch folder for this check, removed at the end whatever happens; also the window's settings
# home, so that no check reads or writes the user's own settings.
work="$(mktemp -d)"
window_pid=""
cleanup() {
    if [ -n "$window_pid" ]; then
        kill -KILL "$window_pid" 2>/dev/null || true
        wait "$window_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"

# without_display COMMAND...: runs COMMAND as over SSH, with no display of any kind.
without_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

# expect_output NAME EXPECTED_STATUS PATTERN COMMAND...: runs COMMAND, checks its exit status and
# that its standard output and error together match the extended regular expression PATTERN.
expect_output() {
    local name="$1" expected="$2" pattern="$3" status=0
    shift 3
    "$@" >"$work/output" 2>&1 || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "$name: exit status $status instead of $expected; output: $(cat "$work/output")"
    grep -Eq -- "$pattern" "$work/output" ||
        fail "$name: no line matches '$pattern'; output: $(cat "$work/output")"
}

# runpath PROGRAM: the folders of PROGRAM's RUNPATH, one a line. Each must be relative to the
# program: an empty entry would have the loader search the current folder.
runpath() {
    local entries entry
    entries="$(readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')"
    [ -n "$entries" ] || fail "$1 has no RUNPATH"
    IFS=: read -ra list <<<"$entries:"
    for entry in "${list[@]}"; do
        case "$entry" in
        '$ORIGIN' | '$ORIGIN/'*) echo "$entry" ;;
        *) fail "$1 has the RUNPATH '$entries': '$entry' is not relative to the program" ;;
        esac
    done
}

# device_library_folder PROGRAM: the one folder besides the program's own in its RUNPATH.
device_library_folder() {
    local folders
    folders="$(runpath "$1" | grep -v '^\$ORIGIN$')" || fail "$1 has no device library folder"
    [ "$(wc -l <<<"$folders")" -eq 1 ] || fail "$1 has several device library folders: $folders"
    echo "$(dirname "$1")/${folders#'$ORIGIN/'}"
}

# open_window_until PATTERN COMMAND...: starts the window offscreen with the loader's library
# messages on, waits until they match PATTERN (the window's search for its device library, which
# comes after its command line has been accepted), checks that the window is still running and
# closes it. The loader's messages are left in $work/loader for further checks.
open_window_until() {
    local pattern="$1" tries=0
    shift
    env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen LD_DEBUG=libs "$@" \
        >/dev/null 2>"$work/loader" &
    window_pid=$!
    until grep -Eq -- "$pattern" "$work/loader"; do
        kill -0 "$window_pid" 2>/dev/null ||
            fail "$*: the window ended before the loader said '$pattern'"
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || fail "$*: the loader said no '$pattern' within 30 s"
        sleep 0.1
    done
    kill -0 "$window_pid" 2>/dev/null || fail "$*: the window ended instead of opening"
    kill -KILL "$window_pid"
    wait "$window_pid" 2>/dev/null || true
    window_pid=""
}
