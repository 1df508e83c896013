/*
 * Recognises bsnes-mercury states and places their work memory. The mark and a hash field without
 * zero bytes tell the format, and the 32-bit version at byte 4 must be the known one. Work memory
 * then lies at a fixed offset, provided the state is long enough to hold all of it.
 */
#include "BsnesMercuryState.h"

#include <algorithm>
#include <string>

namespace tovik::bsnesMercury {

namespace {

// bsnes v115 writes "BST1" too, then a short version padded with zeros
// where bsnes-mercury has the 64 hex digits of the ROM's hash.
bool startsWithMark(std::span<const std::uint8_t> bytes)
{
    if (!startsWithText(bytes, "BST1"))
        return false;
    // A head shorter than 24 bytes is judged on the hash bytes it has, and both clamps keep the
    // subspan and the end iterator inside it.
    const auto hash = bytes.subspan(std::min<std::size_t>(8, bytes.size()));
    return std::none_of(hash.begin(), hash.begin() + std::min<std::ptrdiff_t>(16, std::ssize(hash)),
                        [](std::uint8_t byte) { return byte == 0; });
}

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize)
        return std::nullopt;
    const StatePiece header = state.bytes(0, kHeaderSize);
    if (!startsWithMark(header))
        return std::nullopt;
    if (littleEndian32(header, 4) != kVersion) {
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

std::optional<StateOrigin> origin(const StateBytes& state)
{
    if (state.size() < 8)
        return std::nullopt;
    const std::uint32_t version = state.littleEndian32(4);
    // The known version yields no origin, since a state of that version is read; any other version
    // is reported by its number.
    if (version == kVersion)
        return std::nullopt;
    return StateOrigin{"bsnes-mercury", std::to_string(version)};
}

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsWithMark, findWorkMemory, origin};
    return format;
}

} // namespace tovik::bsnesMercury
