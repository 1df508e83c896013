# Sourced by the end-to-end test and scripts/screenshot: waiting for the
# editor's windows under X, through xdotool. Each gives up after 20 seconds.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# window TITLE-PATTERN: waits for a visible window whose title matches, and
# prints its id.
window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# gone TITLE-PATTERN: waits until no visible window's title matches.
gone() {
    tries=0
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || fail "the window \"$1\" did not close"
        sleep 0.1
    done
}

# closed WINDOW: waits until the window WINDOW is no longer visible.
closed() {
    tries=0
    while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || fail "the window $1 did not close"
        sleep 0.1
    done
}

# focus_leaves WINDOW: waits until another window (a dialog that WINDOW
# opened) has the keyboard, and prints its id.
focus_leaves() {
    timeout 20 sh -c 'until id=$(xdotool getwindowfocus) && [ "$id" != "$1" ] && xdotool getwindowname "$id" >/dev/null 2>&1; do sleep 0.1; done; echo "$id"' sh "$1"
}

# answer_message: answers the message box titled "Tovik" with Enter.
answer_message() {
    box=$(window '^Tovik$') || fail "no message box appeared"
    xdotool windowfocus --sync "$box" key Return
    gone '^Tovik$'
}
