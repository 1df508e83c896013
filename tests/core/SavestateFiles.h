// Real savestate-sized files in a temporary folder, for the core's tests,
// fuzzers and benchmarks.
#pragma once

#include "FieldTable.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik::test {

using Bytes = std::vector<std::uint8_t>;

// A savestate as large as a real one.
inline constexpr std::size_t kSavestateSize = 272 * 1024;

// A folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// `size` bytes of a pattern that differs from byte to byte, so a stray
// write anywhere shows.
Bytes patternBytes(std::size_t size = kSavestateSize);

// `version` as a ZSNES savestate's first bytes: the signature, the version
// text ("143", "0.6"...), the byte 0x1A and a version byte.
Bytes savestateStart(const std::string& version = "143");

// The pattern, starting as a ZSNES savestate.
Bytes savestateBytes(std::size_t size = kSavestateSize);

// A savestate of the pattern whose field bytes are `fieldBytes`.
Bytes savestateWith(const FieldBytes& fieldBytes, std::size_t size = kSavestateSize);

FieldBytes fieldBytesOf(const Bytes& savestate);
std::uint8_t& byteAt(Bytes& savestate, int position);
std::uint8_t& byteAt(FieldBytes& fieldBytes, int position);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

} // namespace tovik::test
