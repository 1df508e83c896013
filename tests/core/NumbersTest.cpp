// Reading a field's text as a number, rounding it and holding it in range.
#include "game/Numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovik {
namespace {

struct ReadCase {
    const char* text;
    std::optional<double> expected; // nullopt: too large to read
};

TEST(ReadNumber, TakesTheNumberAtTheStartOfTheText)
{
    const ReadCase cases[] = {
        {"0", 0},
        {"255", 255},
        {"12abc", 12},              // stops at the first character that cannot continue
        {" 7", 7},
        {"1 2", 12},                // blanks anywhere are ignored
        {"\t1\n2 3", 123},          // and so are tabs and line feeds
        {"1\r2", 1},                // but not carriage returns
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"+5", 5},
        {"-99", -99},
        {"- 9 9", -99},
        {"--5", 0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1.2.3", 1.2},
        {"1,5", 1},                 // the decimal point is always a full stop
        {"1e3", 1000},
        {"1E+2", 100},
        {"25e-1", 2.5},
        {"1d2", 100},               // D is an exponent letter too
        {"1D-1", 0.1},
        {"1e", 1},                  // an exponent needs digits
        {"1e+", 1},
        {"1ex", 1},
        {"3.5e1x", 35},
        {"&H1F", 31},
        {"&hff", 255},
        {"&HFFFF", 65535},          // read unsigned
        {"&H 1 0", 16},
        {"&O17", 15},
        {"&o777", 511},
        {"&O8", 0},
        {"&HG", 0},
        {"&", 0},
        {"&X1", 0},
        {"-&H10", 0},
        {"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0},
        {"&H10000000000000000", std::nullopt},
        {"&O2000000000000000000000", std::nullopt},
        {"1e308", 1e308},
        {"1e309", std::nullopt},
        {"-1e400", std::nullopt},
        {"9e99999999999999999999", std::nullopt},
        {"1e-400", 0},
        {"0e99999", 0},
        {"0.000e400", 0},
        {"0.001e-99999999", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        EXPECT_EQ(ReadNumber(c.text), c.expected);
    }
}

TEST(ReadNumber, ReadsAVeryLongRunOfDigits)
{
    EXPECT_EQ(ReadNumber(std::string(400, '9')), std::nullopt);
    EXPECT_EQ(ReadNumber("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(ReadNumber(std::string(400, '0') + "42"), 42.0);
}

// A script's value is a number only when nothing else stands in it: every
// form that ReadNumber reads, but no blank, no tail and no empty part.
TEST(IsWholeNumber, TakesOnlyAWholeNumberInTheWindowsForms)
{
    const std::pair<const char*, bool> cases[] = {
        {"0", true},
        {"255", true},
        {"+5", true},
        {"-99", true},
        {"2.5", true},
        {".5", true},
        {"5.", true},
        {"-.25", true},
        {"1e3", true},
        {"1E+2", true},
        {"25e-1", true},
        {"1d2", true},          // D is an exponent letter too
        {"1e999", true},        // a number, too large for any field: the range refuses it
        {"&H1F", true},
        {"&hff", true},
        {"&O17", true},
        {"&o0", true},
        {"", false},
        {"abc", false},
        {"12abc", false},       // the window reads 12; a script means something else
        {"0x10", false},        // C's hexadecimal is not the window's
        {"5 bombs", false},
        {" 7", false},
        {"7 ", false},
        {"1 2", false},         // the window ignores blanks; a script's value has none
        {"-", false},
        {".", false},
        {"+", false},
        {"--5", false},
        {"1.2.3", false},
        {"1,5", false},
        {"1e", false},          // an exponent needs digits
        {"1e+", false},
        {"e5", false},
        {"&H", false},
        {"&O8", false},
        {"&HG", false},
        {"&X1", false},
        {"-&H10", false},
        {"&H1F ", false},
        {"1\r", false},
    };
    for (const auto& [text, whole] : cases) {
        SCOPED_TRACE(std::string("text: \"") + text + "\"");
        EXPECT_EQ(isWholeNumber(text), whole);
    }
}

TEST(RoundHalfToEven, SendsHalvesToTheEvenNeighbour)
{
    const std::pair<double, double> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7}, {32767.5, 32768}, {-32768.5, -32768},
    };
    for (const auto& [number, rounded] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(RoundHalfToEven(number), rounded);
    }
}

TEST(LimitValue, HoldsTheTextBetweenZeroAndTheMaximum)
{
    struct Case {
        const char* text;
        int maximum;
        const char* held;
    };
    const Case cases[] = {
        {"9", 2, "2"},
        {"200", 128, "128"},
        {"129", 128, "128"},
        {"-1", 2, "0"},
        {"-0.4", 2, "0"},
        {"3.5", 3, "3"},
        {"2.5", 4, "2.5"},      // inside the range: the text stays as typed
        {"1 x", 2, "1 x"},
        {"", 2, ""},            // reads as 0, which is inside
        {"abc", 2, "abc"},
        {"&HFF", 128, "128"},
        {"1e2", 4, "4"},
        {"1e999", 4, "1e999"},  // too large to read: left for the save to refuse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        std::string text = c.text;
        LimitValue(text, c.maximum);
        EXPECT_EQ(text, c.held);
    }
}

} // namespace
} // namespace tovik
