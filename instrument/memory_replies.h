#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "instrument/reply_parser.h"

// The instrument's replies from memory, all arrived: what the benchmarks and the tests hand
// the reply parser in place of a port. The bytes are not owned and outlive the source.
class MemoryReplies : public IReplySource {
public:
    explicit MemoryReplies(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint32_t BytesAvailable() override {
        return static_cast<std::uint32_t>(bytes_.size() - at_);
    }
    bool ReadByte(std::uint8_t& byte) override {
        if (at_ == bytes_.size()) return false;
        byte = bytes_[at_++];
        return true;
    }
    bool ReadBlock(std::span<std::uint8_t> out) override {
        const std::size_t n = std::min(out.size(), bytes_.size() - at_);
        std::memcpy(out.data(), bytes_.data() + at_, n);
        at_ += n;
        return n == out.size();
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};
