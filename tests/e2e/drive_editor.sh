# Sourced by the end-to-end tests, after window_waits.sh: the editor ($tovik)
# started, given a file through File > Load, and quit, with its process in
# $pid (which test_folder.sh stops at exit) and its window's id in $form.

# start_editor: starts the editor and waits for its window. The Save button
# has the focus.
start_editor() {
    "$tovik" &
    pid=$!
    form=$(window '^Tovik: A Link to the Past$') || fail "the editor's window did not appear"
}

# load_file FILE: File > Load, and names FILE in the file dialog.
load_file() {
    xdotool windowfocus --sync "$form" key alt+f l
    dialog=$(focus_leaves "$form") || fail "the file dialog did not appear"
    xdotool windowfocus --sync "$dialog" type --delay 20 "$1"
    xdotool key Return
}

# quit_editor: File > Exit; the program ends at once, successfully.
quit_editor() {
    xdotool windowfocus --sync "$form" key alt+f x
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "the editor ended with status $status"
}
