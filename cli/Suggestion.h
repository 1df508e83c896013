// The nearest known word to one that is not known, for "did you mean ...?".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tovik::cli {

// How many single-character edits (an insertion, a deletion, a change, or
// two neighbours swapped) turn `a` into `b`, whatever the case of their
// ASCII letters.
std::size_t editDistance(std::string_view a, std::string_view b);

// The word of `words` nearest to `word`, when it is near enough to be what
// was meant: at most one edit in three of its letters (at least one edit
// allowed). In a tie, the word whose length is nearer to `word`'s wins,
// then the one whose changed characters are nearer to those typed (bottle5
// is bottle4 mistyped, rather than bottle lengthened or bottle1), then the
// first of `words`; nothing when none is near.
std::optional<std::string_view> nearestWord(std::string_view word, const std::vector<std::string_view>& words);

} // namespace tovik::cli
