#!/bin/sh
# The built editor under a real X server, driven by key presses: load a
# savestate through File > Load, change a few values and save; then load a
# battery save of two games, pick the second, change it and save; quit, and
# compare both files' bytes with what the saves must have written.
#   xvfb-run -a load_edit_save.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/sample_battery_save.sh"
. "$here/window_waits.sh"
. "$here/drive_editor.sh"
. "$here/test_folder.sh"

savestate=$work/link.zst
write_sample_savestate "$savestate"
cp "$savestate" "$work/expected"
battery=$work/zelda.srm
write_sample_battery_save "$battery"
cp "$battery" "$work/expected.srm"

start_editor
load_file "$savestate"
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
quit_editor

poke "$work/expected" 65396 251; poke "$work/expected" 65397 255   # money -5, low byte first
poke "$work/expected" 65419 45                                     # arrows
poke "$work/expected" 65410 128                                    # magic 200 held to 128, not 200
poke "$work/expected" 65383 2                                      # magic mirror
cmp "$work/expected" "$savestate" || fail "the saved savestate differs from the expected bytes"

# The battery save holds two games, so Tovik asks which one to load: Down
# and Enter pick the second. Then Money and Arrows, and Save.
start_editor
load_file "$battery"
question=$(window '^Tovik$') || fail "the question which game to load did not appear"
xdotool windowfocus --sync "$question" key Down Return
closed "$question"
answer_message
xdotool windowfocus --sync "$form"
xdotool key Tab ctrl+a type "77"
xdotool key Tab ctrl+a type "9"
xdotool key alt+s
answer_message
quit_editor

# Game 2 changed in both copies, each with a checksum the game accepts.
game_poke "$work/expected.srm" 2 65396 77; game_poke "$work/expected.srm" 2 65397 0 # money 77
game_poke "$work/expected.srm" 2 65419 9                                           # arrows
seal_game "$work/expected.srm" 2
cmp "$work/expected.srm" "$battery" || fail "the saved battery save differs from the expected bytes"

made=$(cd "$work" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$made" = "config data expected expected.srm link.zst zelda.srm " ] ||
    fail "the editor made other files beside the savestate and the battery save: $made"
# Each file's first save after its load kept a copy of it.
kept=$(ls -A "$work/data/tovik/backups" | wc -l)
[ "$kept" -eq 2 ] || fail "the saves kept $kept backups instead of one for each file"
echo "1 passed, 0 failed"
