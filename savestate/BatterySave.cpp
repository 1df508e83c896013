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

std::uint16_t sumOfCopy(FileView file, std::size_t copy)
{
    return static_cast<std::uint16_t>(sumBeforeChecksum(file, copy) + wordAt(file, copy + kChecksumOffsetInSlot));
}

// The in-use word straddles two of the summed words: its low byte is the high
// byte of one, its high byte the low byte of the next.
std::uint16_t sumWithInUseCleared(FileView file, std::size_t copy)
{
    const std::size_t low = copy + kInUseOffsetInSlot;
    const auto removed = static_cast<std::uint16_t>((file[low] << 8) + file[low + 1]);
    return static_cast<std::uint16_t>(sumOfCopy(file, copy) - removed);
}

bool inUseMarked(FileView file, std::size_t copy) { return wordAt(file, copy + kInUseOffsetInSlot) == kInUseMark; }

// Whether the slot passes once the game has cleared an in-use word that is
// not the mark.
bool slotPassesAtPowerOn(FileView file, int slot)
{
    const std::size_t copy = slotOffset(slot);
    const std::uint16_t sum = inUseMarked(file, copy) ? sumOfCopy(file, copy) : sumWithInUseCleared(file, copy);
    return sum == kChecksumTotal;
}

void setChecksum(FileBytes& file, std::size_t copy)
{
    const auto checksum = static_cast<std::uint16_t>(kChecksumTotal - sumBeforeChecksum(file, copy));
    file[copy + kChecksumOffsetInSlot] = static_cast<std::uint8_t>(checksum & 0xFF);
    file[copy + kChecksumOffsetInSlot + 1] = static_cast<std::uint8_t>(checksum >> 8);
}

} // namespace

bool copyPasses(FileView file, std::size_t copy) { return sumOfCopy(file, copy) == kChecksumTotal; }

std::optional<std::size_t> copyTheGameUses(FileView file, int slot)
{
    if (slotPassesAtPowerOn(file, slot))
        return slotOffset(slot);
    if (copyPasses(file, mirrorOffset(slot)))
        return mirrorOffset(slot);
    return std::nullopt;
}

// A slot that passes only with its word cleared is used, and shows as empty.
bool slotInUse(FileView file, int slot)
{
    const std::optional<std::size_t> copy = copyTheGameUses(file, slot);
    return copy && inUseMarked(file, *copy);
}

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
    const std::size_t used = copyTheGameUses(original, slot).value_or(slotOffset(slot));
    const auto at = [&](std::size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(offset); };
    std::copy(fieldBytes.begin(), fieldBytes.end(), at(used + kFieldOffsetInSlot));
    setChecksum(file, used);
    for (std::size_t copy : {slotOffset(slot), mirrorOffset(slot)}) {
        if (copy != used)
            std::copy_n(at(used), kSlotSize, at(copy));
    }
    return file;
}

} // namespace tovik::battery
