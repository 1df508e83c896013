# Sourced by the end-to-end test and scripts/screenshot: a sample savestate,
# and setting single bytes of a file.

# poke FILE POSITION BYTE: sets one byte; positions count from 1.
poke() {
    printf "$(printf '\\%03o' "$3")" | dd of="$1" bs=1 seek=$(($2 - 1)) conv=notrunc status=none
}

# write_sample_savestate FILE: a ZSNES 1.43 savestate of 272 KiB of a pattern,
# its fields set as a hero part-way through the game might have them.
write_sample_savestate() {
    yes 'Tovik sample pattern 0123456789' | head -c 278528 >"$1"
    printf 'ZSNES Save State File V143\032' | dd of="$1" conv=notrunc status=none
    poke "$1" 28 143                                   # the version byte
    for position in $(seq 65364 65423); do poke "$1" "$position" 0; done
    poke "$1" 65396 244; poke "$1" 65397 1             # money 500
    poke "$1" 65367 10                                 # bombs
    poke "$1" 65419 30                                 # arrows
    poke "$1" 65410 128                                # magic, full
    poke "$1" 65384 1                                  # lift ability
    poke "$1" 65389 2                                  # sword
    poke "$1" 65390 1                                  # shield
    poke "$1" 65391 1                                  # armor
    for position in 65366 65369 65374 65375; do poke "$1" "$position" 1; done # hookshot, fire rod, lamp, hammer
    poke "$1" 65364 4                                  # silver bow
    poke "$1" 65365 2                                  # magic boomerang
    poke "$1" 65376 2                                  # flute
    poke "$1" 65379 1                                  # bottle
    poke "$1" 65385 1; poke "$1" 65386 1               # Pegasus Shoes, Flippers
    poke "$1" 65421 6                                  # and the dash and swim they give
    poke "$1" 65387 1                                  # Moon Pearl
    poke "$1" 65408 160                                # max life
    poke "$1" 65392 3; poke "$1" 65393 6; poke "$1" 65394 2 # bottles: Life Medicine, Faerie, Empty
    poke "$1" 65529 170; poke "$1" 65530 85            # the game's in-use word, 0x55AA: a game in play
}
