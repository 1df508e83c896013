#!/bin/sh
# The built program's command line with no display at all: --help and
# --version print and succeed, a wrong option or a second file is one line
# on standard error and status 2, and none of them opens a window. Starting
# the window without a display it can open is one line on standard error,
# naming the way to start it on a virtual display, and status 1. The show
# and set commands need no display (tests/cli has their own tests); after
# "--", "show" is a file for the window.
#   command_line.sh PATH-TO-TOVIK VERSION
set -eu
tovik=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
fail() {
    echo "FAIL: ${settings:+$settings }tovik $args: $*" >&2
    failed=$((failed + 1))
}

# check ARGS STATUS STDOUT-PATTERN STDERR-PATTERN [SETTINGS]: runs tovik with
# ARGS (split on spaces), and with SETTINGS (VARIABLE=VALUE, split on spaces)
# as its only display settings, and compares its status, and each output
# against a grep -x pattern ("" for no output at all).
check() {
    args=$1 settings=${5:-}
    status=0
    # shellcheck disable=SC2086 # the arguments and settings are meant to split
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $settings "$tovik" $args \
        >"$work/out" 2>"$work/err" </dev/null || status=$?
    before=$failed
    [ "$status" -eq "$2" ] || fail "status $status, expected $2"
    for stream in out err; do
        if [ "$stream" = out ]; then pattern=$3; else pattern=$4; fi
        if [ -z "$pattern" ]; then
            [ ! -s "$work/$stream" ] || fail "unexpected std$stream: $(cat "$work/$stream")"
        elif ! grep -qx -e "$pattern" "$work/$stream"; then
            fail "std$stream lacks a line \"$pattern\": $(cat "$work/$stream")"
        fi
    done
    if [ "$2" -ne 0 ] && [ "$(wc -l <"$work/err")" -ne 1 ]; then
        fail "the error is not one line: $(cat "$work/err")"
    fi
    [ "$failed" -eq "$before" ] && passed=$((passed + 1))
    return 0
}

escaped_version=$(printf '%s' "$version" | sed 's/\./\\./g')
escaped_tovik=$(printf '%s' "$tovik" | sed 's/[].[*^$\\]/\\&/g')
check "--help" 0 'Usage: .*tovik \[options\] \[file\]' ""
check "-h" 0 '  -v, --version .*' ""
check "--help link.zst" 0 '  file .*File > Load.*' ""
check "--version" 0 "tovik $escaped_version" ""
check "-v" 0 "tovik $escaped_version" ""
check "--bogus" 2 "" "tovik: Unknown option 'bogus'\. See tovik --help\."
check "-bogus link.zst" 2 "" "tovik: Unknown option 'bogus'\. See tovik --help\."
check "a.zst b.zst" 2 "" "tovik: .*See tovik --help\."
check "--help" 0 '  tovik show FILE \[--game N|all\] \[--text\] \[--yes\]' ""
check "--help" 0 '  tovik set FILE NAME=VALUE\.\.\. \[--game N|all\] \[--yes\] \[--no-backup\]' ""
check "--help" 0 '  tovik restore FILE \[--list | --backup N\]' ""
check "restore" 2 "" "tovik: restore needs a file\. See tovik --help\."
check "show --help" 0 'Commands, which need no display:' ""
check "show" 2 "" "tovik: show needs a file\. See tovik --help\."
check "set link.zst" 2 "" "tovik: set needs at least one NAME=VALUE\. See tovik --help\."
check "show $work/missing.zst" 1 "" "tovik: Cannot open \"$work/missing\.zst\": No such file or directory\."

virtual="; start it on a virtual display with: xvfb-run -a $escaped_tovik"
check "" 1 "" "tovik: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)$virtual"
check "link.zst" 1 "" "tovik: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)$virtual"
check "-- show" 1 "" "tovik: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)$virtual"
check "" 1 "" "tovik: cannot open the display (DISPLAY=:99999)$virtual" "DISPLAY=:99999"
check "" 1 "" "tovik: cannot open the display (QT_QPA_PLATFORM=no-such-platform)$virtual" \
    "QT_QPA_PLATFORM=no-such-platform"

# Both help forms print the same text.
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tovik" --help >"$work/long"
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tovik" -h >"$work/short"
args="--help and -h" settings=""
if cmp -s "$work/long" "$work/short"; then passed=$((passed + 1)); else fail "print different texts"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
