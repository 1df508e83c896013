// Emulators' savestates. Each is a state in the emulator's own layout, whose
// headers say where the console's work memory ($7E0000, 128 KiB) lies, held
// in a container: as it stands, in gzip, or in a format of the emulator's own.
// A kind is a name, a container and a state format; the rows of fileKinds()
// put them together.
#pragma once

#include "FileKind.h"
#include "game/LittleEndian.h"

#include <algorithm>
#include <array>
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

// Bytes read from a state: a view of a decoded state, or a copy of what was
// read from a file.
class StatePiece {
public:
    explicit StatePiece(std::span<const std::uint8_t> view) : m_view(view) {}
    explicit StatePiece(std::vector<std::uint8_t> copy) : m_copy(std::move(copy)), m_view(m_copy) {}
    StatePiece(const StatePiece&) = delete;
    StatePiece& operator=(const StatePiece&) = delete;

    operator std::span<const std::uint8_t>() const { return m_view; }
    std::size_t size() const { return m_view.size(); }
    std::uint8_t operator[](std::size_t at) const { return m_view[at]; }
    auto begin() const { return m_view.begin(); }
    auto end() const { return m_view.end(); }

private:
    std::vector<std::uint8_t> m_copy;
    std::span<const std::uint8_t> m_view;
};

class StateFileReader;

// How much of a state's start tells its format: the longest mark is
// bsnes's, "BST1", a size and a 16-byte version.
inline constexpr std::size_t kMarkSize = 64;

// A state, or a part of one, where a walk over its headers looks at it: in
// memory once decoded, or in a file as it stands, which is then read only
// where the walk looks rather than whole. Callers check that what they ask
// for lies within size(); a file that fails to read gives zeros, and its
// reader keeps the failure.
class StateBytes {
public:
    explicit StateBytes(std::span<const std::uint8_t> bytes) : m_memory(bytes), m_size(bytes.size()) {}

    std::size_t size() const { return m_size; }
    StatePiece bytes(std::size_t at, std::size_t count) const;
    std::uint8_t byte(std::size_t at) const { return bytes(at, 1)[0]; }
    std::uint32_t littleEndian32(std::size_t at) const { return tovik::littleEndian32(bytes(at, 4), 0); }
    // The first bytes, enough for any format's mark.
    StatePiece head() const { return bytes(0, std::min(m_size, kMarkSize)); }
    // The part [at, at + count), whose offsets count from `at`.
    StateBytes part(std::size_t at, std::size_t count) const;

private:
    friend class StateFileReader;
    StateBytes(const StateFileReader& file, std::uint64_t first, std::size_t size)
        : m_file(&file), m_first(first), m_size(size)
    {
    }

    std::span<const std::uint8_t> m_memory;
    const StateFileReader* m_file = nullptr;
    std::uint64_t m_first = 0; // in the file
    std::size_t m_size = 0;
};

// Reads a state as it stands from its file for StateBytes, a window of
// kHeadSize bytes at a time: headers lie close together, and a walk over them
// costs a few reads instead of reading megabytes. The file's head and the
// last few windows are kept, for a walk that looks back.
class StateFileReader {
public:
    explicit StateFileReader(const FileReader& file) : m_file(file) {}
    StateFileReader(const StateFileReader&) = delete;
    StateFileReader& operator=(const StateFileReader&) = delete;

    StateBytes state() const { return StateBytes(*this, 0, static_cast<std::size_t>(m_file.size())); }
    // The first read that failed, or ok.
    const Outcome& failure() const { return m_failure; }
    // What a read that no window holds reads: a new window, for a walk that
    // goes on nearby, or the bytes asked for alone.
    enum class Refill { Window, JustTheseBytes };
    std::vector<std::uint8_t> read(std::uint64_t at, std::size_t count, Refill refill = Refill::Window) const;

private:
    struct Window {
        std::uint64_t first = 0;
        std::vector<std::uint8_t> bytes;
    };

    const FileReader& m_file;
    mutable std::array<Window, 8> m_windows;
    mutable std::size_t m_nextWindow = 0;
    mutable Outcome m_failure;
};

// An emulator's state, once decoded.
struct StateFormat {
    // Whether bytes start as a state of this format: its mark.
    bool (*starts)(std::span<const std::uint8_t> bytes);
    // Where work memory starts in a whole state, or nothing, with `damage`
    // set to what is wrong. It walks the state's headers by their lengths.
    std::optional<std::size_t> (*findWorkMemory)(const StateBytes& state, Damage& damage);
    // What a state of a version that Tovik does not read says it is; nothing
    // when its version is one Tovik reads, or it names none. None at all for
    // a format whose states do not say.
    std::optional<StateOrigin> (*origin)(const StateBytes& state) = nullptr;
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
    // By default the file is the state, whole.
    virtual Outcome decode(const FileReader& file, Image& image) const;
    // Replaced whole: the file's bytes for `image`.
    virtual std::vector<std::uint8_t> encode(const Image& image) const;
};

// A file that is the state as it stands; read through its headers and saved
// in place.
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
    // Where work memory starts in a state; a whole 128 KiB of it, or nothing.
    std::optional<std::size_t> workMemory(const StateBytes& state, Damage& damage) const;
    // The refusal of a state for `damage`, saying what the state is when
    // its version is the reason and it says.
    Outcome refused(Damage damage, const StateBytes& state, const std::string& path) const;
    // A state as it stands: its save block, found through its headers, and
    // the byte that says which dungeon the hero is in.
    Outcome readInPlace(const FileReader& file, Image& image) const;

    std::string_view m_name;
    const Container& m_container;
    const StateFormat& m_format;
};

// Reads a whole file of at most kLargestState bytes into `bytes`.
Outcome readWholeState(const FileReader& file, std::vector<std::uint8_t>& bytes);

} // namespace tovik
