// The places the world remembers: the chests of the game's chest table,
// the heart pieces that lie in an area or a room, and the bosses. Each is one
// bit of the save block: of a room's word at $7EF000 + 2 * room, or of an
// area's byte at $7EF280 + area (the special areas, 0x80 on, follow at
// $7EF300). GameTable.h makes each a row of the whole game's table, which
// load, save, the windows and the command line walk.
//
// A chest is bit 4 + n of its room's word, n its order among the room's
// entries of the chest table; a heart piece or container free in a room is
// bit 10 in the room's left half, bit 9 in its right; one in an area is the
// area's bit 6; a boss beaten (and its heart container taken) is bit 11 of
// its room's word. The eight entries of the chest table that hold no chest in
// the game are no places: their bits are kept as found. The names are those
// players use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovik {

// The regions, in the order the window lists them: the two worlds (a cave or
// a house by the world it opens from), then the dungeons in the order the
// game leads through them.
enum class Region : std::uint8_t {
    // The first region, with underlying value 0. kRegionLabels holds one label per region in this
    // same order.
    LightWorld,
    // Besides the Dark World's caves and houses, this region holds Ganon's boss row, which lies in
    // room 0x000.
    DarkWorld,
    // Four chests, in rooms 0x011 and 0x032, kept apart from Hyrule Castle's three.
    Sewers,
    HyruleCastle,
    EasternPalace,
    DesertPalace,
    TowerOfHera,
    // Its boss row is Agahnim's, the only row marked Fixed::TurnsTheWorlds.
    CastleTower,
    PalaceOfDarkness,
    SwampPalace,
    SkullWoods,
    ThievesTown,
    IcePalace,
    MiseryMire,
    TurtleRock,
    // The last region, with value 15. Agahnim 2's boss row lies here, while Ganon's own row
    // belongs to DarkWorld.
    GanonsTower,
};

// A region's label stands at the position of its underlying value, so kRegionLabels[5] is "Desert
// Palace" for Region::DesertPalace. The size of 16 is written by hand, so a region added to the
// enum needs its label added here at the same position.
inline constexpr std::array<std::string_view, 16> kRegionLabels{
    "Light World", "Dark World", "Sewers", "Hyrule Castle", "Eastern Palace", "Desert Palace",
    "Tower of Hera", "Castle Tower", "Palace of Darkness", "Swamp Palace", "Skull Woods", "Thieves' Town",
    "Ice Palace", "Misery Mire", "Turtle Rock", "Ganon's Tower",
};

// A game in play keeps the word of the room the hero stands in apart, and
// writes it back over the save block when he leaves: the hero is indoors
// while $7E001B is 1, in the room $7E00A0 (a word); the copies are the doors
// at $7E0400 (the word's bits 12-15, in place) and the state at $7E0402 (the
// word's bits 4-11, shifted left by 4).
inline constexpr std::uint32_t kIndoorsAddress = 0x7E001B;
// The room number read here is the same number that indexes the save block at $7EF000 + 2 * room.
// It tells which room's word is live in the copies rather than in the save block, but only while
// the indoors byte reads 1.
inline constexpr std::uint32_t kRoomInPlayAddress = 0x7E00A0;
// The doors word sits here and the state word two bytes on, at $7E0402. A place's mask shows in
// the state word shifted left by 4: a chest at 0x0010 shows as 0x0100, a heart piece at 0x0400 as
// 0x4000, and a boss at 0x0800 as 0x8000. No mask in kPlaces reaches bits 12-15, the doors' bits.
inline constexpr std::uint32_t kRoomCopiesAddress = 0x7E0400;

// What a place gives, which decides what it counts toward. Whether it is a chest is a separate
// field, so a heart piece in a chest counts both as a chest and as a piece.
enum class PlaceKind : std::uint8_t {
    // An ordinary chest. Every row of this kind in kPlaces is built with places::chest.
    Chest,
    // A dungeon's big chest. It takes its bit in the room's word like any other chest: Ganon's
    // Tower's is 0x0010, n = 0, in room 0x08C, beside the Hope Room's 0x0020 and 0x0040 and Bob's
    // 0x0080.
    BigChest,
    HeartPiece,     // free in an area or a room, or in a chest
    HeartContainer, // the Sanctuary's, in a chest; the bosses' go with the bosses
    // Built only by places::boss and places::bossWithContainer, and always with mask 0x0800, bit
    // 11 of the room's word.
    Boss,
};

// A flag that is shown and never changed.
enum class Fixed : std::uint8_t {
    // The default, which every row built by chest, spot or bossWithContainer keeps.
    No,
    // Places.cpp leaves such a row out of both the boss totals and the region counts.
    NeverSetByTheGame, // Ganon's: the game never sets it
    // Unlike NeverSetByTheGame, this mark does not keep Agahnim out of the boss totals or out of
    // Castle Tower's region count in Places.cpp.
    TurnsTheWorlds,    // Agahnim's: beating him again turns the Light and Dark Worlds over
};

