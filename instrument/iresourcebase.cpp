/*
 * Finds stored entries by identifier in a packed byte image. The constructor checks the count and
 * the size table once, so that lookups can walk the table and slice the image without checks of
 * their own. The free functions put one shared container over the program's built-in image and
 * accept a single resource number for it.
 */
#include "instrument/iresourcebase.h"

#include <string>

// Defined by the source that cmake/pack_resources.cmake writes from resources/container/.
std::span<const std::uint8_t> ProgramResourceContainer();

namespace {

constexpr std::size_t kCountAt = 4;
constexpr std::size_t kSizesAt = 8;
// The size table takes 100 times 4 bytes from offset 8, so the identifiers start at 408 and end at
// 808, which is kHeaderBytes.
constexpr std::size_t kIdsAt = 408;

std::int32_t ReadI32(std::span<const std::uint8_t> image, std::size_t at) {
    // Put together byte by byte, so the result depends neither on the host's byte order nor on
    // alignment. The caller makes sure that four bytes follow at.
    const std::uint32_t word = image[at] | (static_cast<std::uint32_t>(image[at + 1]) << 8) |
                               (static_cast<std::uint32_t>(image[at + 2]) << 16) |
                               (static_cast<std::uint32_t>(image[at + 3]) << 24);
    return static_cast<std::int32_t>(word);
}

[[noreturn]] void Broken(const std::string& why) {
    throw ResourceError("broken resource container: " + why);
}

}  // namespace

ResourceContainer::ResourceContainer(std::span<const std::uint8_t> image) : image_(image) {
    if (image.size() < kHeaderBytes)
        Broken(std::to_string(image.size()) + " bytes, shorter than its " +
               std::to_string(kHeaderBytes) + "-byte table");
    count_ = ReadI32(image, kCountAt);
    if (count_ < 0 || count_ > kMaxEntries)
        Broken("entry count " + std::to_string(count_) + " outside 0.." +
               std::to_string(kMaxEntries));
    std::size_t total = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        const std::int32_t size = ReadI32(image, kSizesAt + 4 * static_cast<std::size_t>(i));
        if (size < 0)
            Broken("entry " + std::to_string(i + 1) + " has the negative size " +
                   std::to_string(size));
        total += static_cast<std::size_t>(size);
    }
    // The length check at the top keeps this subtraction from wrapping. Bytes left over after the
    // last entry are accepted.
    if (total > image.size() - kHeaderBytes)
        Broken("its entries need " + std::to_string(total) + " bytes, it holds " +
               std::to_string(image.size() - kHeaderBytes));
}

bool ResourceContainer::GetEntry(std::int32_t id, std::vector<std::uint8_t>& destination) const {
    // The table holds no offsets: an entry starts where the sizes before it add up to. With sizes
    // 10 and 20 in front, the third starts at 808 + 30 = 838.
    std::size_t offset = kHeaderBytes;
    for (std::int32_t i = 0; i < count_; ++i) {
        const auto at = 4 * static_cast<std::size_t>(i);
        const auto size = static_cast<std::size_t>(ReadI32(image_, kSizesAt + at));
        if (ReadI32(image_, kIdsAt + at) == id) {
            const auto entry = image_.subspan(offset, size);
            destination.assign(entry.begin(), entry.end());
            return true;
        }
        offset += size;
    }
    return false;
}

namespace iresourcebase {

const ResourceContainer& ProgramContainer() {
    // Built and checked on the first call. If the constructor throws, the static stays unbuilt and
    // the next call tries again.
    static const ResourceContainer container(ProgramResourceContainer());
    return container;
}

bool GetEntry(std::int32_t resourceNumber, std::int32_t id,
              std::vector<std::uint8_t>& destination) {
    if (resourceNumber != kContainerResource)
        throw ResourceError("resource " + std::to_string(resourceNumber) + " not found");
    return ProgramContainer().GetEntry(id, destination);
}

std::string MissingEntryText(std::int32_t id) {
    return "this build carries no stored entry " + std::to_string(id);
}

}  // namespace iresourcebase
