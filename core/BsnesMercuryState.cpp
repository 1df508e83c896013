/*
 * Recognises this emulator's state by its mark and locates its work memory, both handed out
 * through the single StateFormat that format() builds.
 */
#include "BsnesMercuryState.h"

namespace tovik::bsnesMercury {

namespace {

bool startsWithMark(std::span<const std::uint8_t> bytes) { return startsWithText(bytes, "BST1"); }

std::optional<std::size_t> findWorkMemory(std::span<const std::uint8_t> state, Damage& damage)
{
    // Damage starts as LengthPastEnd, so a state that is too short or unmarked reports that; each
    // later exit sets its own.
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize || !startsWithMark(state))
        return std::nullopt;
    if (littleEndian32(state, 4) != kVersion) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    if (state.size() < kWorkMemoryOffset + kWorkMemorySize) {
        damage = Damage::NoWorkMemory;
        return std::nullopt;
    }
    damage = Damage::None;
    return kWorkMemoryOffset;
}

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsWithMark, findWorkMemory};
    return format;
}

} // namespace tovik::bsnesMercury
