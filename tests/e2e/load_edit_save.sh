#!/bin/sh
# The built editor under a real X server, driven by key presses: load a
# savestate through File > Load, change a few values, save, quit, and compare
# the file's bytes with what the save must have written.
#   xvfb-run -a load_edit_save.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/window_waits.sh"

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Qt's file dialog keeps its history in the user's settings: keep the test's
# out of the user's own.
export XDG_CONFIG_HOME="$work/config"

savestate=$work/link.zst
write_sample_savestate "$savestate"
cp "$savestate" "$work/expected"

"$tovik" &
pid=$!
form=$(window '^Tovik: A Link to the Past$') || fail "the editor's window did not appear"

# File > Load, name the savestate in the file dialog.
xdotool windowfocus --sync "$form" key alt+f l
dialog=$(focus_leaves "$form") || fail "the file dialog did not appear"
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
poke "$work/expected" 65410 128                                    # magic 200 held to 128, not 200
poke "$work/expected" 65383 2                                      # magic mirror
cmp "$work/expected" "$savestate" || fail "the saved savestate differs from the expected bytes"
made=$(cd "$work" && ls -A | tr '\n' ' ')
[ "$made" = "config expected link.zst " ] || fail "the editor made other files beside the savestate: $made"
echo "1 passed, 0 failed"
