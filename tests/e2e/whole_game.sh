#!/bin/sh
# The second window of the built editor under a real X server, driven by key
# presses: load a savestate, open Game > Whole Game with Ctrl+G, change the
# heart pieces and the hero's name, close it with Enter, Save in the main
# window; quit, and compare the file's bytes with what the save must have
# written.
#   xvfb-run -a whole_game.sh path/to/tovik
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

# The second window opens with the heart containers in focus; Tab Tab
# leads to the heart pieces. Alt+N to the name, and Enter closes it.
xdotool windowfocus --sync "$form" key ctrl+g
game=$(window '^Tovik: The Whole Game$') || fail "the second window did not appear"
xdotool windowfocus --sync "$game"
xdotool key Tab Tab ctrl+a type "3"
xdotool key alt+n ctrl+a
xdotool type --delay 20 "Tovik"
xdotool key Return
closed "$game"

# Nothing is written before the main window's Save.
cmp -s "$work/expected" "$savestate" || fail "the savestate changed before Save"
xdotool windowfocus --sync "$form" key alt+s
answer_message
quit_editor

# $7EF000 lies at offset 0xC13 + 0xF000 of a ZSNES savestate.
block=$((0xC13 + 0xF000 + 1))
poke "$work/expected" $((block + 0x36B)) 3 # heart pieces
# The name: a word a character, the keyboard's tiles, a blank to fill six.
name=$((block + 0x3D9))
for tile in 35 72 79 192 68 169; do           # T o v i k and a blank
    poke "$work/expected" "$name" "$tile"; poke "$work/expected" $((name + 1)) 0
    name=$((name + 2))
done
cmp "$work/expected" "$savestate" || fail "the saved savestate differs from the expected bytes"
# Its copy of the file as loaded, kept in the test's data folder, not the user's.
kept=$(ls -A "$work/data/tovik/backups" | wc -l)
[ "$kept" -eq 1 ] || fail "the save kept $kept backups instead of one"
echo "1 passed, 0 failed"
