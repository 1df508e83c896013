# Sourced by the end-to-end tests: a folder of the test's own in $work,
# removed at exit with the editor the test started ($pid), and the user's
# settings (Qt's file dialog keeps its history there) and data folder (the
# backups of the saves) kept in it, away from the user's own.
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
