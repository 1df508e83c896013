#!/bin/sh
# The built editor started as a file manager starts it, with a file named on
# its command line, under a real X server: a savestate is loaded at once
# (Save then writes to it, whether its name is UTF-8 or not), and a file that
# is not one is refused with a message, after which Save has nothing to write
# to. Either message stands over the window.
#   xvfb-run -a open_at_start.sh path/to/tovik
set -eu

tovik=$1
here=$(dirname "$0")
. "$here/sample_savestate.sh"
. "$here/window_waits.sh"
. "$here/drive_editor.sh"
. "$here/test_folder.sh"

# start FILE: starts the editor on FILE from another folder, so that a
# relative name must be found from the working folder.
start() {
    (cd "$work" && exec "$tovik" "$1") &
    pid=$!
    form=$(window '^Tovik: A Link to the Past$') || fail "the editor's window did not appear"
}

# answer_over_form: answers the message box with Enter, once it is seen to
# stand wholly over the editor's window.
answer_over_form() {
    box=$(window '^Tovik$') || fail "no message box appeared"
    eval "$(xdotool getwindowgeometry --shell "$form" | sed 's/^/form_/')"
    eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/box_/')"
    if [ "$box_X" -lt "$form_X" ] || [ "$box_Y" -lt "$form_Y" ] ||
        [ $((box_X + box_WIDTH)) -gt $((form_X + form_WIDTH)) ] ||
        [ $((box_Y + box_HEIGHT)) -gt $((form_Y + form_HEIGHT)) ]; then
        fail "the message at $box_X,$box_Y ${box_WIDTH}x$box_HEIGHT is not over the window at $form_X,$form_Y ${form_WIDTH}x$form_HEIGHT"
    fi
    answer_message
}

# A savestate: "Loaded.", then Save changes the arrows typed into it. Its
# name is taken as the bytes it is, UTF-8 or not ("café" as Latin-1 writes it).
for name in link.zst "$(printf 'caf\351.zst')"; do
    write_sample_savestate "$work/$name"
    cp "$work/$name" "$work/expected"
    start "$name"
    answer_over_form
    xdotool windowfocus --sync "$form" key Tab Tab ctrl+a type "45"
    xdotool key alt+s
    answer_message
    quit_editor
    poke "$work/expected" 65419 45
    cmp "$work/expected" "$work/$name" || fail "the savestate named $name at start was not the one saved"
done

# Not a savestate: refused with a message; Save then shows nothing at all,
# as before any load, and the file stays as it was.
echo "Dear diary," >"$work/notes.zst"
start notes.zst
answer_over_form
# File > Load right after Save: a message from Save would be modal and take
# those keys, so the next window is the file dialog only if Save showed none.
xdotool windowfocus --sync "$form" key alt+s alt+f l
next=$(focus_leaves "$form") || fail "neither a message nor the file dialog appeared"
[ "$(xdotool getwindowname "$next")" != Tovik ] || fail "Save showed a message after a refused load"
xdotool windowfocus --sync "$next" key Escape
closed "$next"
quit_editor
[ "$(cat "$work/notes.zst")" = "Dear diary," ] || fail "the refused file changed"
echo "1 passed, 0 failed"
