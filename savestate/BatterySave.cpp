#include "BatterySave.h"

#include <algorithm>

namespace tovik::battery {

namespace {

std::uint16_t wordAt(FileView file, std::size_t offset)
{
    return static_cast<std::uint16_t>(file[offset] | file[offset + 1] << 8);
}

// The sum of the copy's 16-bit words, but for its checksum word.
std::uint16_t sumBeforeChecksum(FileView file, std::size_t copy)
{
    std::uint16_t sum = 0;
    for (std::size_t offset = 0; offset < kChecksumOffsetInSlot; offset += 2)
        sum = static_cast<std::uint16_t>(sum + wordAt(file, copy + offset));
    return sum;
}

void setChecksum(FileBytes& file, std::size_t copy)
{
    const auto checksum = static_cast<std::uint16_t>(kChecksumTotal - sumBeforeChecksum(file, copy));
    file[copy + kChecksumOffsetInSlot] = static_cast<std::uint8_t>(checksum & 0xFF);
    file[copy + kChecksumOffsetInSlot + 1] = static_cast<std::uint8_t>(checksum >> 8);
}

} // namespace

bool copyPasses(FileView file, std::size_t copy)
{
    const auto total = static_cast<std::uint16_t>(sumBeforeChecksum(file, copy) + wordAt(file, copy + kChecksumOffsetInSlot));
    return total == kChecksumTotal;
}

std::optional<std::size_t> copyTheGameUses(FileView file, int slot)
{
    if (copyPasses(file, slotOffset(slot)))
        return slotOffset(slot);
    if (copyPasses(file, mirrorOffset(slot)))
        return mirrorOffset(slot);
    return std::nullopt;
}

bool copyInUse(FileView file, std::size_t copy) { return wordAt(file, copy + kInUseOffsetInSlot) == kInUseMark; }

FieldBytes fieldBytesOf(FileView file, std::size_t copy)
{
    FieldBytes fieldBytes{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(copy + kFieldOffsetInSlot), fieldBytes.size(),
                fieldBytes.begin());
    return fieldBytes;
}

FileBytes withFieldBytes(FileView original, int slot, const FieldBytes& fieldBytes)
{
    FileBytes file{};
    std::copy(original.begin(), original.end(), file.begin());
    const std::size_t copies[] = {slotOffset(slot), mirrorOffset(slot)};
    const std::optional<std::size_t> good = copyTheGameUses(file, slot);
    for (std::size_t copy : copies) {
        if (good && copy != *good && !copyPasses(file, copy)) {
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(*good), kSlotSize,
                        file.begin() + static_cast<std::ptrdiff_t>(copy));
        }
        std::copy(fieldBytes.begin(), fieldBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(copy + kFieldOffsetInSlot));
        setChecksum(file, copy);
    }
    return file;
}

} // namespace tovik::battery