// One row of kPlaces, giving where its bit lives and what it counts toward. The places helpers
// fill the fields by aggregate order, so reordering or inserting a field before mask would shift
// every row's values. The defaults at the end cover what a helper leaves out.
struct WorldPlace {
    // Must follow name by the rule of detail::keyFollowsName, which the static_assert below checks
    // for each row.
    std::string_view key;  // the command line's name after "places." or "bosses."
    std::string_view name; // as players know it
    Region region;
    PlaceKind kind;
    // Exactly one of room and area is non-negative, and placesAreSound checks this. A room row's
    // bit lies in the word at $7EF000 + 2 * room, so room 0x11D reads the word at $7EF23A.
    std::int16_t room;     // the room whose word holds the bit, or -1
    // An area row's byte is at $7EF280 + area, so Desert Ledge, area 0x30, is $7EF2B0.
    // placesAreSound allows areas up to 0x81, which is Zora's Ledge.
    std::int16_t area;     // the area whose byte holds it, or -1
    // Never 0, and at most 0xFF for an area row, whose value is a byte; both rules are checked at
    // compile time. Rows share a room's word through distinct masks: room 0x11B holds Cave 45 at
    // 0x0400 and Graveyard Ledge at 0x0200.
    std::uint16_t mask;    // the bit, in the room's word or the area's byte
    // Set only by places::chest, and counted against kChestCount. Aginah's Cave, a heart piece in
    // a chest, therefore counts both as a chest and as a heart piece.
    bool chest = false;    // one of the chest table's: counts among the chests
    // Set only by places::bossWithContainer. givesContainer counts such a boss beside the
    // Sanctuary's HeartContainer row.
    bool container = false; // a boss whose flag also stands for its heart container
    // Set only through places::boss; every other helper leaves the default.
    Fixed fixed = Fixed::No;

    // The kind alone decides. The boss helpers always leave chest false, so a boss never counts
    // among the chests.
    constexpr bool isBoss() const { return kind == PlaceKind::Boss; }
    // Counted as a heart container taken: the Sanctuary's and the bosses'.
    constexpr bool givesContainer() const { return kind == PlaceKind::HeartContainer || container; }
};

