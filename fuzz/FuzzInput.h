// What the fuzz targets share: reading the fuzzer's input, and stopping at
// the first broken promise so that libFuzzer keeps the input.
#pragma once

#include "FakeFileIo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tovik::fuzz {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The file calls of a save, but for the sync: the disk is not under test.
inline test::FakeFileIo withoutSync()
{
    test::FakeFileIo io;
    io.skipSync = true;
    return io;
}

// Takes bytes off the front of the fuzzer's input; 0 once it is used up.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }

    // Up to 7 bytes, as a text.
    std::string text()
    {
        const std::size_t length = std::min<std::size_t>(byte() % 8, size);
        std::string result(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return result;
    }
};

} // namespace tovik::fuzz
