#!/bin/sh
# The tovik program, which runs show and set itself, needs no Qt library:
# none is among its NEEDED entries, while the window's program, which it runs
# for the window, needs Qt's widgets.
#   commands_link_no_qt.sh TOVIK TOVIK-WINDOW
set -eu
tovik=$1 window=$2
needed() { readelf --dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
status=0
tovik_needs=$(needed "$tovik")
echo "$tovik_needs" | grep -qx 'libc\.so\.[0-9]*' || { echo "FAIL: readelf found no libc among tovik's NEEDED" >&2; status=1; }
if echo "$tovik_needs" | grep -q '^libQt'; then
    echo "FAIL: tovik needs Qt: $(echo "$tovik_needs" | grep '^libQt' | tr '\n' ' ')" >&2
    status=1
fi
needed "$window" | grep -qx 'libQt6Widgets\.so\.6' || { echo "FAIL: tovik-window does not need Qt's widgets" >&2; status=1; }
[ "$status" -eq 0 ] && echo "3 passed, 0 failed"
exit "$status"
