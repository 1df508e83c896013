#!/bin/sh
# The metainfo passes AppStream's strictest check, offline; its newest
# release is the project's version and its licence the LICENSE file's.
#   metainfo_validates.sh METAINFO VERSION LICENSE-FILE
set -eu
metainfo=$1 version=$2 licence_file=$3

status=0
output=$(appstreamcli validate --pedantic --no-net "$metainfo") || status=$?
echo "$output"
[ "$status" -eq 0 ] || { echo "FAIL: appstreamcli validate failed" >&2; exit 1; }
# The one hint taken: the id's capital letter, which the desktop file's and
# icon's names share.
if echo "$output" | grep -E '^[EWIP]: ' | grep -v ' cid-contains-uppercase-letter '; then
    echo "FAIL: appstreamcli has more to say than the hint on the id's capital letter" >&2
    exit 1
fi

newest=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
if [ "$newest" != "$version" ]; then
    echo "FAIL: the newest release in the metainfo is \"$newest\", but the project's version is $version" >&2
    exit 1
fi
licence=$(xmllint --xpath 'string(/component/project_license)' "$metainfo")
if [ "$licence" != MIT ] || [ "$(head -n 1 "$licence_file")" != "MIT License" ]; then
    echo "FAIL: the metainfo's licence is \"$licence\" and $licence_file starts \"$(head -n 1 "$licence_file")\"" >&2
    exit 1
fi
echo "1 passed, 0 failed"
