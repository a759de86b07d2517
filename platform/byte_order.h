#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A binary record ended before the field being read.
class TruncatedError : public std::runtime_error {
public:
    explicit TruncatedError(const std::string& message) : std::runtime_error(message) {}
};

// Inline: every streamed point's words are read here.
inline std::uint16_t ReadU16Le(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::int16_t ReadI16Le(const std::uint8_t* p);
std::uint32_t ReadU32Le(const std::uint8_t* p);
std::int32_t ReadI32Le(const std::uint8_t* p);
std::uint64_t ReadU64Le(const std::uint8_t* p);
std::int64_t ReadI64Le(const std::uint8_t* p);
float ReadF32Le(const std::uint8_t* p);
double ReadF64Le(const std::uint8_t* p);

void WriteU16Le(std::uint8_t* p, std::uint16_t v);
void WriteI16Le(std::uint8_t* p, std::int16_t v);
void WriteU32Le(std::uint8_t* p, std::uint32_t v);
void WriteI32Le(std::uint8_t* p, std::int32_t v);
void WriteU64Le(std::uint8_t* p, std::uint64_t v);
void WriteI64Le(std::uint8_t* p, std::int64_t v);
void WriteF32Le(std::uint8_t* p, float v);
void WriteF64Le(std::uint8_t* p, double v);

// Builds a little-endian binary record field by field, appending to an owned buffer.
class ByteWriter {
public:
    void PutU8(std::uint8_t v);
    void PutU16(std::uint16_t v);
    void PutI16(std::int16_t v);
    void PutU32(std::uint32_t v);
    void PutI32(std::int32_t v);
    void PutU64(std::uint64_t v);
    void PutI64(std::int64_t v);
    void PutF32(float v);
    void PutF64(double v);
    void PutExtended(long double v);  // 10-byte x87 image
    void PutReal48(long double v);    // 6 bytes; throws OverflowError when too large
    void PutBytes(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads little-endian fields in order from a byte span it does not own (the span must outlive
// the reader). Every Get throws TruncatedError, without consuming, when the field would run
// past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t GetU8();
    std::uint16_t GetU16();
    std::int16_t GetI16();
    std::uint32_t GetU32();
    std::int32_t GetI32();
    std::uint64_t GetU64();
    std::int64_t GetI64();
    float GetF32();
    double GetF64();
    long double GetExtended();
    long double GetReal48();
    // Returns a view of the next count bytes into the reader's span.
    std::span<const std::uint8_t> GetBytes(std::size_t count);
    void Skip(std::size_t count);

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    const std::uint8_t* Take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace platform