namespace places {

// Gives a helper its room or its area. room() and area() each set one and leave the other at -1,
// as placesAreSound requires.
struct Where {
    std::int16_t room = -1;
    std::int16_t area = -1;
};
// room(0x11D) gives {0x11D, -1}; the number is narrowed to std::int16_t.
constexpr Where room(int number) { return {static_cast<std::int16_t>(number), -1}; }
// area(0x30) gives {-1, 0x30}.
constexpr Where area(int number) { return {-1, static_cast<std::int16_t>(number)}; }

// Builds a row counted among the chest table's chests. The braced list fills key through mask in
// field order and sets chest. container and fixed keep their defaults, false and Fixed::No.
constexpr WorldPlace chest(std::string_view key, std::string_view name, Region region, PlaceKind kind, Where where,
                      std::uint16_t mask)
{
    return {key, name, region, kind, where.room, where.area, mask, true};
}

// Builds a place outside the chest table, such as a heart piece lying free. It uses the same field
// order as chest, but chest stays false, so the row counts only by its kind.
constexpr WorldPlace spot(std::string_view key, std::string_view name, Region region, PlaceKind kind, Where where,
                     std::uint16_t mask)
{
    return {key, name, region, kind, where.room, where.area, mask, false};
}

// A boss row: kind Boss, area forced to -1 and mask 0x0800, bit 11 of the room's word. container
// stays false, so the boss gives no heart container. This helper is the only one that takes a
// Fixed mark.
constexpr WorldPlace boss(std::string_view key, std::string_view name, Region region, Where where, Fixed fixed = Fixed::No)
{
    return {key, name, region, PlaceKind::Boss, where.room, -1, 0x0800, false, false, fixed};
}

// Like boss, but sets container so that givesContainer counts the row. The ten rows built this way
// and the Sanctuary make up the 11 of kHeartContainerCount.
constexpr WorldPlace bossWithContainer(std::string_view key, std::string_view name, Region region, Where where)
{
    return {key, name, region, PlaceKind::Boss, where.room, -1, 0x0800, false, true};
}

using R = Region;
using K = PlaceKind;
using F = Fixed;

// The places by region, each region's by name; then the bosses.
inline constexpr std::array kPlaces{
    // Light World
    chest("aginahs_cave", "Aginah's Cave", R::LightWorld, K::HeartPiece, room(0x10A), 0x0010),
    chest("blinds_hideout_far_left", "Blind's Hideout - Far Left", R::LightWorld, K::Chest, room(0x11D), 0x0080),
    chest("blinds_hideout_far_right", "Blind's Hideout - Far Right", R::LightWorld, K::Chest, room(0x11D), 0x0100),
    chest("blinds_hideout_left", "Blind's Hideout - Left", R::LightWorld, K::Chest, room(0x11D), 0x0020),
    chest("blinds_hideout_right", "Blind's Hideout - Right", R::LightWorld, K::Chest, room(0x11D), 0x0040),
    chest("blinds_hideout_top", "Blind's Hideout - Top", R::LightWorld, K::HeartPiece, room(0x11D), 0x0010),
    spot("cave_45", "Cave 45", R::LightWorld, K::HeartPiece, room(0x11B), 0x0400),
    spot("checkerboard_cave", "Checkerboard Cave", R::LightWorld, K::HeartPiece, room(0x126), 0x0200),
    chest("chicken_house", "Chicken House", R::LightWorld, K::Chest, room(0x108), 0x0010),
    spot("desert_ledge", "Desert Ledge", R::LightWorld, K::HeartPiece, area(0x30), 0x0040),
    spot("floating_island", "Floating Island", R::LightWorld, K::HeartPiece, area(0x05), 0x0040),
    chest("floodgate_chest", "Floodgate Chest", R::LightWorld, K::Chest, room(0x10B), 0x0010),
    spot("graveyard_ledge", "Graveyard Ledge", R::LightWorld, K::HeartPiece, room(0x11B), 0x0200),
    chest("ice_rod_cave", "Ice Rod Cave", R::LightWorld, K::Chest, room(0x120), 0x0010),
    chest("kakariko_tavern", "Kakariko Tavern", R::LightWorld, K::Chest, room(0x103), 0x0010),
    chest("kakariko_well_bottom", "Kakariko Well - Bottom", R::LightWorld, K::Chest, room(0x02F), 0x0100),
    chest("kakariko_well_left", "Kakariko Well - Left", R::LightWorld, K::Chest, room(0x02F), 0x0020),
    chest("kakariko_well_middle", "Kakariko Well - Middle", R::LightWorld, K::Chest, room(0x02F), 0x0040),
    chest("kakariko_well_right", "Kakariko Well - Right", R::LightWorld, K::Chest, room(0x02F), 0x0080),
    chest("kakariko_well_top", "Kakariko Well - Top", R::LightWorld, K::HeartPiece, room(0x02F), 0x0010),
    chest("kings_tomb", "King's Tomb", R::LightWorld, K::Chest, room(0x113), 0x0010),
    spot("lake_hylia_island", "Lake Hylia Island", R::LightWorld, K::HeartPiece, area(0x35), 0x0040),
    chest("links_house", "Link's House", R::LightWorld, K::Chest, room(0x104), 0x0010),
    spot("lost_woods_hideout", "Lost Woods Hideout", R::LightWorld, K::HeartPiece, room(0x0E1), 0x0200),
    spot("lumberjack_tree", "Lumberjack Tree", R::LightWorld, K::HeartPiece, room(0x0E2), 0x0200),
    spot("maze_race", "Maze Race", R::LightWorld, K::HeartPiece, area(0x28), 0x0040),
    chest("mimic_cave", "Mimic Cave", R::LightWorld, K::HeartPiece, room(0x10C), 0x0010),
    chest("mini_moldorm_cave_far_left", "Mini Moldorm Cave - Far Left", R::LightWorld, K::Chest, room(0x123), 0x0010),
    chest("mini_moldorm_cave_far_right", "Mini Moldorm Cave - Far Right", R::LightWorld, K::Chest, room(0x123), 0x0080),
    chest("mini_moldorm_cave_left", "Mini Moldorm Cave - Left", R::LightWorld, K::Chest, room(0x123), 0x0020),
    chest("mini_moldorm_cave_right", "Mini Moldorm Cave - Right", R::LightWorld, K::Chest, room(0x123), 0x0040),
    chest("paradox_cave_lower_far_left", "Paradox Cave Lower - Far Left", R::LightWorld, K::Chest, room(0x0EF), 0x0010),
    chest("paradox_cave_lower_far_right", "Paradox Cave Lower - Far Right", R::LightWorld, K::Chest, room(0x0EF), 0x0080),
    chest("paradox_cave_lower_left", "Paradox Cave Lower - Left", R::LightWorld, K::Chest, room(0x0EF), 0x0020),
    chest("paradox_cave_lower_middle", "Paradox Cave Lower - Middle", R::LightWorld, K::Chest, room(0x0EF), 0x0100),
    chest("paradox_cave_lower_right", "Paradox Cave Lower - Right", R::LightWorld, K::Chest, room(0x0EF), 0x0040),
    chest("paradox_cave_upper_left", "Paradox Cave Upper - Left", R::LightWorld, K::Chest, room(0x0FF), 0x0010),
    chest("paradox_cave_upper_right", "Paradox Cave Upper - Right", R::LightWorld, K::Chest, room(0x0FF), 0x0020),
    chest("pegasus_rocks", "Pegasus Rocks", R::LightWorld, K::HeartPiece, room(0x124), 0x0010),
    chest("sahasrahlas_hut_left", "Sahasrahla's Hut - Left", R::LightWorld, K::Chest, room(0x105), 0x0010),
    chest("sahasrahlas_hut_middle", "Sahasrahla's Hut - Middle", R::LightWorld, K::Chest, room(0x105), 0x0020),
    chest("sahasrahlas_hut_right", "Sahasrahla's Hut - Right", R::LightWorld, K::Chest, room(0x105), 0x0040),
    chest("sanctuary", "Sanctuary", R::LightWorld, K::HeartContainer, room(0x012), 0x0010),
    chest("secret_passage", "Secret Passage", R::LightWorld, K::Chest, room(0x055), 0x0010),
    spot("spectacle_rock", "Spectacle Rock", R::LightWorld, K::HeartPiece, area(0x03), 0x0040),
    spot("spectacle_rock_cave", "Spectacle Rock Cave", R::LightWorld, K::HeartPiece, room(0x0EA), 0x0400),
    chest("spiral_cave", "Spiral Cave", R::LightWorld, K::Chest, room(0x0FE), 0x0010),
    spot("sunken_treasure", "Sunken Treasure", R::LightWorld, K::HeartPiece, area(0x3B), 0x0040),
    spot("zoras_ledge", "Zora's Ledge", R::LightWorld, K::HeartPiece, area(0x81), 0x0040),
    // Dark World
    chest("brewery", "Brewery", R::DarkWorld, K::Chest, room(0x106), 0x0010),
    spot("bumper_cave", "Bumper Cave", R::DarkWorld, K::HeartPiece, area(0x4A), 0x0040),
    chest("c_shaped_house", "C-Shaped House", R::DarkWorld, K::Chest, room(0x11C), 0x0010),
    spot("chest_game", "Chest Game", R::DarkWorld, K::HeartPiece, room(0x106), 0x0400),
    spot("digging_game", "Digging Game", R::DarkWorld, K::HeartPiece, area(0x68), 0x0040),
    spot("hammer_pegs", "Hammer Pegs", R::DarkWorld, K::HeartPiece, room(0x127), 0x0400),
    chest("hookshot_cave_bottom_left", "Hookshot Cave - Bottom Left", R::DarkWorld, K::Chest, room(0x03C), 0x0040),
    chest("hookshot_cave_bottom_right", "Hookshot Cave - Bottom Right", R::DarkWorld, K::Chest, room(0x03C), 0x0080),
    chest("hookshot_cave_top_left", "Hookshot Cave - Top Left", R::DarkWorld, K::Chest, room(0x03C), 0x0020),
    chest("hookshot_cave_top_right", "Hookshot Cave - Top Right", R::DarkWorld, K::Chest, room(0x03C), 0x0010),
    chest("hype_cave_bottom", "Hype Cave - Bottom", R::DarkWorld, K::Chest, room(0x11E), 0x0080),
    chest("hype_cave_middle_left", "Hype Cave - Middle Left", R::DarkWorld, K::Chest, room(0x11E), 0x0040),
    chest("hype_cave_middle_right", "Hype Cave - Middle Right", R::DarkWorld, K::Chest, room(0x11E), 0x0020),
    chest("hype_cave_top", "Hype Cave - Top", R::DarkWorld, K::Chest, room(0x11E), 0x0010),
    chest("mire_shed_left", "Mire Shed - Left", R::DarkWorld, K::HeartPiece, room(0x10D), 0x0010),
    chest("mire_shed_right", "Mire Shed - Right", R::DarkWorld, K::Chest, room(0x10D), 0x0020),
    spot("pyramid", "Pyramid", R::DarkWorld, K::HeartPiece, area(0x5B), 0x0040),
    chest("spike_cave", "Spike Cave", R::DarkWorld, K::Chest, room(0x117), 0x0010),
    chest("superbunny_cave_bottom", "Superbunny Cave - Bottom", R::DarkWorld, K::Chest, room(0x0F8), 0x0020),
    chest("superbunny_cave_top", "Superbunny Cave - Top", R::DarkWorld, K::Chest, room(0x0F8), 0x0010),
    // Sewers
    chest("sewers_dark_cross", "Sewers - Dark Cross", R::Sewers, K::Chest, room(0x032), 0x0010),
    chest("sewers_secret_room_left", "Sewers - Secret Room - Left", R::Sewers, K::Chest, room(0x011), 0x0010),
    chest("sewers_secret_room_middle", "Sewers - Secret Room - Middle", R::Sewers, K::Chest, room(0x011), 0x0020),
    chest("sewers_secret_room_right", "Sewers - Secret Room - Right", R::Sewers, K::Chest, room(0x011), 0x0040),
    // Hyrule Castle
    chest("hyrule_castle_boomerang_chest", "Hyrule Castle - Boomerang Chest", R::HyruleCastle, K::Chest, room(0x071), 0x0010),
    chest("hyrule_castle_map_chest", "Hyrule Castle - Map Chest", R::HyruleCastle, K::Chest, room(0x072), 0x0010),
    chest("hyrule_castle_zeldas_cell", "Hyrule Castle - Zelda's Cell", R::HyruleCastle, K::Chest, room(0x080), 0x0010),
    // Eastern Palace
    chest("eastern_palace_big_chest", "Eastern Palace - Big Chest", R::EasternPalace, K::BigChest, room(0x0A9), 0x0010),
    chest("eastern_palace_big_key_chest", "Eastern Palace - Big Key Chest", R::EasternPalace, K::Chest, room(0x0B8), 0x0010),
    chest("eastern_palace_cannonball_chest", "Eastern Palace - Cannonball Chest", R::EasternPalace, K::Chest, room(0x0B9), 0x0010),
    chest("eastern_palace_compass_chest", "Eastern Palace - Compass Chest", R::EasternPalace, K::Chest, room(0x0A8), 0x0010),
    chest("eastern_palace_map_chest", "Eastern Palace - Map Chest", R::EasternPalace, K::Chest, room(0x0AA), 0x0010),
    // Desert Palace
    chest("desert_palace_big_chest", "Desert Palace - Big Chest", R::DesertPalace, K::BigChest, room(0x073), 0x0010),
    chest("desert_palace_big_key_chest", "Desert Palace - Big Key Chest", R::DesertPalace, K::Chest, room(0x075), 0x0010),
    chest("desert_palace_compass_chest", "Desert Palace - Compass Chest", R::DesertPalace, K::Chest, room(0x085), 0x0010),
    chest("desert_palace_map_chest", "Desert Palace - Map Chest", R::DesertPalace, K::Chest, room(0x074), 0x0010),
    // Tower of Hera
    chest("tower_of_hera_big_chest", "Tower of Hera - Big Chest", R::TowerOfHera, K::BigChest, room(0x027), 0x0010),
    chest("tower_of_hera_big_key_chest", "Tower of Hera - Big Key Chest", R::TowerOfHera, K::Chest, room(0x087), 0x0010),
    chest("tower_of_hera_compass_chest", "Tower of Hera - Compass Chest", R::TowerOfHera, K::Chest, room(0x027), 0x0020),
    chest("tower_of_hera_map_chest", "Tower of Hera - Map Chest", R::TowerOfHera, K::Chest, room(0x077), 0x0010),
    // Castle Tower
    chest("castle_tower_dark_maze", "Castle Tower - Dark Maze", R::CastleTower, K::Chest, room(0x0D0), 0x0010),
    chest("castle_tower_room_03", "Castle Tower - Room 03", R::CastleTower, K::Chest, room(0x0E0), 0x0010),
    // Palace of Darkness
    chest("palace_of_darkness_big_chest", "Palace of Darkness - Big Chest", R::PalaceOfDarkness, K::BigChest, room(0x01A), 0x0010),
    chest("palace_of_darkness_big_key_chest", "Palace of Darkness - Big Key Chest", R::PalaceOfDarkness, K::Chest, room(0x03A), 0x0010),
    chest("palace_of_darkness_compass_chest", "Palace of Darkness - Compass Chest", R::PalaceOfDarkness, K::Chest, room(0x01A), 0x0020),
    chest("palace_of_darkness_dark_basement_left", "Palace of Darkness - Dark Basement - Left", R::PalaceOfDarkness, K::Chest, room(0x06A), 0x0010),
    chest("palace_of_darkness_dark_basement_right", "Palace of Darkness - Dark Basement - Right", R::PalaceOfDarkness, K::Chest, room(0x06A), 0x0020),
    chest("palace_of_darkness_dark_maze_bottom", "Palace of Darkness - Dark Maze - Bottom", R::PalaceOfDarkness, K::Chest, room(0x019), 0x0020),
    chest("palace_of_darkness_dark_maze_top", "Palace of Darkness - Dark Maze - Top", R::PalaceOfDarkness, K::Chest, room(0x019), 0x0010),
    chest("palace_of_darkness_harmless_hellway", "Palace of Darkness - Harmless Hellway", R::PalaceOfDarkness, K::Chest, room(0x01A), 0x0040),
    chest("palace_of_darkness_map_chest", "Palace of Darkness - Map Chest", R::PalaceOfDarkness, K::Chest, room(0x02B), 0x0010),
    chest("palace_of_darkness_shooter_room", "Palace of Darkness - Shooter Room", R::PalaceOfDarkness, K::Chest, room(0x009), 0x0010),
    chest("palace_of_darkness_stalfos_basement", "Palace of Darkness - Stalfos Basement", R::PalaceOfDarkness, K::Chest, room(0x00A), 0x0010),
    chest("palace_of_darkness_the_arena_bridge", "Palace of Darkness - The Arena - Bridge", R::PalaceOfDarkness, K::Chest, room(0x02A), 0x0020),
    chest("palace_of_darkness_the_arena_ledge", "Palace of Darkness - The Arena - Ledge", R::PalaceOfDarkness, K::Chest, room(0x02A), 0x0010),
    // Swamp Palace
    chest("swamp_palace_big_chest", "Swamp Palace - Big Chest", R::SwampPalace, K::BigChest, room(0x036), 0x0010),
    chest("swamp_palace_big_key_chest", "Swamp Palace - Big Key Chest", R::SwampPalace, K::Chest, room(0x035), 0x0010),
    chest("swamp_palace_compass_chest", "Swamp Palace - Compass Chest", R::SwampPalace, K::Chest, room(0x046), 0x0010),
    chest("swamp_palace_entrance", "Swamp Palace - Entrance", R::SwampPalace, K::Chest, room(0x028), 0x0010),
    chest("swamp_palace_flooded_room_left", "Swamp Palace - Flooded Room - Left", R::SwampPalace, K::Chest, room(0x076), 0x0010),
    chest("swamp_palace_flooded_room_right", "Swamp Palace - Flooded Room - Right", R::SwampPalace, K::Chest, room(0x076), 0x0020),
    chest("swamp_palace_map_chest", "Swamp Palace - Map Chest", R::SwampPalace, K::Chest, room(0x037), 0x0010),
    chest("swamp_palace_waterfall_room", "Swamp Palace - Waterfall Room", R::SwampPalace, K::Chest, room(0x066), 0x0010),
    chest("swamp_palace_west_chest", "Swamp Palace - West Chest", R::SwampPalace, K::Chest, room(0x034), 0x0010),
    // Skull Woods
    chest("skull_woods_big_chest", "Skull Woods - Big Chest", R::SkullWoods, K::BigChest, room(0x058), 0x0010),
    chest("skull_woods_big_key_chest", "Skull Woods - Big Key Chest", R::SkullWoods, K::Chest, room(0x057), 0x0010),
    chest("skull_woods_bridge_room", "Skull Woods - Bridge Room", R::SkullWoods, K::Chest, room(0x059), 0x0010),
    chest("skull_woods_compass_chest", "Skull Woods - Compass Chest", R::SkullWoods, K::Chest, room(0x067), 0x0010),
    chest("skull_woods_map_chest", "Skull Woods - Map Chest", R::SkullWoods, K::Chest, room(0x058), 0x0020),
    chest("skull_woods_pinball_room", "Skull Woods - Pinball Room", R::SkullWoods, K::Chest, room(0x068), 0x0010),
    chest("skull_woods_pot_prison", "Skull Woods - Pot Prison", R::SkullWoods, K::Chest, room(0x057), 0x0020),
    // Thieves' Town
    chest("thieves_town_ambush_chest", "Thieves' Town - Ambush Chest", R::ThievesTown, K::Chest, room(0x0CB), 0x0010),
    chest("thieves_town_attic", "Thieves' Town - Attic", R::ThievesTown, K::Chest, room(0x065), 0x0010),
    chest("thieves_town_big_chest", "Thieves' Town - Big Chest", R::ThievesTown, K::BigChest, room(0x044), 0x0010),
    chest("thieves_town_big_key_chest", "Thieves' Town - Big Key Chest", R::ThievesTown, K::Chest, room(0x0DB), 0x0020),
    chest("thieves_town_blinds_cell", "Thieves' Town - Blind's Cell", R::ThievesTown, K::Chest, room(0x045), 0x0010),
    chest("thieves_town_compass_chest", "Thieves' Town - Compass Chest", R::ThievesTown, K::Chest, room(0x0DC), 0x0010),
    chest("thieves_town_map_chest", "Thieves' Town - Map Chest", R::ThievesTown, K::Chest, room(0x0DB), 0x0010),
    // Ice Palace
    chest("ice_palace_big_chest", "Ice Palace - Big Chest", R::IcePalace, K::BigChest, room(0x09E), 0x0010),
    chest("ice_palace_big_key_chest", "Ice Palace - Big Key Chest", R::IcePalace, K::Chest, room(0x01F), 0x0010),
    chest("ice_palace_compass_chest", "Ice Palace - Compass Chest", R::IcePalace, K::Chest, room(0x02E), 0x0010),
    chest("ice_palace_freezor_chest", "Ice Palace - Freezor Chest", R::IcePalace, K::Chest, room(0x07E), 0x0010),
    chest("ice_palace_iced_t_room", "Ice Palace - Iced T Room", R::IcePalace, K::Chest, room(0x0AE), 0x0010),
    chest("ice_palace_map_chest", "Ice Palace - Map Chest", R::IcePalace, K::Chest, room(0x03F), 0x0010),
    chest("ice_palace_spike_room", "Ice Palace - Spike Room", R::IcePalace, K::Chest, room(0x05F), 0x0010),
    // Misery Mire
    chest("misery_mire_big_chest", "Misery Mire - Big Chest", R::MiseryMire, K::BigChest, room(0x0C3), 0x0010),
    chest("misery_mire_big_key_chest", "Misery Mire - Big Key Chest", R::MiseryMire, K::Chest, room(0x0D1), 0x0010),
    chest("misery_mire_bridge_chest", "Misery Mire - Bridge Chest", R::MiseryMire, K::Chest, room(0x0A2), 0x0010),
    chest("misery_mire_compass_chest", "Misery Mire - Compass Chest", R::MiseryMire, K::Chest, room(0x0C1), 0x0010),
    chest("misery_mire_main_lobby", "Misery Mire - Main Lobby", R::MiseryMire, K::Chest, room(0x0C2), 0x0010),
    chest("misery_mire_map_chest", "Misery Mire - Map Chest", R::MiseryMire, K::Chest, room(0x0C3), 0x0020),
    chest("misery_mire_spike_chest", "Misery Mire - Spike Chest", R::MiseryMire, K::Chest, room(0x0B3), 0x0010),
    // Turtle Rock
    chest("turtle_rock_big_chest", "Turtle Rock - Big Chest", R::TurtleRock, K::BigChest, room(0x024), 0x0010),
    chest("turtle_rock_big_key_chest", "Turtle Rock - Big Key Chest", R::TurtleRock, K::Chest, room(0x014), 0x0010),
    chest("turtle_rock_chain_chomps", "Turtle Rock - Chain Chomps", R::TurtleRock, K::Chest, room(0x0B6), 0x0010),
    chest("turtle_rock_compass_chest", "Turtle Rock - Compass Chest", R::TurtleRock, K::Chest, room(0x0D6), 0x0010),
    chest("turtle_rock_crystaroller_room", "Turtle Rock - Crystaroller Room", R::TurtleRock, K::Chest, room(0x004), 0x0010),
    chest("turtle_rock_eye_bridge_bottom_left", "Turtle Rock - Eye Bridge - Bottom Left", R::TurtleRock, K::Chest, room(0x0D5), 0x0080),
    chest("turtle_rock_eye_bridge_bottom_right", "Turtle Rock - Eye Bridge - Bottom Right", R::TurtleRock, K::Chest, room(0x0D5), 0x0040),
    chest("turtle_rock_eye_bridge_top_left", "Turtle Rock - Eye Bridge - Top Left", R::TurtleRock, K::Chest, room(0x0D5), 0x0020),
    chest("turtle_rock_eye_bridge_top_right", "Turtle Rock - Eye Bridge - Top Right", R::TurtleRock, K::Chest, room(0x0D5), 0x0010),
    chest("turtle_rock_roller_room_left", "Turtle Rock - Roller Room - Left", R::TurtleRock, K::Chest, room(0x0B7), 0x0010),
    chest("turtle_rock_roller_room_right", "Turtle Rock - Roller Room - Right", R::TurtleRock, K::Chest, room(0x0B7), 0x0020),
    // Ganon's Tower
    chest("ganons_tower_big_chest", "Ganon's Tower - Big Chest", R::GanonsTower, K::BigChest, room(0x08C), 0x0010),
    chest("ganons_tower_big_key_chest", "Ganon's Tower - Big Key Chest", R::GanonsTower, K::Chest, room(0x01C), 0x0010),
    chest("ganons_tower_big_key_room_left", "Ganon's Tower - Big Key Room - Left", R::GanonsTower, K::Chest, room(0x01C), 0x0020),
    chest("ganons_tower_big_key_room_right", "Ganon's Tower - Big Key Room - Right", R::GanonsTower, K::Chest, room(0x01C), 0x0040),
    chest("ganons_tower_bobs_chest", "Ganon's Tower - Bob's Chest", R::GanonsTower, K::Chest, room(0x08C), 0x0080),
    chest("ganons_tower_compass_room_bottom_left", "Ganon's Tower - Compass Room - Bottom Left", R::GanonsTower, K::Chest, room(0x09D), 0x0040),
    chest("ganons_tower_compass_room_bottom_right", "Ganon's Tower - Compass Room - Bottom Right", R::GanonsTower, K::Chest, room(0x09D), 0x0080),
    chest("ganons_tower_compass_room_top_left", "Ganon's Tower - Compass Room - Top Left", R::GanonsTower, K::Chest, room(0x09D), 0x0010),
    chest("ganons_tower_compass_room_top_right", "Ganon's Tower - Compass Room - Top Right", R::GanonsTower, K::Chest, room(0x09D), 0x0020),
    chest("ganons_tower_dms_room_bottom_left", "Ganon's Tower - DMs Room - Bottom Left", R::GanonsTower, K::Chest, room(0x07B), 0x0040),
    chest("ganons_tower_dms_room_bottom_right", "Ganon's Tower - DMs Room - Bottom Right", R::GanonsTower, K::Chest, room(0x07B), 0x0080),
    chest("ganons_tower_dms_room_top_left", "Ganon's Tower - DMs Room - Top Left", R::GanonsTower, K::Chest, room(0x07B), 0x0010),
    chest("ganons_tower_dms_room_top_right", "Ganon's Tower - DMs Room - Top Right", R::GanonsTower, K::Chest, room(0x07B), 0x0020),
    chest("ganons_tower_firesnake_room", "Ganon's Tower - Firesnake Room", R::GanonsTower, K::Chest, room(0x07D), 0x0010),
    chest("ganons_tower_hope_room_left", "Ganon's Tower - Hope Room - Left", R::GanonsTower, K::Chest, room(0x08C), 0x0020),
    chest("ganons_tower_hope_room_right", "Ganon's Tower - Hope Room - Right", R::GanonsTower, K::Chest, room(0x08C), 0x0040),
    chest("ganons_tower_map_chest", "Ganon's Tower - Map Chest", R::GanonsTower, K::Chest, room(0x08B), 0x0010),
    chest("ganons_tower_mini_helmasaur_room_left", "Ganon's Tower - Mini Helmasaur Room - Left", R::GanonsTower, K::Chest, room(0x03D), 0x0010),
    chest("ganons_tower_mini_helmasaur_room_right", "Ganon's Tower - Mini Helmasaur Room - Right", R::GanonsTower, K::Chest, room(0x03D), 0x0020),
    chest("ganons_tower_moldorm_chest", "Ganon's Tower - Moldorm Chest", R::GanonsTower, K::Chest, room(0x04D), 0x0010),
    chest("ganons_tower_pre_moldorm_chest", "Ganon's Tower - Pre-Moldorm Chest", R::GanonsTower, K::Chest, room(0x03D), 0x0040),
    chest("ganons_tower_randomizer_room_bottom_left", "Ganon's Tower - Randomizer Room - Bottom Left", R::GanonsTower, K::Chest, room(0x07C), 0x0040),
    chest("ganons_tower_randomizer_room_bottom_right", "Ganon's Tower - Randomizer Room - Bottom Right", R::GanonsTower, K::Chest, room(0x07C), 0x0080),
    chest("ganons_tower_randomizer_room_top_left", "Ganon's Tower - Randomizer Room - Top Left", R::GanonsTower, K::Chest, room(0x07C), 0x0010),
    chest("ganons_tower_randomizer_room_top_right", "Ganon's Tower - Randomizer Room - Top Right", R::GanonsTower, K::Chest, room(0x07C), 0x0020),
    chest("ganons_tower_tile_room", "Ganon's Tower - Tile Room", R::GanonsTower, K::Chest, room(0x08D), 0x0010),
    // Bosses, in the order the game meets them
    bossWithContainer("armos_knights", "Armos Knights", R::EasternPalace, room(0x0C8)),
    bossWithContainer("lanmolas", "Lanmolas", R::DesertPalace, room(0x033)),
    bossWithContainer("moldorm", "Moldorm", R::TowerOfHera, room(0x007)),
    boss("agahnim", "Agahnim", R::CastleTower, room(0x020), F::TurnsTheWorlds),
    bossWithContainer("helmasaur_king", "Helmasaur King", R::PalaceOfDarkness, room(0x05A)),
    bossWithContainer("arrghus", "Arrghus", R::SwampPalace, room(0x006)),
    bossWithContainer("mothula", "Mothula", R::SkullWoods, room(0x029)),
    bossWithContainer("blind", "Blind", R::ThievesTown, room(0x0AC)),
    bossWithContainer("kholdstare", "Kholdstare", R::IcePalace, room(0x0DE)),
    bossWithContainer("vitreous", "Vitreous", R::MiseryMire, room(0x090)),
    bossWithContainer("trinexx", "Trinexx", R::TurtleRock, room(0x0A4)),
    boss("agahnim_2", "Agahnim 2", R::GanonsTower, room(0x00D)),
    boss("ganon", "Ganon", R::DarkWorld, room(0x000), F::NeverSetByTheGame),
};

} // namespace places

