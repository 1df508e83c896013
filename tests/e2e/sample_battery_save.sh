# Sourced by the end-to-end test, after sample_savestate.sh: a sample battery
# save (.srm) laid out by the game's rules. 8192 bytes; games 1 to 3 start at
# 0, 0x500 and 0xA00, each 0x500 bytes with a mirror copy 0xF00 bytes later.
# A game's field bytes are a savestate's bytes 65364 to 65423, at its offset
# 0x340; a game in use holds the word 0x55AA at 0x3E5, and its 16-bit words,
# low byte first, sum to 0x5A5A.

# game_offset GAME: where game GAME (1 to 3) starts.
game_offset() {
    echo $((($1 - 1) * 0x500))
}

# game_poke FILE GAME POSITION BYTE: sets the byte that a savestate holds at
# POSITION, in game GAME.
game_poke() {
    poke "$1" $(($(game_offset "$2") + 0x340 + $3 - 65364 + 1)) "$4"
}

# seal_game FILE GAME: marks the game in use, sets its last word so that its
# words sum to 0x5A5A, and copies it to its mirror.
seal_game() {
    start=$(game_offset "$2")
    poke "$1" $((start + 0x3E5 + 1)) 170; poke "$1" $((start + 0x3E6 + 1)) 85 # 0x55AA
    sum=$(od -An -v -tu2 --endian=little -j "$start" -N 1278 "$1" |
        awk '{ for (i = 1; i <= NF; i++) sum += $i } END { print sum % 65536 }')
    last=$(((0x5A5A - sum + 65536) % 65536))
    poke "$1" $((start + 0x4FE + 1)) $((last % 256)); poke "$1" $((start + 0x4FF + 1)) $((last / 256))
    dd if="$1" of="$1" bs=1 skip="$start" seek=$((start + 0xF00)) count=1280 conv=notrunc status=none
}

# write_sample_battery_save FILE: games 1 and 2 in use, game 3 erased.
write_sample_battery_save() {
    yes 'Tovik battery pattern' | head -c 8192 >"$1"
    for game in 1 2; do
        dd if=/dev/zero of="$1" bs=1 seek=$(($(game_offset "$game") + 0x340)) count=60 conv=notrunc status=none
    done
    game_poke "$1" 1 65396 244; game_poke "$1" 1 65397 1 # money 500
    game_poke "$1" 1 65419 30                            # arrows
    game_poke "$1" 1 65408 160                           # 20 hearts
    game_poke "$1" 2 65396 20                            # money 20
    game_poke "$1" 2 65419 10                            # arrows
    game_poke "$1" 2 65408 24                            # 3 hearts
    game_poke "$1" 2 65366 1                             # hookshot
    seal_game "$1" 1
    seal_game "$1" 2
}
