/*
 * Reads and writes RetroArch savestates in two layers. InRzip is the RZIP container: a mark, a
 * version byte choosing zlib or zstd, '#', a chunk size, an 8-byte decoded size, and then
 * length-prefixed chunks. Its decode inflates each chunk into its own slice of image.bytes and
 * stores the first chunk's compressor settings in image.container, which encode reads back to
 * write the file the same way. The state format is either RetroArch's blocks, whose MEM block
 * holds a core's state, or a bare core state from Snes9x, bsnes-mercury or bsnes; findWorkMemory
 * and origin choose between the two by the block mark.
 */
#include "RetroArchState.h"

#include "BsnesMercuryState.h"
#include "BsnesState.h"
#include "Snes9xState.h"
#include "Zlib.h"

#include <zstd.h>

#include <algorithm>
#include <any>
#include <new>
#include <string>

namespace tovik::retroarch {

namespace {

// What RZIP records of how a file was written, to write it again alike.
struct RzipParameters {
    // Only kRzipZlib or kRzipZstd gets past decode, and it picks the codec used for every chunk.
    std::uint8_t version = kRzipZlib;
    // Decoded bytes per chunk; the last chunk holds whatever is left.
    std::uint32_t chunkSize = 0;
    // Replaced by the level that the first zlib chunk records.
    int zlibLevel = 6; // RetroArch's own
    // Both zstd flags are read from the first frame and set again on the encoder.
    bool zstdChecksum = false;
    bool zstdContentSize = true;
};

// zstd's contexts, made once for all the chunks of a file.
struct ZstdContexts {
    // Each context is created on the first zstd chunk that needs it, so a zlib file never creates
    // one.
    ZSTD_DCtx* decoder = nullptr;
    ZSTD_CCtx* encoder = nullptr;

    // Copying is deleted because a copy would free the same contexts a second time.
    ZstdContexts() = default;
    ZstdContexts(const ZstdContexts&) = delete;
    ZstdContexts& operator=(const ZstdContexts&) = delete;
    ~ZstdContexts()
    {
        ZSTD_freeDCtx(decoder);
        ZSTD_freeCCtx(encoder);
    }
};

// One chunk's stream, which must decode to exactly `out.size()` bytes.
bool decodeChunk(std::uint8_t version, std::span<const std::uint8_t> stream, std::span<std::uint8_t> out,
                 ZstdContexts& zstd)
{
    if (version == kRzipZlib) {
        std::size_t used = 0;
        // used must equal the stream's size, so a chunk with bytes after its zlib stream is
        // refused.
        return zlib::decodeExactly(stream, out, used) && used == stream.size();
    }
    if (ZSTD_findFrameCompressedSize(stream.data(), stream.size()) != stream.size())
        return false; // more or less than one whole frame
    // One decoder serves every chunk of the file; a failure to create it is reported as out of
    // memory.
    if (!zstd.decoder && !(zstd.decoder = ZSTD_createDCtx()))
        throw std::bad_alloc();
    const std::size_t written = ZSTD_decompressDCtx(zstd.decoder, out.data(), out.size(), stream.data(), stream.size());
    // The frame must fill its slice exactly: a frame that yields fewer bytes than the chunk size
    // is refused.
    return !ZSTD_isError(written) && written == out.size();
}

std::vector<std::uint8_t> encodeChunk(const RzipParameters& parameters, std::span<const std::uint8_t> bytes,
                                      ZstdContexts& zstd)
{
    if (parameters.version == kRzipZlib)
        return zlib::encode(bytes, parameters.zlibLevel);
    if (!zstd.encoder) {
        if (!(zstd.encoder = ZSTD_createCCtx()))
            throw std::bad_alloc();
        // Parameters are set only when the encoder is created, because every chunk of one file
        // shares them.
        ZSTD_CCtx_setParameter(zstd.encoder, ZSTD_c_checksumFlag, parameters.zstdChecksum);
        ZSTD_CCtx_setParameter(zstd.encoder, ZSTD_c_contentSizeFlag, parameters.zstdContentSize);
    }
    // ZSTD_compressBound is the worst case, so compression cannot run out of room; the vector is
    // trimmed afterwards.
    std::vector<std::uint8_t> stream(ZSTD_compressBound(bytes.size()));
    const std::size_t size = ZSTD_compress2(zstd.encoder, stream.data(), stream.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(size))
        throw std::bad_alloc();
    stream.resize(size);
    return stream;
}

class InRzip final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    // The mark is RetroArch's own: whatever follows it is a RetroArch state,
    // readable or not.
    bool holds(std::span<const std::uint8_t> head, const StateFormat&) const override
    {
        return startsWithText(head, kRzipMark);
    }