using places::kPlaces;

// Rows with the chest flag, whatever their kind: ordinary and big chests, heart pieces in chests
// and the Sanctuary's container. The static_assert on placesAreSound fails the build if the
// table's count differs.
inline constexpr std::size_t kChestCount = 160;
// Free heart pieces and those in chests together: 18 among the Light World rows and 6 among the
// Dark World rows.
inline constexpr std::size_t kHeartPieceCount = 24;
// The Sanctuary's row plus each boss built by bossWithContainer.
inline constexpr std::size_t kHeartContainerCount = 11;
// Every Boss row, Ganon's included, even though Places.cpp keeps his row out of its boss totals.
inline constexpr std::size_t kBossCount = 13;

namespace detail {

// "places." or "bosses." and then the name lower-cased, apostrophes dropped
// and each other run of characters outside a-z and 0-9 one underscore, none
// at either end: "Kakariko Well - Top" is kakariko_well_top.
constexpr bool keyFollowsName(std::string_view key, std::string_view name)
{
    // The position reached in key. Each matched character or emitted underscore advances it.
    std::size_t k = 0;
    // Set by any character that is neither a letter, a digit nor an apostrophe. A run of them
    // yields one underscore, because gap is a flag and not a count: " - " in "Kakariko Well - Top"
    // gives a single underscore.
    bool gap = false;
    for (char c : name) {
        // Only ASCII capitals are lowered. Any other byte outside a-z and 0-9, including one of a
        // multi-byte character, falls to the gap branch.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Skipped without setting gap, so "Link's" runs on as "links" with no underscore.
        if (c == '\'')
            continue;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // An underscore is owed only after a character has been matched, so a leading run adds
            // none. A trailing run is never followed by a character and adds none either.
            if (gap && k > 0) {
                // Each bound check keeps key[k] in range and turns a key that is too short into a
                // mismatch instead of a read past its end.
                if (k >= key.size() || key[k++] != '_')
                    return false;
            }
            gap = false;
            if (k >= key.size() || key[k++] != c)
                return false;
        } else {
            gap = true;
        }
    }
    // The whole key must be used. "links_house_" matches all of "Link's House" but leaves k at 11
    // against a size of 12, so it fails.
    return k == key.size();
}

