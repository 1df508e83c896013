#!/bin/sh
# The built editor under a real X server, driven by key presses: load a
# savestate through File > Load, change a few values, save, quit, and compare
# the file's bytes with what the save must have written.
#   xvfb-run -a load_edit_save.sh path/to/tovik
set -eu

tovik=$1
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# poke FILE POSITION BYTE: sets one byte; positions count from 1.
poke() {
    printf "$(printf '\\%03o' "$3")" | dd of="$1" bs=1 seek=$(($2 - 1)) conv=notrunc status=none
}

# Waits (at most 20 s) for a visible window whose title matches, and prints its id.
window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# Waits until no visible window's title matches.
gone() {
    tries=0
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || fail "the window \"$1\" did not close"
        sleep 0.1
    done
}

# Answers the message box titled "Tovik" with Enter.
answer_message() {
    box=$(window '^Tovik$') || fail "no message box appeared"
    xdotool windowfocus --sync "$box" key Return
    gone '^Tovik$'
}

# A savestate: 272 KiB of a pattern, its fields set as a player's might be.
savestate=$work/link.zst
yes 'Tovik end-to-end pattern 0123456789' | head -c 278528 >"$savestate"
for position in $(seq 65364 65423); do poke "$savestate" "$position" 0; done
poke "$savestate" 65396 231; poke "$savestate" 65397 3   # money 999
poke "$savestate" 65367 10                               # bombs, and so "bomb"
poke "$savestate" 65419 30                               # arrows
poke "$savestate" 65410 64                               # magic
poke "$savestate" 65384 1                                # lift
poke "$savestate" 65364 4                                # silver bow
poke "$savestate" 65392 3                                # bottle 1: Life Medicine
cp "$savestate" "$work/expected"

"$tovik" &
pid=$!
form=$(window '^Tovik: A Link to the Past$') || fail "the editor's window did not appear"

# File > Load, name the savestate in the file dialog.
xdotool windowfocus --sync "$form" key alt+f l
dialog=$(timeout 20 sh -c 'until id=$(xdotool getwindowfocus) && [ "$id" != "$1" ] && xdotool getwindowname "$id" >/dev/null 2>&1; do sleep 0.1; done; echo "$id"' sh "$form") \
    || fail "the file dialog did not appear"
xdotool windowfocus --sync "$dialog" type --delay 20 "$savestate"
xdotool key Return
answer_message

# Save has the focus; Tab leads to Money, Arrows, Bombs, Magic, then the
# magic mirror box. Then the Save button by its access key.
xdotool windowfocus --sync "$form"
xdotool key Tab ctrl+a type -- "-5"
xdotool key Tab ctrl+a type "45"
xdotool key Tab Tab ctrl+a type "200"
xdotool key Tab space
xdotool key alt+s
answer_message

# File > Exit: the program ends at once, successfully.
xdotool windowfocus --sync "$form" key alt+f x
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the editor ended with status $status"

poke "$work/expected" 65396 251; poke "$work/expected" 65397 255   # money -5, low byte first
poke "$work/expected" 65419 45                                     # arrows
poke "$work/expected" 65410 128                                    # magic 200 held to 128
poke "$work/expected" 65383 2                                      # magic mirror
cmp "$work/expected" "$savestate" || fail "the saved savestate differs from the expected bytes"
echo "1 passed, 0 failed"
