#include "Suggestion.h"

#include <algorithm>
#include <tuple>

namespace tovik::cli {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table of distances between prefixes suffice: a swap
    // looks two rows back.
    std::vector<std::size_t> beforeLast(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                row[j] = std::min(row[j], beforeLast[j - 2] + 1);
        }
        std::swap(beforeLast, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

std::optional<std::string_view> nearestWord(std::string_view word, const std::vector<std::string_view>& words)
{
    // How far a candidate is: its edits, then how far its length is, then
    // for one of the same length how far its changed characters are (the 5
    // of bottle5 is next to the 4 of bottle4, on the keyboard and in order).
    const auto farness = [&](std::string_view candidate) {
        const std::size_t lengths =
            candidate.size() > word.size() ? candidate.size() - word.size() : word.size() - candidate.size();
        std::size_t characters = 0;
        for (std::size_t i = 0; lengths == 0 && i < word.size(); ++i) {
            const int gap = lower(word[i]) - lower(candidate[i]);
            characters += static_cast<std::size_t>(gap < 0 ? -gap : gap);
        }
        return std::tuple{editDistance(word, candidate), lengths, characters};
    };
    std::optional<std::string_view> nearest;
    std::tuple<std::size_t, std::size_t, std::size_t> nearestFarness{std::max<std::size_t>(1, word.size() / 3) + 1, 0, 0};
    for (const std::string_view candidate : words) {
        const auto candidateFarness = farness(candidate);
        if (std::get<0>(candidateFarness) < std::get<0>(nearestFarness)
            || (nearest && candidateFarness < nearestFarness)) {
            nearest = candidate;
            nearestFarness = candidateFarness;
        }
    }
    return nearest;
}

} // namespace tovik::cli
