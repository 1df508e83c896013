// A stretch of bytes, of an image or of a file: [first, first + size).
#pragma once

#include <cstddef>

namespace tovik {

struct Stretch {
    std::size_t first = 0;
    std::size_t size = 0;
};

} // namespace tovik
