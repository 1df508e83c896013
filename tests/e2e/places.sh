#!/bin/sh
# The window of places of the built editor under a real X server, driven by
# key presses: load a savestate whose hero has taken the heart piece on
# Spectacle Rock, open Game > Places with Ctrl+P, find "Spectacle Rock" by
# the search field, clear it, close the window with Enter, Save in the main
# window; quit, and `tovik show --text` prints the place as off, the file's
# bytes changed in that bit alone.
#   xvfb-run -a places.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/window_waits.sh"
. "$here/drive_editor.sh"
. "$here/test_folder.sh"

savestate=$work/link.zst
write_sample_savestate "$savestate"
# $7EF000 lies at offset 0xC13 + 0xF000 of a ZSNES savestate; Spectacle
# Rock's heart piece is bit 0x40 of area 0x03's byte, $7EF283.
rock=$((0xC13 + 0xF000 + 0x283 + 1))
poke "$savestate" "$rock" 127 # the piece taken, and the byte's other bits set
"$tovik" show --text "$savestate" | grep -qx 'places.spectacle_rock: on' || fail "the sample's piece is not taken"
cp "$savestate" "$work/expected"

start_editor
load_file "$savestate"
answer_message

# The window of places opens with its search field in focus; what it finds
# is listed by region and name, Spectacle Rock before its cave: Tab past
# the regions to its box, Space clears it, Enter closes the window.
xdotool windowfocus --sync "$form" key ctrl+p
places=$(window '^Tovik: Places$') || fail "the window of places did not appear"
xdotool windowfocus --sync "$places"
xdotool type --delay 20 "Spectacle Rock"
xdotool key Tab Tab space Return
closed "$places"

cmp -s "$work/expected" "$savestate" || fail "the savestate changed before Save"
xdotool windowfocus --sync "$form" key alt+s
answer_message
quit_editor

"$tovik" show --text "$savestate" | grep -qx 'places.spectacle_rock: off' || fail "show does not print the piece as off"
poke "$work/expected" "$rock" 63
cmp "$work/expected" "$savestate" || fail "the saved savestate differs from the expected bytes"
echo "1 passed, 0 failed"
