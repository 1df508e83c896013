#!/bin/sh
# The second window's Cancel under a real X server: a change kept with OK
# (Enter) on one visit stays when a later visit is cancelled with Escape,
# which drops only that visit's change; Save then writes the kept one alone.
#   xvfb-run -a whole_game_cancel.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/window_waits.sh"
. "$here/drive_editor.sh"
. "$here/test_folder.sh"

savestate=$work/link.zst
write_sample_savestate "$savestate"
cp "$savestate" "$work/expected"

start_editor
load_file "$savestate"
answer_message

# First visit: the heart pieces (Alt+I) to 3, kept with Enter.
xdotool windowfocus --sync "$form" key ctrl+g
game=$(window '^Tovik: The Whole Game$') || fail "the second window did not appear"
xdotool windowfocus --sync "$game" key alt+i ctrl+a type "3"
xdotool key Return
closed "$game"

# Second visit: the name (Alt+N) changed, then Escape.
xdotool windowfocus --sync "$form" key ctrl+g
game=$(window '^Tovik: The Whole Game$') || fail "the second window did not open again"
xdotool windowfocus --sync "$game" key alt+n ctrl+a
xdotool type --delay 20 "Tovik"
xdotool key Escape
closed "$game"

cmp -s "$work/expected" "$savestate" || fail "the savestate changed before Save"
xdotool windowfocus --sync "$form" key alt+s
answer_message
quit_editor

# $7EF000 lies at offset 0xC13 + 0xF000 of a ZSNES savestate; the name
# stays as it was.
block=$((0xC13 + 0xF000 + 1))
poke "$work/expected" $((block + 0x36B)) 3 # heart pieces
cmp "$work/expected" "$savestate" || fail "Save did not write the change kept with OK alone"
echo "1 passed, 0 failed"
