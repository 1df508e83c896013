// What the places of a game (their rows of the whole game's table,
// PlaceTable.h) add up to: the totals a player counts, each region's count,
// and the hearts that the game's own count gives them.
#pragma once

#include "GameValues.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tovik {

struct PlaceCount {
    int taken = 0;
    int of = 0;

    bool operator==(const PlaceCount&) const = default;
};

// The flags that a player can take count; Ganon's, which the game never sets,
// does not.
struct PlaceTotals {
    PlaceCount heartPieces;     // of 24
    PlaceCount heartContainers; // of 11: the bosses' and the Sanctuary's
    PlaceCount chests;          // of 160, big ones and those of heart pieces too
    PlaceCount bosses;          // of 12

    bool operator==(const PlaceTotals&) const = default;
};

PlaceTotals placeTotals(const WholeGame& game);
// The places and bosses of a region that count: "Eastern Palace: 5 of 6".
PlaceCount regionCount(const WholeGame& game, Region region);

// The rows of the whole game's table that are places, in its order.
std::span<const std::size_t> placeRows();
// The place rows of a region, in the table's order: its places by name, then its bosses.
std::vector<std::size_t> placeRowsOf(Region region);

// The hearts as the game counts them: 3 + heart containers taken + one for
// every four heart pieces taken, at most 20, in eighths; the pieces left
// over in the heart-piece counter.
struct Hearts {
    int containers = 0; // in eighths, as the row of the heart containers holds them
    int pieces = 0;

    bool operator==(const Hearts&) const = default;
};
Hearts heartsOfPlaces(const WholeGame& game);

// Whether the heart containers and the heart-piece counter are what the
// places taken make them.
bool heartsAgree(const WholeGame& game);

// `game` with the heart containers and the heart-piece counter that the
// places taken make, and its life lowered to the containers when above them.
WholeGame withHeartsOfPlaces(WholeGame game);

} // namespace tovik
