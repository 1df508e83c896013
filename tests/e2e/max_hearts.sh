#!/bin/sh
# "Max H. Containers" under a real X server, driven by key presses: on a hero
# of 12 heart containers and 3.5 hearts of life, ticking it fills the life
# to the 12 containers, never above them; ticking "Max Life" with it fills
# both to 20. Each in an editor of its own; the file's bytes are compared
# after each save.
#   xvfb-run -a max_hearts.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/window_waits.sh"
. "$here/drive_editor.sh"
. "$here/test_folder.sh"

savestate=$work/link.zst

# edit_and_save KEYS...: loads the hero's savestate in a new editor, presses
# KEYS in its window, where the Save button has the focus, then Save; quits.
edit_and_save() {
    write_sample_savestate "$savestate"
    poke "$savestate" 65408 96                   # 12 heart containers, in eighths
    poke "$savestate" 65409 28                   # life 3.5 hearts
    cp "$savestate" "$work/expected"
    start_editor
    load_file "$savestate"
    answer_message
    xdotool windowfocus --sync "$form" key "$@" alt+s
    answer_message
    quit_editor
}

# Shift+Tab from Save: "Max H. Containers", the last control before it.
edit_and_save shift+Tab space
poke "$work/expected" 65409 96                   # life 12 hearts: the containers, not 20
cmp "$work/expected" "$savestate" || fail "Max H. Containers did not fill the life to the containers"

# Three back from Save: "Max Life", before the flute and "Max H. Containers".
edit_and_save shift+Tab space shift+Tab shift+Tab space
poke "$work/expected" 65408 160                  # 20 heart containers
poke "$work/expected" 65409 160                  # and the life filled to them
cmp "$work/expected" "$savestate" || fail "both boxes did not fill the containers and the life to 20"
echo "1 passed, 0 failed"
