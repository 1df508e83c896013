/*
 * Reads numbers from text the user types. Blanks anywhere are dropped, an &h or &o prefix reads
 * hex or octal digits, and anything else is read as a decimal with an optional sign, point and
 * exponent, ignoring what follows the number. Text that starts with no digit reads as 0, and a
 * number too large to read gives nothing. RoundHalfToEven and LimitValue work on such values.
 */
#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tovik {

namespace {

bool isIgnoredBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int radix)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A digit at or above the radix, like '8' in octal, ends the number.
    return value < radix ? value : -1;
}

// Digits in `radix` at the start of `text`, read as an unsigned number.
std::optional<double> readRadixNumber(std::string_view text, int radix)
{
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        const int digit = digitValue(c, radix);
        if (digit < 0)
            break;
        // Refuses a value that would pass 2^64 - 1 before multiplying, since unsigned arithmetic
        // would wrap, as 17 hex digits of F would.
        if (value > (kMax - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(radix))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    }
    return static_cast<double>(value);
}

std::optional<double> readDecimalNumber(std::string_view text)
{
    // Copy the part that forms a number into the plain form from_chars takes:
    // no '+', 'e' for the exponent.
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    int integerDigits = 0;       // significant digits before the point
    int leadingFractionZeros = 0; // zeros after the point before the first significant digit
    bool anySignificant = false;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        number += text[i];
        anyDigit = true;
        // Leading zeros are not significant: "007.5" counts one integer digit.
        if (text[i] != '0' || anySignificant) {
            anySignificant = true;
            ++integerDigits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        number += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            number += text[i];
            anyDigit = true;
            if (text[i] != '0')
                anySignificant = true;
            else if (!anySignificant)
                ++leadingFractionZeros;
        }
    }
    // A sign or point with no digit, or text that is no number at all, reads as 0.
    if (!anyDigit)
        return 0.0;
    if (!anySignificant)
        return 0.0; // all zeros, whatever the exponent

    // The exponent counts only when digits follow the letter and its sign.
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            // Clamping keeps `exponent * 10` from overflowing a long on a long run of digits.
            constexpr long kSaturated = 1'000'000; // far beyond any double's reach
            for (; j < text.size() && isDigit(text[j]); ++j)
                exponent = std::min(kSaturated, exponent * 10 + (text[j] - '0'));
            if (negative)
                exponent = -exponent;
            // An exponent letter with no digits after it is left out, so "3e" reads as 3.
            number += 'e';
            number += std::to_string(exponent);
        }
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Either too small to tell from 0, or too large to read.
        const long magnitude = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
        if (magnitude < 0)
            return 0.0;
        return std::nullopt;
    }
    if (error != std::errc{} || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ReadNumber(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (!isIgnoredBlank(c))
            compact += c;
    }
    const std::string_view number{compact};
    if (number.size() >= 2 && number[0] == '&') {
        if (number[1] == 'h' || number[1] == 'H')
            return readRadixNumber(number.substr(2), 16);
        if (number[1] == 'o' || number[1] == 'O')
            return readRadixNumber(number.substr(2), 8);
    }
    return readDecimalNumber(number);
}

double RoundHalfToEven(double number)
{
    const double below = std::floor(number);
    const double fraction = number - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives
    // -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// Holds a typed number within 0..maximum by rewriting the text. Text that reads as no number, or
// that is already in range, is left as typed, so "5.5" within range stays "5.5".
void LimitValue(std::string& text, std::int32_t maximum)
{
    const std::optional<double> number = ReadNumber(text);
    if (!number)
        return;
    double held = *number;
    if (held > maximum) {
        text = std::to_string(maximum);
        held = maximum;
    }
    // Negative text such as "-3" becomes "0".
    if (held < 0)
        text = std::to_string(0);
}

} // namespace tovik
