/*
 * Converts numbers to little-endian bytes and back. Integers are built and split by shifting, so
 * the host's byte order does not matter, and floats travel as the integer with the same bits.
 * ByteWriter adds its multi-byte integers and floats through Append, while ByteReader sends every
 * read through Take, the one place that checks the length and moves the position.
 */
#include "platform/byte_order.h"

#include <bit>
#include <string>
#include <type_traits>

#include "platform/extended.h"
#include "platform/real48.h"

namespace platform {

namespace {

// Works down from the last byte, the most significant: 34 12 gives 0x12 and then 0x1234. The value
// is gathered unsigned so that a set top bit is harmless while shifting, and the final cast brings
// the sign back: FE FF gives 0xFFFE, which is -2 as a 16-bit integer.
template <class T>
T ReadLe(const std::uint8_t* p) {
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        v = static_cast<std::make_unsigned_t<T>>((v << 8) | p[i]);
    return static_cast<T>(v);
}

// Stores the low byte first, so 0x1234 becomes 34 12. The unsigned copy keeps a negative number's
// bit pattern and makes the right shift bring in zeros: -2 in 16 bits is 0xFFFE, stored as FE FF.
template <class T>
void WriteLe(std::uint8_t* p, T value) {
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::uint8_t>(v & 0xFF);
        v = static_cast<std::make_unsigned_t<T>>(v >> 8);
    }
}

// The argument's type alone fixes the field width, so changing a caller's parameter type changes
// the record layout.
template <class T>
void Append(std::vector<std::uint8_t>& bytes, T value) {
    std::uint8_t image[sizeof(T)];
    WriteLe(image, value);
    bytes.insert(bytes.end(), image, image + sizeof(T));
}

}  // namespace

std::int16_t ReadI16Le(const std::uint8_t* p) { return ReadLe<std::int16_t>(p); }

std::uint32_t ReadU32Le(const std::uint8_t* p) { return ReadLe<std::uint32_t>(p); }

std::int32_t ReadI32Le(const std::uint8_t* p) { return ReadLe<std::int32_t>(p); }

std::uint64_t ReadU64Le(const std::uint8_t* p) { return ReadLe<std::uint64_t>(p); }

std::int64_t ReadI64Le(const std::uint8_t* p) { return ReadLe<std::int64_t>(p); }

// The bits are reinterpreted, not converted: 00 00 80 3F reads as 0x3F800000, which is 1.0f.
float ReadF32Le(const std::uint8_t* p) { return std::bit_cast<float>(ReadU32Le(p)); }

double ReadF64Le(const std::uint8_t* p) { return std::bit_cast<double>(ReadU64Le(p)); }

void WriteU16Le(std::uint8_t* p, std::uint16_t v) { WriteLe(p, v); }

void WriteI16Le(std::uint8_t* p, std::int16_t v) { WriteLe(p, v); }

void WriteU32Le(std::uint8_t* p, std::uint32_t v) { WriteLe(p, v); }

void WriteI32Le(std::uint8_t* p, std::int32_t v) { WriteLe(p, v); }

void WriteU64Le(std::uint8_t* p, std::uint64_t v) { WriteLe(p, v); }

void WriteI64Le(std::uint8_t* p, std::int64_t v) { WriteLe(p, v); }

void WriteF32Le(std::uint8_t* p, float v) { WriteU32Le(p, std::bit_cast<std::uint32_t>(v)); }

void WriteF64Le(std::uint8_t* p, double v) { WriteU64Le(p, std::bit_cast<std::uint64_t>(v)); }

void ByteWriter::PutU8(std::uint8_t v) { bytes_.push_back(v); }

void ByteWriter::PutU16(std::uint16_t v) { Append(bytes_, v); }

void ByteWriter::PutI16(std::int16_t v) { Append(bytes_, v); }

void ByteWriter::PutU32(std::uint32_t v) { Append(bytes_, v); }

void ByteWriter::PutI32(std::int32_t v) { Append(bytes_, v); }

void ByteWriter::PutU64(std::uint64_t v) { Append(bytes_, v); }

void ByteWriter::PutI64(std::int64_t v) { Append(bytes_, v); }

void ByteWriter::PutF32(float v) { Append(bytes_, std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::PutF64(double v) { Append(bytes_, std::bit_cast<std::uint64_t>(v)); }

void ByteWriter::PutExtended(long double v) {
    std::uint8_t image[kExtendedBytes];
    WriteExtended(v, image);
    bytes_.insert(bytes_.end(), image, image + kExtendedBytes);
}

void ByteWriter::PutReal48(long double v) {
    const auto image = EncodeReal48(v);  // may throw before anything is appended
    bytes_.insert(bytes_.end(), image.begin(), image.end());
}

void ByteWriter::PutBytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// Compares count with what is left instead of adding it to pos_, since such a sum could wrap for a
// huge count. With 10 bytes and pos_ at 8, asking for 4 throws with offset 8 and 2 left in the
// message, and pos_ stays at 8.
const std::uint8_t* ByteReader::Take(std::size_t count) {
    if (count > Remaining())
        throw TruncatedError("record truncated: " + std::to_string(count) +
                             " bytes needed at offset " + std::to_string(pos_) + ", " +
                             std::to_string(Remaining()) + " left");
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += count;
    return p;
}

std::uint8_t ByteReader::GetU8() { return *Take(1); }

std::uint16_t ByteReader::GetU16() { return ReadU16Le(Take(2)); }

std::int16_t ByteReader::GetI16() { return ReadI16Le(Take(2)); }

std::uint32_t ByteReader::GetU32() { return ReadU32Le(Take(4)); }

std::int32_t ByteReader::GetI32() { return ReadI32Le(Take(4)); }

std::uint64_t ByteReader::GetU64() { return ReadU64Le(Take(8)); }

std::int64_t ByteReader::GetI64() { return ReadI64Le(Take(8)); }

float ByteReader::GetF32() { return ReadF32Le(Take(4)); }

double ByteReader::GetF64() { return ReadF64Le(Take(8)); }

long double ByteReader::GetExtended() { return ReadExtended(Take(kExtendedBytes)); }

long double ByteReader::GetReal48() { return DecodeReal48(Take(kReal48Bytes)); }

// A count of 0 is accepted even at the end and gives an empty view.
std::span<const std::uint8_t> ByteReader::GetBytes(std::size_t count) {
    return {Take(count), count};
}

// Skipping past the end throws just as reading would, and leaves the position unchanged.
void ByteReader::Skip(std::size_t count) { Take(count); }

}  // namespace platform
