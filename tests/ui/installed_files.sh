#!/bin/sh
# Installs the build into a temporary prefix and checks that the program, its
# desktop file, metainfo and icon land in the standard places.
#   installed_files.sh BUILD-DIR APP-ID BINDIR DATADIR
set -eu
build=$1 id=$2 bindir=$3 datadir=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in \
    "$bindir/tovik" \
    "$datadir/applications/$id.desktop" \
    "$datadir/metainfo/$id.metainfo.xml" \
    "$datadir/icons/hicolor/scalable/apps/$id.svg"; do
    if [ ! -s "$prefix/$file" ]; then
        echo "FAIL: $file was not installed" >&2
        status=1
    fi
done
[ -x "$prefix/$bindir/tovik" ] || { echo "FAIL: $bindir/tovik is not executable" >&2; status=1; }
[ "$status" -eq 0 ] && echo "1 passed, 0 failed"
exit "$status"
