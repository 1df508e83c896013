// Turning a field's text into the number a save writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// The number at the start of `text`. Blanks, tabs and line feeds anywhere are
// ignored; then an optional sign, digits, an optional decimal point (always a
// full stop) with fraction digits, and an optional exponent (E or D, either
// case, an optional sign and digits). "&H" or "&O" (either case) starts an
// unsigned hexadecimal or octal number instead. Reading stops at the first
// character that cannot continue the number; text that does not begin with a
// number reads as 0. Returns nullopt when the number is too large to be read.
std::optional<double> ReadNumber(std::string_view text);

// Whether the whole of `text` is one number in a form that ReadNumber reads:
// an optional sign, digits with an optional point and fraction, and an
// optional exponent with its digits; or "&H"/"&O" and at least one digit.
// No blank may stand anywhere, nor anything after the number. A script's
// value is taken only when this holds, so that a typo is never a silent 0.
bool isWholeNumber(std::string_view text);

// Rounds to the nearest integer, a half going to the even neighbour.
double RoundHalfToEven(double number);

// Holds a field's text between 0 and `maximum`: a number above the maximum
// becomes the maximum's decimal form, then a number below 0 becomes "0".
// Text inside the range, or too large to be read, is left as it is.
void LimitValue(std::string& text, std::int32_t maximum);

} // namespace tovik
