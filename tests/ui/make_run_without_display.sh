#!/bin/sh
# `make run` on a machine without a display: it says so in one line, naming
# the way to start the editor on a virtual display, and fails before it
# installs, configures or builds anything.
#   make_run_without_display.sh SOURCE-DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
# Not the make that may be running these tests: its job server is not ours.
env -u DISPLAY -u WAYLAND_DISPLAY -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source" run BUILD_DIR="$work/build" >"$work/out" 2>"$work/err" </dev/null || status=$?

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
[ "$status" -ne 0 ] || fail "make run succeeded"
[ ! -e "$work/build" ] || fail "make run configured or built in $work/build"
[ ! -s "$work/out" ] || fail "make run printed: $(cat "$work/out")"
expected="scripts/run-editor: no display to show the editor on (neither DISPLAY nor WAYLAND_DISPLAY is set); start it on a virtual display with: xvfb-run -a $work/build/programs/tovik"
[ "$(head -n 1 "$work/err")" = "$expected" ] || fail "make run said: $(cat "$work/err")"
# After that one line, only make's own note that the recipe failed.
[ "$(sed -n '2,$p' "$work/err" | grep -cv '^make: \*\*\* ')" -eq 0 ] || fail "make run said more: $(cat "$work/err")"
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed"
exit "$failed"
