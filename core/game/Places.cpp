/*
 * Maps each place to its row in the whole game's table and reads those rows of a WholeGame. It
 * counts taken places by kind or by region, and derives the heart fields from the heart pieces and
 * containers taken. kPlaceRows is built once at compile time, and every function here walks it. A
 * place counts as taken when its row's number is nonzero.
 */
#include "Places.h"

#include <algorithm>

namespace tovik {

namespace {

// Built at compile time. Entry i is the index, in kGameValueRows, of the i-th row whose group is
// Places, in table order.
constexpr std::array<std::size_t, kPlaces.size()> kPlaceRows = [] {
    std::array<std::size_t, kPlaces.size()> rows{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        if (kGameValueRows[i].group == ValueGroup::Places)
            rows[n++] = i; // one row a place: more would not fit
    }
    return rows;
}();

// Looked up by name at compile time: the heart fields that the place flags are reconciled with.
constexpr std::size_t kContainersRow = gameValueRowNamed({}, "heart_containers");
constexpr std::size_t kPiecesRow = gameValueRowNamed({}, "heart_pieces");
constexpr std::size_t kLifeRow = gameValueRowNamed({}, "life");

// Leaves Ganon's row out of the boss and region counts, though the row stays among the place rows.
bool counts(const WorldPlace& place) { return place.fixed != Fixed::NeverSetByTheGame; }

void add(PlaceCount& count, bool taken)
{
    ++count.of;
    count.taken += taken ? 1 : 0;
}

} // namespace

std::span<const std::size_t> placeRows() { return kPlaceRows; }

std::vector<std::size_t> placeRowsOf(Region region)
{
    std::vector<std::size_t> rows;
    for (const std::size_t row : kPlaceRows) {
        if (kGameValueRows[row].place->region == region)
            rows.push_back(row);
    }
    return rows;
}

PlaceTotals placeTotals(const WholeGame& game)
{
    PlaceTotals totals;
    for (const std::size_t row : kPlaceRows) {
        const WorldPlace& place = *kGameValueRows[row].place;
        const bool taken = game[row].number != 0;
        if (place.kind == PlaceKind::HeartPiece)
            add(totals.heartPieces, taken);
        if (place.givesContainer())
            add(totals.heartContainers, taken);
        if (place.chest)
            add(totals.chests, taken);
        if (place.isBoss() && counts(place))
            add(totals.bosses, taken);
    }
    return totals;
}

PlaceCount regionCount(const WholeGame& game, Region region)
{
    PlaceCount count;
    for (const std::size_t row : kPlaceRows) {
        const WorldPlace& place = *kGameValueRows[row].place;
        if (place.region == region && counts(place))
            add(count, game[row].number != 0);
    }
    return count;
}

Hearts heartsOfPlaces(const WholeGame& game)
{
    const PlaceTotals totals = placeTotals(game);
    const GameValueRow& containers = kGameValueRows[kContainersRow];
    // For example, 5 containers and 9 pieces taken give 3 + 5 + 9 / 4 = 10 hearts. That is 80
    // after the multiplication by 8 below, capped at the containers row's maximum, with 9 % 4 = 1
    // piece left over.
    const int hearts = 3 + totals.heartContainers.taken + totals.heartPieces.taken / 4;
    return {std::min(hearts * 8, containers.maximum), totals.heartPieces.taken % 4};
}

bool heartsAgree(const WholeGame& game)
{
    const Hearts hearts = heartsOfPlaces(game);
    return game[kContainersRow].number == hearts.containers && game[kPiecesRow].number == hearts.pieces;
}

WholeGame withHeartsOfPlaces(WholeGame game)
{
    const Hearts hearts = heartsOfPlaces(game);
    game[kContainersRow].number = hearts.containers;
    game[kPiecesRow].number = hearts.pieces;
    // Life is only lowered, to the new container total, and is never raised.
    game[kLifeRow].number = std::min(game[kLifeRow].number, hearts.containers);
    return game;
}

} // namespace tovik