    Outcome decode(const FileReader& file, Image& image) const override
    {
        std::vector<std::uint8_t> stream;
        if (Outcome read = readWholeState(file, stream); !read.ok())
            return read;
        // The header must be whole before the fields at offsets 8 and 12 are read.
        if (stream.size() < kRzipHeaderSize)
            return damaged(Damage::LengthPastEnd, file.path());
        RzipParameters parameters;
        parameters.version = stream[kRzipMark.size()];
        if ((parameters.version != kRzipZlib && parameters.version != kRzipZstd) || stream[7] != '#')
            return damaged(Damage::OtherVersion, file.path());
        parameters.chunkSize = littleEndian32(stream, 8);
        const std::uint64_t size = littleEndian64(stream, 12);
        // The size is checked before the resize below, so a huge declared size is never allocated.
        if (size > kLargestState)
            return damaged(Damage::TooLarge, file.path());
        // A chunk size of 0 would divide by zero in the count below.
        if (parameters.chunkSize == 0 || size == 0)
            return damaged(Damage::DoesNotDecode, file.path());
        // Rounds the chunk count up: 300000 bytes in chunks of 131072 give (300000 + 131071) /
        // 131072 = 3.
        if ((size + parameters.chunkSize - 1) / parameters.chunkSize > kMostRzipChunks)
            return damaged(Damage::TooManyChunks, file.path());

        image.bytes.resize(static_cast<std::size_t>(size));
        ZstdContexts zstd;
        std::size_t at = kRzipHeaderSize;
        for (std::size_t done = 0; done < image.bytes.size();) {
            if (stream.size() - at < 4)
                return damaged(Damage::LengthPastEnd, file.path());
            const std::uint32_t length = littleEndian32(stream, at);
            at += 4;
            if (length > stream.size() - at)
                return damaged(Damage::LengthPastEnd, file.path());
            const auto chunk = std::span(stream).subspan(at, length);
            // The compressor's settings are taken from the first chunk only.
            if (done == 0)
                remember(parameters, chunk);
            // Every chunk but the last holds chunkSize bytes; with 300000 and 131072, the third
            // decodes to 37856.
            const std::size_t decoded = std::min<std::size_t>(parameters.chunkSize, image.bytes.size() - done);
            if (!decodeChunk(parameters.version, chunk, std::span(image.bytes).subspan(done, decoded), zstd))
                return damaged(Damage::DoesNotDecode, file.path());
            at += length;
            done += decoded;
        }
        // All declared bytes are decoded, so any bytes still left over are refused.
        if (at != stream.size())
            return damaged(Damage::DoesNotDecode, file.path()); // more chunks than the decoded size holds
        // encode any_casts this back, so it needs an Image that decode filled.
        image.container = parameters;
        return {};
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        const auto& parameters = std::any_cast<const RzipParameters&>(image.container);
        // Writes the header in the order decode reads it, with the current decoded size.
        std::vector<std::uint8_t> file(kRzipMark.begin(), kRzipMark.end());
        file.push_back(parameters.version);
        file.push_back('#');
        appendLittleEndian(file, parameters.chunkSize, 4);
        appendLittleEndian(file, image.bytes.size(), 8);
        ZstdContexts zstd;
        // chunkSize comes from decode, which refused 0, so the loop always advances.
        for (std::size_t done = 0; done < image.bytes.size(); done += parameters.chunkSize) {
            const auto chunk = std::span(image.bytes).subspan(
                done, std::min<std::size_t>(parameters.chunkSize, image.bytes.size() - done));
            const std::vector<std::uint8_t> stream = encodeChunk(parameters, chunk, zstd);
            appendLittleEndian(file, stream.size(), 4);
            file.insert(file.end(), stream.begin(), stream.end());
        }
        return file;
    }

private:
    // What the first chunk records of the compressor's settings.
    static void remember(RzipParameters& parameters, std::span<const std::uint8_t> chunk)
    {
        if (parameters.version == kRzipZlib) {
            parameters.zlibLevel = zlib::levelOf(chunk);
            return;
        }
        // The frame header's descriptor, after the 4-byte magic, has the
        // checksum flag in bit 2.
        if (chunk.size() > 4)
            parameters.zstdChecksum = (chunk[4] & 0x04) != 0;
        // The content-size flag counts as set when the frame header states its decoded size.
        parameters.zstdContentSize = ZSTD_getFrameContentSize(chunk.data(), chunk.size()) != ZSTD_CONTENTSIZE_UNKNOWN;
    }
};

// A block header is a 4-byte tag followed by a 32-bit little-endian length.
constexpr std::size_t kBlockHeaderSize = 8;

bool startsAsBlocks(std::span<const std::uint8_t> bytes) { return startsWithText(bytes, kStateMark); }

bool startsAsCoreState(std::span<const std::uint8_t> bytes)
{
    // Also accepts a bare core state that is not wrapped in blocks.
    return snes9x::format().starts(bytes) || bsnesMercury::format().starts(bytes) || bsnes::format().starts(bytes);
}

bool startsAsRetroArchState(std::span<const std::uint8_t> bytes)
{
    return startsAsBlocks(bytes) || startsAsCoreState(bytes);
}

// Work memory in the core's state: Snes9x's, bsnes-mercury's or bsnes v115's.
std::optional<std::size_t> findInCoreState(const StateBytes& state, Damage& damage)
{
    const StatePiece head = state.head();
    // The first core whose starts() matches decides the result and sets damage.
    for (const StateFormat* core : {&snes9x::format(), &bsnesMercury::format(), &bsnes::format()}) {
        if (core->starts(head))
            return core->findWorkMemory(state, damage);
    }
    damage = Damage::OtherSystem;
    return std::nullopt;
}

// Walks every block to END, so that a state whose blocks do not add up is
// refused even when MEM itself looks whole.
std::optional<std::size_t> findInBlocks(const StateBytes& state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    // The mark and the version byte after it must both be present.
    if (state.size() < kStateMark.size() + 1)
        return std::nullopt;
    if (state.byte(kStateMark.size()) != kStateVersion) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    std::optional<std::size_t> workMemory;
    Damage memDamage = Damage::NoWorkMemory;
    // The walk ends when fewer than 8 bytes remain; without END, the result stays LengthPastEnd.
    for (std::size_t at = kStateMark.size() + 1; state.size() - at >= kBlockHeaderSize;) {
        const StatePiece header = state.bytes(at, kBlockHeaderSize);
        const std::uint32_t length = littleEndian32(header, 4);
        const std::size_t data = at + kBlockHeaderSize;
        // Block data is padded to a multiple of 8: a length of 13 takes 16 bytes.
        const std::size_t padded = (std::size_t{length} + 7) / 8 * 8;
        // At END, the result is the work memory if a MEM held it, or else the reason the MEM
        // failed.
        if (startsWithText(header, "END ")) {
            damage = workMemory ? Damage::None : memDamage;
            return workMemory;
        }
        if (padded > state.size() - data)
            return std::nullopt;
        // Once work memory is found, later MEM blocks are skipped, but their lengths are still
        // walked.
        if (startsWithText(header, "MEM ") && !workMemory) {
            const StateBytes core = state.part(data, length);
            if (const std::optional<std::size_t> found = findInCoreState(core, memDamage)) {
                // The whole work memory must lie inside the MEM block's own length. The offset
                // found is relative to that block, so data is added to it.
                if (core.size() - *found >= kWorkMemorySize)
                    workMemory = data + *found;
                else
                    memDamage = Damage::NoWorkMemory;
            }
        }
        at = data + padded;
    }
    return std::nullopt;
}

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    if (startsAsBlocks(state.head()))
        return findInBlocks(state, damage);
    return findInCoreState(state, damage);
}

