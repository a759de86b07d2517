#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A container of stored entries found by a 32-bit identifier: the instrument's program images
// and the stored methods. Layout, little-endian: 4 bytes reserved, the entry count n (at most
// 100), 100 signed 32-bit sizes, 100 signed 32-bit identifiers (the first n used), then the
// entries' bytes back to back in table order. The program's own is packed at build time from
// resources/container/ (cmake/pack_resources.cmake).

// A broken container or a resource number that the program does not hold.
class ResourceError : public std::runtime_error {
public:
    explicit ResourceError(const std::string& message) : std::runtime_error(message) {}
};

// A checked view of a container image; the image outlives it. GUI thread only.
class ResourceContainer {
public:
    static constexpr std::int32_t kMaxEntries = 100;
    static constexpr std::size_t kHeaderBytes = 808;

    // Throws ResourceError "broken resource container: <why>" for an image shorter than its
    // header, with more than kMaxEntries entries, a negative size or sizes beyond its bytes.
    explicit ResourceContainer(std::span<const std::uint8_t> image);

    // The entry with identifier id replaces destination's bytes: true. Without such an entry
    // destination keeps its bytes: false. The first entry in table order wins.
    bool GetEntry(std::int32_t id, std::vector<std::uint8_t>& destination) const;
    std::int32_t EntryCount() const { return count_; }

private:
    std::span<const std::uint8_t> image_;
    std::int32_t count_ = 0;
};

namespace iresourcebase {

// The only resource number the program holds: its container.
inline constexpr std::int32_t kContainerResource = 102;

// The program's container (resource kContainerResource).
const ResourceContainer& ProgramContainer();

// GetEntry of the program's container. Throws ResourceError "resource <n> not found" for any
// resourceNumber but kContainerResource.
bool GetEntry(std::int32_t resourceNumber, std::int32_t id, std::vector<std::uint8_t>& destination);

// The message for an entry this build does not carry, for callers that then do nothing.
std::string MissingEntryText(std::int32_t id);

}  // namespace iresourcebase
