// Text that the user gave, shown in the commands' output as the window shows
// it: always UTF-8, each byte that is not part of a UTF-8 character as
// U+FFFD.
#include "RowName.h"
#include "Wording.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD, the replacement character, encoded in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct Text {
    std::string what;
    std::string given;
    std::string shown;
};
void PrintTo(const Text& row, std::ostream* out) { *out << row.what; }

class InUtf8 : public testing::TestWithParam<Text> {};

TEST_P(InUtf8, ShowsWhatIsNotUtf8AsReplacementCharacters)
{
    EXPECT_EQ(tovik::cli::inUtf8(GetParam().given), GetParam().shown);
    // quoted wraps the text in double quotes and leaves the quotes inside it as they are, as the
    // "ASCII, spaces and quotes" row shows.
    EXPECT_EQ(tovik::cli::quoted(GetParam().given), "\"" + GetParam().shown + "\"");
}

const std::string r = kReplacement;

// A bad sequence gives one replacement for each of its bytes. For example, "a\xE2\x82" is cut
// short after two bytes and shows as "a" followed by two replacements. Overlong forms, surrogates
// and anything above U+10FFFF are treated the same way.
INSTANTIATE_TEST_SUITE_P(Texts, InUtf8, testing::Values(
    Text{"empty", "", ""},
    Text{"ASCII, spaces and quotes", "saves/Link \"1\".zst", "saves/Link \"1\".zst"},
    Text{"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xA1", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xA1"},
    Text{"Latin-1", "caf\xE9.zst", "caf" + r + ".zst"},
    Text{"a lone continuation byte", "a\x80z", "a" + r + "z"},
    Text{"cut short at the end", "a\xE2\x82", "a" + r + r},
    Text{"cut short before ASCII", "\xF0\x9F" "a", r + r + "a"},
    Text{"an overlong slash", "\xC0\xAF", r + r},
    Text{"an overlong three bytes", "\xE0\x80\xAF", r + r + r},
    Text{"a surrogate", "\xED\xA0\x80", r + r + r},
    Text{"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
    Text{"the last character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    Text{"bytes never in UTF-8", "\xFE\xFF", r + r}
), rowName<Text>);

} // namespace