// Walks every row once and fails on the first broken rule, then compares the four tallies with the
// constants above. Being constexpr, it runs inside the static_assert below, so a bad row stops the
// build.
constexpr bool placesAreSound()
{
    std::size_t chests = 0, pieces = 0, containers = 0, bosses = 0;
    for (const WorldPlace& place : kPlaces) {
        // The second test is true when both or neither of room and area are negative. It rejects a
        // row placed in two spots or in none.
        if (!keyFollowsName(place.key, place.name) || (place.room < 0) == (place.area < 0))
            return false;
        // Rooms 0x000 to 0x127 and 0x12D, areas 0x00 to 0x81.
        if (place.room > 0x13F || place.area > 0x81 || place.mask == 0 || (place.area >= 0 && place.mask > 0xFF))
            return false;
        // Each bool adds 0 or 1. A row can count in several tallies at once: the Sanctuary adds to
        // both chests and containers.
        chests += place.chest;
        pieces += place.kind == PlaceKind::HeartPiece;
        containers += place.givesContainer();
        bosses += place.isBoss();
    }
    // All four tallies must match exactly. An added or dropped row of any kind changes at least
    // one of them, or else adds to none.
    return chests == kChestCount && pieces == kHeartPieceCount && containers == kHeartContainerCount
        && bosses == kBossCount;
}

} // namespace detail

// Fails compilation when an edit to kPlaces breaks a key, a location or a count.
static_assert(detail::placesAreSound(), "each place's name follows the rule, its bit lies in a room or an area, and "
                                        "the places count as the game counts them");
// Pins the rule on known cases: an apostrophe dropped, a " - " run and the capitals of "DMs"
// lowered, and a trailing underscore rejected.
static_assert(detail::keyFollowsName("links_house", "Link's House")
              && detail::keyFollowsName("ganons_tower_dms_room_top_left", "Ganon's Tower - DMs Room - Top Left")
              && !detail::keyFollowsName("links_house_", "Link's House"));

} // namespace tovik