// What the core's state says it is, when its version is not one Tovik reads.
std::optional<StateOrigin> coreOrigin(const StateBytes& state)
{
    const StatePiece head = state.head();
    for (const StateFormat* core : {&snes9x::format(), &bsnesMercury::format(), &bsnes::format()}) {
        if (core->starts(head))
            return core->origin ? core->origin(state) : std::nullopt;
    }
    return std::nullopt;
}

// RetroArch's own version of its blocks, or what the core's state in the
// first MEM says it is.
std::optional<StateOrigin> origin(const StateBytes& state)
{
    // Follows the same walk as findInBlocks but stops at the first MEM. A block version other than
    // kStateVersion is reported as RetroArch with that number.
    if (!startsAsBlocks(state.head()))
        return coreOrigin(state);
    if (state.size() < kStateMark.size() + 1)
        return std::nullopt;
    if (const std::uint8_t version = state.byte(kStateMark.size()); version != kStateVersion)
        return StateOrigin{"RetroArch", std::to_string(version)};
    for (std::size_t at = kStateMark.size() + 1; state.size() - at >= kBlockHeaderSize;) {
        const StatePiece header = state.bytes(at, kBlockHeaderSize);
        const std::uint32_t length = littleEndian32(header, 4);
        const std::size_t data = at + kBlockHeaderSize;
        const std::size_t padded = (std::size_t{length} + 7) / 8 * 8;
        if (startsWithText(header, "END ") || padded > state.size() - data)
            return std::nullopt;
        if (startsWithText(header, "MEM "))
            return coreOrigin(state.part(data, length));
        at = data + padded;
    }
    return std::nullopt;
}

} // namespace

const Container& inRzip()
{
    static const InRzip container;
    return container;
}

const StateFormat& format()
{
    // Unlike a bare core, this format also supplies origin for refused versions.
    static const StateFormat format{startsAsRetroArchState, findWorkMemory, origin};
    return format;
}

} // namespace tovik::retroarch
