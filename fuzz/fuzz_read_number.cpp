// Reading numbers from arbitrary text, and holding them in range.
#include "game/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fuzz bytes are taken as text as they stand, zero bytes and non-UTF-8 bytes included.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> number = ReadNumber(text);
    if (number && !std::isfinite(*number))
        std::abort();
    // Blanks, tabs and line feeds mean nothing, wherever they are.
    if (ReadNumber(" \t" + text + "\n") != number)
        std::abort();
    if (number && std::isfinite(RoundHalfToEven(*number)) == false)
        std::abort();

    // LimitValue is tried at two maximums, and each must keep the text readable exactly when it
    // was, and bring the number into [0, maximum].
    for (std::int32_t maximum : {2, 128}) {
        std::string held = text;
        LimitValue(held, maximum);
        const std::optional<double> after = ReadNumber(held);
        if (number.has_value() != after.has_value())
            std::abort();
        if (after && (*after < 0 || *after > maximum))
            std::abort();
        // A number already in range keeps its text unchanged: "2" at maximum 2 stays "2", while
        // "3" must become something that reads within [0, 2].
        if (number && *number >= 0 && *number <= maximum && held != text)
            std::abort();
    }
    return 0;
}
