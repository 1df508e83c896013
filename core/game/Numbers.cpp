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
        if (value > (kMax - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(radix))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    }
    return static_cast<double>(value);
}

// The sign and digits at the start of a decimal number, in the plain form
// that from_chars takes (no '+'), and how large they are.
struct Mantissa {
    std::string text;
    std::size_t end = 0;          // where it stops in the text it was read from
    int integerDigits = 0;        // significant digits before the point
    int leadingFractionZeros = 0; // zeros after the point before the first significant digit
    bool anySignificant = false;
};

Mantissa readMantissa(std::string_view text)
{
    Mantissa mantissa;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            mantissa.text += '-';
        ++i;
    }
    for (; i < text.size() && isDigit(text[i]); ++i) {
        mantissa.text += text[i];
        if (text[i] != '0' || mantissa.anySignificant) {
            mantissa.anySignificant = true;
            ++mantissa.integerDigits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        mantissa.text += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            mantissa.text += text[i];
                if (text[i] != '0')
                mantissa.anySignificant = true;
            else if (!mantissa.anySignificant)
                ++mantissa.leadingFractionZeros;
        }
    }
    mantissa.end = i;
    return mantissa;
}

// The exponent at the start of `text` (E or D, either case, an optional sign
// and digits), held far beyond any double's reach; 0 when no digits follow
// the letter and its sign.
long readExponent(std::string_view text)
{
    if (text.empty() || (text[0] != 'e' && text[0] != 'E' && text[0] != 'd' && text[0] != 'D'))
        return 0;
    std::size_t i = 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    constexpr long kSaturated = 1'000'000;
    long exponent = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        exponent = std::min(kSaturated, exponent * 10 + (text[i] - '0'));
    return negative ? -exponent : exponent;
}

// How many characters a whole exponent at the start of `text` takes: E or
// D, either case, an optional sign and at least one digit; 0 when there is
// none.
std::size_t exponentLength(std::string_view text)
{
    if (text.empty() || (text[0] != 'e' && text[0] != 'E' && text[0] != 'd' && text[0] != 'D'))
        return 0;
    std::size_t i = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > digits ? i : 0;
}

std::optional<double> readDecimalNumber(std::string_view text)
{
    Mantissa mantissa = readMantissa(text);
    if (!mantissa.anySignificant)
        return 0.0; // no digits, or all zeros whatever the exponent
    const long exponent = readExponent(text.substr(mantissa.end));
    std::string& number = mantissa.text;
    if (exponent != 0)
        number += "e" + std::to_string(exponent);

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Either too small to tell from 0, or too large to read.
        const long magnitude =
            (mantissa.integerDigits > 0 ? mantissa.integerDigits : -mantissa.leadingFractionZeros) + exponent;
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

bool isWholeNumber(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '&') {
        const int radix = text[1] == 'h' || text[1] == 'H' ? 16 : text[1] == 'o' || text[1] == 'O' ? 8 : 0;
        const std::string_view digits = text.substr(2);
        return radix != 0 && !digits.empty()
            && std::all_of(digits.begin(), digits.end(), [radix](char c) { return digitValue(c, radix) >= 0; });
    }
    const Mantissa mantissa = readMantissa(text);
    if (std::none_of(mantissa.text.begin(), mantissa.text.end(), isDigit))
        return false;
    return mantissa.end + exponentLength(text.substr(mantissa.end)) == text.size();
}

double RoundHalfToEven(double number)
{
    const double below = std::floor(number);
    const double fraction = number - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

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
    if (held < 0)
        text = std::to_string(0);
}

} // namespace tovik
