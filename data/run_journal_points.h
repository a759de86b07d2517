#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/extended.h"

// The point records of a binary journal of the second form (see run_journal_form.h): each
// value kept bit for bit, but as the difference of its x87 image from the image its column
// predicts, so that a run's steady columns cost a byte or nothing. A column predicts its next
// mantissa as the last one plus the last step while the sign and exponent stay; a time axis
// then leaves a residual of an ulp or two, a constant column none.
//
// A record is two control bytes, 0x80 + c_x and c_y + 16 c_z, then the columns x, y and z in
// turn: for c = 0..8 the residual in c bytes, little-endian and zigzagged (0, -1, 1, -2 ... as
// 0, 1, 2, 3 ...), the sign and exponent those of the column's value before; for c = 9 the
// value's whole 10-byte image. Every column starts as if its value before were +0 with a step
// of 0, and goes on across scans.

using JournalPoint = std::array<long double, 3>;

namespace journal_points {

inline constexpr std::uint8_t kRecordMark = 0x80;
inline constexpr unsigned kWholeImage = 9;
inline constexpr std::size_t kMaxRecordBytes = 2 + 3 * platform::kExtendedBytes;
// Room a writer keeps behind the record it packs: a residual is stored eight bytes at once.
inline constexpr std::size_t kPackingRoom = kMaxRecordBytes + 8;

// Whether a record starting with byte is a point's.
constexpr bool IsPointRecord(std::uint8_t byte) { return (byte & 0xF0) == kRecordMark; }

// What a column last held: its image and the step of its mantissa from the value before.
struct ColumnState {
    std::uint64_t mantissa = 0;
    std::uint16_t signAndExponent = 0;
    std::uint64_t step = 0;
};

// The columns predicting from the point of these images on, with a step of 0.
inline void Restart(std::array<ColumnState, 3>& columns,
                    const std::array<const std::uint8_t*, 3>& images) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const platform::ExtendedWords words = platform::WordsOf(images[k]);
        columns[k] = {words.mantissa, words.signAndExponent, 0};
    }
}

// Packs the points of one journal in their order. Owned by the journal; one thread.
class PointPacker {
public:
    // Writes the record of (x, y, z) at out, which has kPackingRoom bytes of room; returns the
    // record's length. The values by reference: their images are read where they are, as
    // loading a value only to store its image again would stall on the reload.
    std::size_t Put(const long double& x, const long double& y, const long double& z,
                    std::uint8_t* out) {
        return static_cast<std::size_t>(PutRecord(columns_, Image(x), Image(y), Image(z), out) -
                                        out);
    }
    // Put for `rows` rows of three images each, rowBytes apart from first on, written
    // from out on, which has rows * kMaxRecordBytes + 8 bytes of room; returns the bytes
    // written. The columns are followed in a copy of their own: every store through out could
    // alias the packer's.
    std::size_t PutRows(const std::uint8_t* first, std::size_t rows, std::size_t rowBytes,
                        std::uint8_t* out) {
        std::array<ColumnState, 3> columns = columns_;
        std::uint8_t* at = out;
        for (; rows > 0; --rows, first += rowBytes)
            at = PutRecord(columns, first, first + platform::kExtendedBytes,
                           first + 2 * platform::kExtendedBytes, at);
        columns_ = columns;
        return static_cast<std::size_t>(at - out);
    }
    // Predicts from the point of these images on, as after a word record.
    void Restart(const std::array<const std::uint8_t*, 3>& images) {
        journal_points::Restart(columns_, images);
    }

private:
    // The first ten bytes of a long double are its x87 image (see platform/extended.h).
    static const std::uint8_t* Image(const long double& value) {
        return reinterpret_cast<const std::uint8_t*>(&value);
    }
    // The record of the three images at out; returns its end.
    static std::uint8_t* PutRecord(std::array<ColumnState, 3>& columns, const std::uint8_t* x,
                                   const std::uint8_t* y, const std::uint8_t* z,
                                   std::uint8_t* out) {
        std::uint8_t* at = out + 2;
        const unsigned cx = PutValue(columns[0], x, at);
        const unsigned cy = PutValue(columns[1], y, at);
        const unsigned cz = PutValue(columns[2], z, at);
        out[0] = static_cast<std::uint8_t>(kRecordMark | cx);
        out[1] = static_cast<std::uint8_t>(cy | cz << 4);
        return at;
    }
    static unsigned PutValue(ColumnState& column, const std::uint8_t* image, std::uint8_t*& at) {
        const auto [mantissa, signAndExponent] = platform::WordsOf(image);
        if (signAndExponent != column.signAndExponent) {
            std::memcpy(at, image, platform::kExtendedBytes);
            at += platform::kExtendedBytes;
            column = {mantissa, signAndExponent, 0};
            return kWholeImage;
        }
        const std::uint64_t residual = mantissa - column.mantissa - column.step;
        const std::uint64_t zigzag =
            residual << 1 ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(residual) >> 63);
        std::memcpy(at, &zigzag, sizeof zigzag);
        const auto length = static_cast<unsigned>(std::bit_width(zigzag) + 7) / 8;
        at += length;
        column.step = mantissa - column.mantissa;
        column.mantissa = mantissa;
        return length;
    }

    std::array<ColumnState, 3> columns_;
};

// Unpacks the point records of one journal in their order.
class PointUnpacker {
public:
    enum class Result { Point, CutOff, Broken };
    // Reads the record at in[0..available-1], which starts with a point's control byte, into
    // point and its length into length. CutOff: the record runs past available; Broken: a
    // control byte names no column form. Neither changes what the columns hold.
    Result Take(const std::uint8_t* in, std::size_t available, JournalPoint& point,
                std::size_t& length);
    // Predicts from point on, as after a word record.
    void Restart(const JournalPoint& point);

private:
    std::array<ColumnState, 3> columns_;
};

}  // namespace journal_points
