// Numbers stored low byte first, as the console and every emulator here keep
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovik {

inline std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return littleEndian16(bytes, at) | static_cast<std::uint32_t>(littleEndian16(bytes, at + 2)) << 16;
}

inline std::uint64_t littleEndian64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return littleEndian32(bytes, at) | static_cast<std::uint64_t>(littleEndian32(bytes, at + 4)) << 32;
}

// Appends the `size` low bytes of `value`.
inline void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace tovik
