// Text that the user gave, shown in the commands' output as the window shows
// it: always UTF-8, each byte that is not part of a UTF-8 character as
// U+FFFD, each control character escaped as C writes it.
#include "RowName.h"
#include "wording/Wording.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct Text {
    std::string what;
    std::string given;
    std::string shown;
};
void PrintTo(const Text& row, std::ostream* out) { *out << row.what; }

class Printable : public testing::TestWithParam<Text> {};

TEST_P(Printable, ShowsWhatIsNotUtf8AsReplacementCharactersAndControlsEscaped)
{
    EXPECT_EQ(tovik::wording::printable(GetParam().given), GetParam().shown);
    EXPECT_EQ(tovik::wording::quoted(GetParam().given), "\"" + GetParam().shown + "\"");
}

const std::string r = kReplacement;

INSTANTIATE_TEST_SUITE_P(Texts, Printable, testing::Values(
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
    Text{"bytes never in UTF-8", "\xFE\xFF", r + r},
    // A name that would end a line or send the terminal a command.
    Text{"a newline", "link\n.zst", "link\\n.zst"},
    Text{"an escape sequence and a bell", "\x1b]0;owned\a\x1b[2J.srm", "\\x1b]0;owned\\a\\x1b[2J.srm"},
    Text{"C's named escapes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
    Text{"the other C0 controls, DEL", std::string("\x00\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
    Text{"C1 controls, CSI among them", "a\xC2\x80\xC2\x9B" "2J\xC2\x9F", "a\\u0080\\u009b2J\\u009f"},
    Text{"the first characters past them", " ~\xC2\xA0", " ~\xC2\xA0"},
    Text{"a lone C1 byte, not UTF-8", "\x9B" "2J", r + "2J"},
    Text{"backslashes as they are", "C:\\saves\\n.srm", "C:\\saves\\n.srm"}
), rowName<Text>);

// A damaged file whose kind is not known is a file, never "a  that".
TEST(Damaged, WithoutAKindIsAFile)
{
    const tovik::Outcome outcome = tovik::damaged(tovik::Damage::TooLarge, "big.bsz");
    EXPECT_EQ(tovik::wording::describeProblem(tovik::wording::Step::Restore, outcome),
              "\"big.bsz\" is a file that Tovik cannot read: it is larger than any savestate of this console.");
}

} // namespace
