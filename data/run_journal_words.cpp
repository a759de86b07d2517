/*
 * Packs a scan's scale and its instrument words into journal records, and computes points from
 * words and a scale. PutScale and TakeScale walk the same list of values, so what one writes the
 * other reads back. PutWords stores a range with each word, RangeWordsWriter one for a whole
 * record; both store words unconverted, and PointOf needs the matching scale to give a current.
 * Only RangeWordsWriter carries state from call to call.
 */
#include "data/run_journal_words.h"

#include <algorithm>
#include <cstring>

#include "data/current_formula.h"
#include "platform/byte_order.h"

namespace journal_words {

namespace {

// The scale's values in their order in the record.
template <typename ScaleRef, typename Visit>
void EachValue(ScaleRef& scale, Visit visit) {
    // This order is the record's layout: changing it makes TakeScale misread scales already
    // written.
    visit(scale.interval);
    visit(scale.z);
    visit(scale.adcOffset);
    visit(scale.adcGain);
    for (auto* column : {&scale.rangeOffset, &scale.fullScale, &scale.rangeGain})
        for (auto& value : *column) visit(value);
}

// Unlike ==, this tells +0 from -0 and finds a NaN equal to its own copy.
bool SameImage(const long double& a, const long double& b) {
    return platform::WordsOf(a) == platform::WordsOf(b);
}

bool SameImages(const std::array<long double, kRanges>& a,
                const std::array<long double, kRanges>& b) {
    bool same = true;
    for (std::size_t r = 0; r < kRanges; ++r) same &= SameImage(a[r], b[r]);
    return same;
}

}  // namespace

bool SameImages(const Scale& a, const Scale& b) {
    return SameImage(a.interval, b.interval) && SameImage(a.z, b.z) &&
           SameImage(a.adcOffset, b.adcOffset) && SameImage(a.adcGain, b.adcGain) &&
           SameImages(a.rangeOffset, b.rangeOffset) && SameImages(a.fullScale, b.fullScale) &&
           SameImages(a.rangeGain, b.rangeGain);
}

JournalPoint PointOf(const Scale& scale, std::int32_t number, Word word) {
    // Ranges are stored as they came and limited only here: 20 reads the scale of range 13.
    const std::size_t r = word.range < kRanges ? word.range : kRanges - 1;
    const long double volts =
        current_formula::InputVolts(word.value, scale.adcOffset, scale.adcGain);
    // One product per point, not a running sum, so rounding does not build up along the time axis.
    return {number * scale.interval,
            current_formula::RangeCurrent(volts, scale.rangeOffset[r], scale.fullScale[r],
                                          scale.rangeGain[r]),
            scale.z};
}

void PutScale(const Scale& scale, std::uint8_t* out) {
    *out++ = kScaleTag;
    EachValue(scale, [&out](long double value) {
        platform::WriteExtended(value, out);
        out += platform::kExtendedBytes;
    });
}

Scale TakeScale(const std::uint8_t* in) {
    Scale scale;
    ++in;
    EachValue(scale, [&in](long double& value) {
        value = platform::ReadExtended(in);
        in += platform::kExtendedBytes;
    });
    return scale;
}

std::size_t PutWords(std::int32_t first, std::span<const PointRecord> records, std::uint8_t* out) {
    std::uint8_t* at = out;
    *at++ = kWordsTag;
    *at++ = static_cast<std::uint8_t>(records.size());
    platform::WriteI32Le(at, first);
    at += 4;
    for (const PointRecord& record : records) {
        // Word 0x1234 in range 5 gives 0x00051234, stored as 34 12 05 00; the next point
        // overwrites the 00, and the last point's falls into the slack.
        const std::uint32_t bytes = record.firstWord | std::uint32_t{record.currentRange} << 16;
        std::memcpy(at, &bytes, sizeof bytes);
        at += kWordBytes;
    }
    return static_cast<std::size_t>(at - out);
}

bool OneRange(std::span<const PointRecord> records) {
    bool one = true;
    // With no records the loop never reads records[0], and the answer is true.
    for (const PointRecord& record : records) one &= record.currentRange == records[0].currentRange;
    return one;
}

std::size_t RangeWordsWriter::Put(std::int32_t first, std::span<const PointRecord> records,
                                  std::uint8_t* buffer, std::size_t used) {
    while (!records.empty()) {
        const std::uint8_t range = records[0].currentRange;
        // The test of end_ comes first: it fails after Close or when other bytes followed the
        // record, so countAt_ is used only while it points into the record that ends at used.
        if (end_ != used || range != range_ || first != next_ || buffer[countAt_] == kMaxWords) {
            buffer[used] = kRangeWordsTag;
            buffer[used + 1] = 0;
            platform::WriteI32Le(buffer + used + 2, first);
            buffer[used + 6] = range;
            countAt_ = used + 1;
            range_ = range;
            used += kRangeWordsHeadBytes;
        }
        // 300 words with no record to join become records of 255 and 45, the second numbered first
        // + 255: 7 + 510 + 7 + 90 = 614 bytes.
        const std::size_t count = std::min(records.size(), kMaxWords - buffer[countAt_]);
        std::uint8_t* at = buffer + used;
        for (const PointRecord& record : records.first(count)) {
            std::memcpy(at, &record.firstWord, kRangeWordBytes);
            at += kRangeWordBytes;
        }
        buffer[countAt_] = static_cast<std::uint8_t>(buffer[countAt_] + count);
        used += count * kRangeWordBytes;
        first += static_cast<std::int32_t>(count);
        records = records.subspan(count);
        end_ = used;
        next_ = first;
    }
    return used;
}

}  // namespace journal_words
