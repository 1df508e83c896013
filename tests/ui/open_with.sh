#!/bin/sh
# What a desktop makes of the installed package, through the freedesktop.org
# tools that desktops use: the file types are read without a complaint; files
# get the ZSNES type by the names *.zs1 to *.zs9 (and no other), or by their
# first bytes when their name is not another type's; RetroArch's and Mesen's
# by their first bytes alone; bsnes's by their names or their first bytes,
# and only the ZIPs that bsnes writes; and Tovik is the application offered
# to open each of them.
#   open_with.sh BUILD-DIR APP-ID
set -eu
build=$1 id=$2
zsnes=application/x-zsnes-savestate
retroarch=application/x-retroarch-savestate
mesen=application/x-mesen-savestate
bsnes=application/x-bsnes-savestate
archive=application/x-bsnes-savestate-archive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
data=$prefix/share
# The installed package beside the types that every Debian desktop knows
# (shared-mime-info's, in /usr/share), as a desktop sees them; not the user's.
export XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data:/usr/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"
export PATH="$prefix/bin:$PATH" GIO_USE_VFS=local

passed=0 failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

update-mime-database "$data/mime" 2>"$work/complaints"
if [ -s "$work/complaints" ]; then fail "update-mime-database: $(cat "$work/complaints")"; else pass; fi
defined=$(cd "$data/mime" && find . -mindepth 2 -name '*.xml' ! -path './packages/*' | sort | tr '\n' ' ')
[ "$defined" = "./$archive.xml ./$bsnes.xml ./$mesen.xml ./$retroarch.xml ./$zsnes.xml " ] && pass || fail "the package defines the types: $defined"
for named in "$zsnes:ZSNES savestate" "$retroarch:RetroArch savestate" "$mesen:Mesen savestate" \
    "$bsnes:bsnes savestate" "$archive:bsnes savestate archive"; do
    grep -qx "  <comment>${named#*:}</comment>" "$data/mime/${named%%:*}.xml" && pass ||
        fail "the comment of ${named%%:*} is not \"${named#*:}\""
done

# sample NAME CONTENT TYPE: a file of that name, starting with CONTENT (printf
# escapes) followed by 64 bytes of a pattern, must have that type of Tovik's;
# TYPE "no" when it must have another type, none of Tovik's.
sample() {
    # shellcheck disable=SC2059 # CONTENT holds printf escapes
    printf "$2" >"$work/$1"
    yes 'pattern' | head -c 64 >>"$work/$1"
    found=$(gio info -a standard::content-type "$work/$1" | sed -n 's/^ *standard::content-type: //p')
    case $found in "$zsnes" | "$retroarch" | "$mesen" | "$bsnes" | "$archive") ours=$found ;; *) ours=no ;; esac
    if [ -n "$found" ] && [ "$ours" = "$3" ]; then
        pass
    else
        fail "$1 (starting \"$2\") has the type \"$found\""
    fi
}
savestate='ZSNES Save State File V143\032'
sample link "$savestate" "$zsnes"                 # known by content alone
sample link.zst "$savestate" no                   # to a desktop, *.zst is a Zstandard archive whatever it holds
sample battery.srm "$savestate" "$zsnes"          # no type claims *.srm: the content decides
sample link.zs1 "$savestate" "$zsnes"
sample link.zs1.bak "$savestate" no               # a backup (*.bak) to a desktop
sample slot2.zs2 'no signature' "$zsnes"          # known by name alone
sample slot9.zs9 'no signature' "$zsnes"
sample SLOT5.ZS5 'no signature' "$zsnes"
sample archive.zst '\050\265\057\375' no          # a Zstandard archive
sample battery.srm 'no signature' no
sample link.zs0 'no signature' no
sample lower 'zsnes save state file V143' no
sample short 'ZSNES Save State Fil' no
sample late ' ZSNES Save State File V143' no

sample link.state '#RZIPv\001#' "$retroarch"      # known by content alone
sample link.state1 '#RZIPv\002#' "$retroarch"
sample link.state 'RASTATE\001' no                # no text of RetroArch's own at the start
sample link.mss 'MSS\001\000\000\000' "$mesen"
sample link.state.gz '\037\213\010\000' no        # gzip stays gzip, whatever it holds
sample link.000 '#!s9xsnp:0011' no
sample link.mss 'mss' no

# A .bst: its mark, two sizes, the code's 8-byte length, a literal run, "BST1".
bst='\000\000\042\132\165\074\001\000\000\200\000\000\165\154\004\000\000\000\000\000\177BST1'
sample 'Slot 1.bst' "$bst" "$bsnes"
sample state "$bst" "$bsnes"                      # known by content alone
sample 'Slot 2.bst' 'no signature' "$bsnes"       # known by name alone
sample state '\000\000\042\132' no               # the mark alone says too little
# A ZIP's first local header: its mark, 26 bytes of fields, the first name.
zip='PK\003\004\024\000\000\000\000\000\153\132\215\133\001\002\003\004\000\020\000\000\000\020\000\000\020\000\000\000'
sample zelda.bsz "${zip}Quick/Slot 1.bst" "$archive"
sample states "${zip}Managed/Boss.bst" "$archive" # known by content alone
sample zelda.bsz 'no signature' "$archive"        # known by name alone
sample other.zip "${zip}Quick/Slot 1.bst" no      # to a desktop, *.zip is a ZIP whatever it holds
sample other.zip "${zip}readme.txt" no            # any other ZIP stays a ZIP
sample other "${zip}quick/slot 1.bst" no

update-desktop-database "$data/applications"
for type in "$zsnes" "$retroarch" "$mesen" "$bsnes" "$archive"; do
    default=$(gio mime "$type" | sed -n 's/^Default application for .*: //p')
    [ "$default" = "$id.desktop" ] && pass || fail "the application offered for $type is \"$default\""
done
grep -qx 'Exec=tovik %f' "$data/applications/$id.desktop" && pass || fail "the desktop entry does not pass the file on"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
