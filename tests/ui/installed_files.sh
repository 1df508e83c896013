#!/bin/sh
# Installs the build into a temporary prefix and checks that the program, its
# desktop file, metainfo, file type, icon and licence land in the standard
# places, and that the icon is the one the window's icon is drawn from.
#   installed_files.sh BUILD-DIR APP-ID BINDIR DATADIR DOCDIR SOURCE-DIR LIBEXECDIR
set -eu
build=$1 id=$2 bindir=$3 datadir=$4 docdir=$5 source=$6 libexecdir=$7
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in \
    "$bindir/tovik" \
    "$libexecdir/tovik/tovik-window" \
    "$datadir/applications/$id.desktop" \
    "$datadir/metainfo/$id.metainfo.xml" \
    "$datadir/mime/packages/$id.xml" \
    "$datadir/icons/hicolor/scalable/apps/$id.svg" \
    "$docdir/LICENSE"; do
    if [ ! -s "$prefix/$file" ]; then
        echo "FAIL: $file was not installed" >&2
        status=1
    fi
done
[ -x "$prefix/$bindir/tovik" ] || { echo "FAIL: $bindir/tovik is not executable" >&2; status=1; }
[ -x "$prefix/$libexecdir/tovik/tovik-window" ] || { echo "FAIL: the window's program is not executable" >&2; status=1; }
# The installed tovik finds the installed window's program: its --version is
# the window's, which needs no display.
[ "$("$prefix/$bindir/tovik" --version 2>&1)" = "tovik $(sed -n 's/^project(Tovik VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")" ] ||
    { echo "FAIL: the installed tovik cannot start its window's program" >&2; status=1; }
cmp -s "$prefix/$datadir/icons/hicolor/scalable/apps/$id.svg" "$source/ui/data/$id.svg" ||
    { echo "FAIL: the installed icon is not the program's own" >&2; status=1; }
cmp -s "$prefix/$docdir/LICENSE" "$source/LICENSE" || { echo "FAIL: the installed LICENSE differs" >&2; status=1; }
[ "$status" -eq 0 ] && echo "1 passed, 0 failed"
exit "$status"
