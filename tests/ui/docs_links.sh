#!/bin/sh
# The README and the pages in docs/: every relative link names a file that
# exists, every #anchor a heading of its page (as GitHub makes anchors:
# lower case, spaces to hyphens, other punctuation than - and _ dropped, a
# repeated heading numbered -1, -2...), and the README links to every page.
#   docs_links.sh SOURCE-DIR
set -eu
cd "$1"

# Two passes over the pages: their headings first, then their links. Links
# inside code (fenced blocks and `spans`) are not links.
awk '
function fail(message) { print "FAIL: " FILENAME ":" FNR ": " message; failed = 1 }
function anchorOf(heading,    text) {
    text = tolower(heading)
    gsub(/[!-,.\/:-@[-^`{-~]/, "", text) # ASCII punctuation but - and _
    gsub(/ /, "-", text)
    return text
}
# "docs/../README.md" is "README.md".
function normal(path,    parts, count, kept, i, out) {
    count = split(path, parts, "/")
    kept = 0
    for (i = 1; i <= count; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." && kept > 0 && stack[kept] != "..") { kept--; continue }
        stack[++kept] = parts[i]
    }
    out = ""
    for (i = 1; i <= kept; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
}
function exists(path) { return system("test -e \"" path "\"") == 0 }
BEGIN { pass = 1 }
FNR == 1 { fenced = 0 }
FNR == 1 && pass == 1 { pages[FILENAME] = 1 }
/^(```|~~~)/ { fenced = !fenced; next }
fenced { next }
pass == 1 && /^#+ / {
    heading = $0
    sub(/^#+ +/, "", heading)
    anchor = anchorOf(heading)
    if ((FILENAME SUBSEP anchor) in seen)
        anchor = anchor "-" seen[FILENAME SUBSEP anchor]++
    else
        seen[FILENAME SUBSEP anchor] = 1
    anchors[FILENAME "#" anchor] = 1
    next
}
pass == 2 {
    line = $0
    gsub(/`[^`]*`/, "", line)
    while (match(line, /\]\([^)]*\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        if (target ~ /^[a-z]+:/) continue # a web address
        checked++
        hash = index(target, "#")
        path = hash ? substr(target, 1, hash - 1) : target
        anchor = hash ? substr(target, hash + 1) : ""
        dir = FILENAME
        if (!sub(/\/[^\/]*$/, "/", dir)) dir = ""
        file = (path == "") ? FILENAME : normal(dir path)
        if (FILENAME == "README.md" && file ~ /^docs\/.*\.md$/) linked[file] = 1
        if (!exists(file)) { fail("no file " file " for (" target ")"); continue }
        if (anchor != "" && !((file "#" anchor) in anchors))
            fail("no heading for #" anchor " in " file)
    }
}
END {
    for (page in pages)
        if (page ~ /^docs\// && !(page in linked)) { print "FAIL: README.md does not link to " page; failed = 1 }
    if (checked == 0) { print "FAIL: no links found"; failed = 1 }
    if (!failed) print checked " links checked, all resolve"
    exit failed
}
' README.md docs/*.md pass=2 README.md docs/*.md
