// Emulators' savestates. Each is a state in the emulator's own layout, whose
// headers say where the console's work memory ($7E0000, 128 KiB) lies, held
// in a container: as it stands, in gzip, or in a format of the emulator's own.
// A kind is a name, a container and a state format; the rows of fileKinds()
// put them together.
#pragma once

#include "FileKind.h"
#include "LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovik {

inline constexpr std::size_t kWorkMemorySize = 0x20000;
// No state of this console comes near this; a file, or a stream that decodes
// to more, is refused rather than allocated.
inline constexpr std::size_t kLargestState = 16 * 1024 * 1024;

// An emulator's state, once decoded.
struct StateFormat {
    // Whether bytes start as a state of this format: its mark.
    bool (*starts)(std::span<const std::uint8_t> bytes);
    // Where work memory starts in a whole state, or nothing, with `damage`
    // set to what is wrong. It walks the state's headers by their lengths.
    std::optional<std::size_t> (*findWorkMemory)(std::span<const std::uint8_t> state, Damage& damage);
};

// How a file holds a state.
class Container {
public:
    virtual ~Container() = default;
    virtual DiskWay diskWay() const = 0;
    // Whether a file that starts with `head` is this container around a state
    // of `format`.
    virtual bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const = 0;
    // The decoded state of `file` in image.bytes, and in image.container what
    // encode() needs to write it again alike. Decoding stops at kLargestState.
    virtual Outcome decode(const FileReader& file, Image& image) const = 0;
    // Replaced whole: the file's bytes for `image`.
    virtual std::vector<std::uint8_t> encode(const Image& image) const;
};

// A file that is the state as it stands; saved in place.
const Container& uncompressed();
// A gzip file of the state, read as the emulators' gzread reads it: every
// member in turn. Saved whole as one member with the first one's header.
const Container& inGzip();

// A savestate of `format` in `container`, named `name` in messages.
class SavestateKind final : public FileKind {
public:
    constexpr SavestateKind(std::string_view name, const Container& container, const StateFormat& format)
        : m_name(name), m_container(container), m_format(format)
    {
    }

    std::string_view name() const override { return m_name; }
    DiskWay diskWay() const override { return m_container.diskWay(); }
    bool recognises(std::span<const std::uint8_t> head, std::uint64_t size) const override;
    Outcome readImage(const FileReader& file, Image& image) const override;
    std::vector<HeldGame> games(const Image& image) const override;
    std::vector<std::uint8_t> encode(const Image& image) const override { return m_container.encode(image); }

private:
    // Where work memory starts in the image; a whole 128 KiB of it, or nothing.
    std::optional<std::size_t> workMemory(const Image& image, Damage& damage) const;

    std::string_view m_name;
    const Container& m_container;
    const StateFormat& m_format;
};

// Reads a whole file of at most kLargestState bytes into `bytes`.
Outcome readWholeState(const FileReader& file, std::vector<std::uint8_t>& bytes);

} // namespace tovik
