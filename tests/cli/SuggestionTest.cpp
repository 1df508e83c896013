// The nearest known word to an unknown one: how far apart two words are,
// and when the nearest is near enough to suggest.
#include "Suggestion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovik::cli::editDistance;
using tovik::cli::nearestWord;

TEST(EditDistance, CountsSingleCharacterEdits)
{
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},
        {"", "bow", 3},
        {"bow", "bow", 0},
        {"BOW", "bow", 0},         // case does not count
        {"rupes", "rupees", 1},    // one left out
        {"rupeees", "rupees", 1},  // one too many
        {"sward", "sword", 1},     // one changed
        {"arorws", "arrows", 1},   // two neighbours swapped
        {"net", "ten", 2},
        {"moonpearls", "moon_pearl", 2},
        {"hearts", "arrows", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(editDistance(c.a, c.b), c.distance);
        EXPECT_EQ(editDistance(c.b, c.a), c.distance);
    }
}

TEST(NearestWord, OnlyWhenNearEnough)
{
    const std::vector<std::string_view> words{"bow", "bomb", "bombs", "boots", "bottle", "bottle1", "rupees"};
    struct Case {
        const char* word;
        std::optional<std::string_view> nearest;
    };
    const Case cases[] = {
        {"rupes", "rupees"},
        {"boot", "boots"},
        {"bombz", "bombs"},     // bomb and bombs are both one edit away: the one of its length wins
        {"bottle5", "bottle1"}, // a bottle mistyped, not the bottle box lengthened
        {"bottl", "bottle"},    // bottle and bottle1 one edit away: the nearer length
        {"bomz", "bomb"},       // one edit from bomb, two from bow
        {"bo", "bow"},          // one edit is always allowed
        {"b", std::nullopt},
        {"money", std::nullopt},
        {"rpes", std::nullopt}, // two edits in four letters
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(nearestWord(c.word, words), c.nearest);
    }
}

} // namespace
