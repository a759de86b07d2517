#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/run_journal_points.h"
#include "instrument/i_config.h"
#include "instrument/point_record.h"
#include "platform/extended.h"

// The word records of a binary journal of the fourth form (see run_journal_form.h). The points
// of a time-based scan are its number times the sample interval, the current the instrument's
// word gives in its range, and the scan's own z: the journal keeps their words and ranges, three
// bytes a point, and the scale that turns them into the points, once for as long as it holds.
//
// 'C' and the scale's 46 values as 10-byte images: the interval, z, the current input's ADC
// offset and gain, then the offsets, full scales and gains of ranges 0 to 13.
// 'W', the count n (1..255), the number of the first point (4 bytes, little-endian, signed),
// then per point its word (2 bytes, little-endian) and range (a byte; above 13 taken as 13).
// 'V' for points of one range, two bytes a point: the count n (1..255), the number of the
// first point (4 bytes, little-endian, signed), the range (a byte; above 13 taken as 13), then
// per point its word (2 bytes, little-endian).
// A point record after a word record predicts each column from the last word point's value,
// with a step of 0.

namespace journal_words {

inline constexpr std::uint8_t kScaleTag = 'C';
inline constexpr std::uint8_t kWordsTag = 'W';
inline constexpr std::uint8_t kRangeWordsTag = 'V';
inline constexpr std::size_t kRanges = I_config::kHighestRange + 1;
inline constexpr std::size_t kScaleValues = 4 + 3 * kRanges;
inline constexpr std::size_t kScaleRecordBytes = 1 + kScaleValues * platform::kExtendedBytes;
inline constexpr std::size_t kMaxWords = 255;
inline constexpr std::size_t kWordsHeadBytes = 6;
inline constexpr std::size_t kWordBytes = 3;
inline constexpr std::size_t kRangeWordsHeadBytes = 7;
inline constexpr std::size_t kRangeWordBytes = 2;
// Room a writer keeps behind a word record: a word is stored four bytes at once.
inline constexpr std::size_t kWordSlack = 1;

// What turns a time-based scan's words into its points.
struct Scale {
    long double interval = 0;
    long double z = 0;
    long double adcOffset = 0;
    long double adcGain = 0;
    std::array<long double, kRanges> rangeOffset{};
    std::array<long double, kRanges> fullScale{};
    std::array<long double, kRanges> rangeGain{};
};

// Whether both hold the same images: the scale written last stands for every later one that
// holds its images. Compares the images as integers: an x87 load and store of each value
// would cost more than the words it is asked for.
bool SameImages(const Scale& a, const Scale& b);

// A point as the instrument gave it: the current input's word in a range.
struct Word {
    std::uint16_t value = 0;
    std::uint8_t range = 0;
};

// The point of number `number` and word.
JournalPoint PointOf(const Scale& scale, std::int32_t number, Word word);

// The scale's record at out, kScaleRecordBytes long.
void PutScale(const Scale& scale, std::uint8_t* out);
// Reads the scale's record at in, whose tag is checked already.
Scale TakeScale(const std::uint8_t* in);

// The word record of the current words and ranges of up to kMaxWords records, the first of
// number `first`, at out, which has kWordSlack bytes of room behind it; returns its length,
// kWordsHeadBytes + kWordBytes per record.
std::size_t PutWords(std::int32_t first, std::span<const PointRecord> records, std::uint8_t* out);

// Whether the records' current ranges are one.
bool OneRange(std::span<const PointRecord> records);

// Writes the words of records in one range as 'V' records into a buffer: the words that follow
// the last record written, in its range, join it up to kMaxWords.
class RangeWordsWriter {
public:
    // The current words of records (one range, the first of number `first`) at buffer + used,
    // which has room for (records.size() / kMaxWords + 2) * kRangeWordsHeadBytes +
    // records.size() * kRangeWordBytes bytes; returns the buffer's bytes used then.
    std::size_t Put(std::int32_t first, std::span<const PointRecord> records, std::uint8_t* buffer,
                    std::size_t used);
    // The buffer was handed over: words after this start a record of their own.
    void Close() { end_ = kNone; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Where the last record ends in the buffer, where its count is and what may join it.
    std::size_t end_ = kNone;
    std::size_t countAt_ = 0;
    std::int32_t next_ = 0;
    std::uint8_t range_ = 0;
};

}  // namespace journal_words
