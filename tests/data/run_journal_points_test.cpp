#include "data/run_journal_points.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/extended.h"

namespace {

using journal_points::PointPacker;
using journal_points::PointUnpacker;
using Bytes = std::vector<std::uint8_t>;

// Packs points one after the other, as a journal does; each record's bytes apart.
std::vector<Bytes> Pack(const std::vector<JournalPoint>& points) {
    PointPacker packer;
    std::vector<Bytes> records;
    for (const JournalPoint& p : points) {
        Bytes out(journal_points::kPackingRoom);
        out.resize(packer.Put(p[0], p[1], p[2], out.data()));
        records.push_back(out);
    }
    return records;
}

bool SameImage(long double a, long double b) {
    return std::memcmp(&a, &b, platform::kExtendedBytes) == 0;
}

// 4, 5, 6 and 6.5 along x, y staying +0 and z 1: hand-worked. 4 and 1 differ from the +0 each
// column starts from in their exponents, so they go whole; 5's mantissa A0.. is 20.. above
// 4's (zigzagged 40..); 6 is where the step from 4 to 5 leads; 6.5 (D0..) is 10.. short of 7.
TEST(JournalPoints, PacksAStepAlongXAsResiduals) {
    const std::vector<Bytes> expected = {
        {0x89, 0x90, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F},
        {0x88, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x40},
        {0x80, 0x00},
        {0x88, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F},
    };
    const std::vector<JournalPoint> points = {{4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {6.5L, 0, 1}};
    EXPECT_EQ(Pack(points), expected);

    PointUnpacker unpacker;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        JournalPoint read{};
        std::size_t length = 0;
        ASSERT_EQ(unpacker.Take(expected[i].data(), expected[i].size(), read, length),
                  PointUnpacker::Result::Point);
        EXPECT_EQ(length, expected[i].size());
        EXPECT_EQ(read, points[i]);
    }
}

// Every value comes back bit for bit whatever came before it in its column: sign and exponent
// changes, NaN payloads, denormals, mantissa steps that wrap, and time axes over long runs.
TEST(JournalPoints, GivesBackEveryRunBitForBit) {
    using Limits = std::numeric_limits<long double>;
    const auto nanWithPayload = [](std::uint64_t payload, bool negative) {
        std::uint8_t image[platform::kExtendedBytes] = {};
        const std::uint64_t mantissa = 0xC000000000000000u | payload;
        std::memcpy(image, &mantissa, sizeof mantissa);
        image[8] = 0xFF;
        image[9] = negative ? 0xFF : 0x7F;
        return platform::ReadExtended(image);
    };
    std::vector<long double> time;
    for (int n = 0; n < 3000; ++n) time.push_back(n * 0.0002L);
    std::vector<long double> big;
    for (int n = 0; n < 50; ++n) big.push_back(4294967296.0L * n + 1.0L / 3);
    struct Case {
        const char* name;
        std::vector<long double> values;
    };
    const Case cases[] = {
        {"zeros and signs", {0.0L, -0.0L, 0.0L, -1.0L, 1.0L, -0.0L}},
        {"limits",
         {Limits::max(), Limits::lowest(), Limits::min(), -Limits::min(), Limits::denorm_min(),
          -Limits::denorm_min(), 2 * Limits::denorm_min(), Limits::infinity(),
          -Limits::infinity()}},
        {"not-a-numbers",
         {Limits::quiet_NaN(), -Limits::quiet_NaN(), nanWithPayload(0x123456789ABCu, false),
          nanWithPayload(1, true), nanWithPayload(0x3FFFFFFFFFFFFFFFu, false)}},
        // One exponent throughout, with steps between the mantissas that overflow 64 bits.
        {"steps that wrap", {1.75L, 1.0L, 1.9375L, 1.0L, 1.9999999999999999999L, 1.0L}},
        {"a time axis", time},
        {"a large time axis", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<JournalPoint> points;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            points.push_back({c.values[i], c.values[c.values.size() - 1 - i], 7});
        const std::vector<Bytes> records = Pack(points);
        PointUnpacker unpacker;
        for (std::size_t i = 0; i < points.size(); ++i) {
            JournalPoint read{};
            std::size_t length = 0;
            ASSERT_EQ(unpacker.Take(records[i].data(), records[i].size(), read, length),
                      PointUnpacker::Result::Point);
            ASSERT_EQ(length, records[i].size());
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_TRUE(SameImage(read[k], points[i][k])) << "point " << i << " value " << k;
        }
    }
    // Along a steady time axis a point costs its control bytes and an x of a byte or none.
    std::size_t timeBytes = 0;
    std::vector<JournalPoint> timePoints;
    for (const long double t : time) timePoints.push_back({t, 0, 1});
    for (const Bytes& record : Pack(timePoints)) timeBytes += record.size();
    EXPECT_LT(timeBytes, 4 * time.size());
}

TEST(JournalPoints, TellsACutRecordFromABrokenOne) {
    const Bytes record = {0x88, 0x90, 1, 2, 3, 4, 5, 6,    7,    8,
                          0,    0,    0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    struct Case {
        const char* name;
        Bytes bytes;
        PointUnpacker::Result result;
    };
    const Case cases[] = {
        {"control byte alone", {0x80}, PointUnpacker::Result::CutOff},
        {"cut inside a value", Bytes(record.begin(), record.end() - 1),
         PointUnpacker::Result::CutOff},
        {"x of 10 bytes",
         {0x8A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         PointUnpacker::Result::Broken},
        {"z of 15 bytes", {0x80, 0xF0}, PointUnpacker::Result::Broken},
        {"whole", record, PointUnpacker::Result::Point},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointUnpacker unpacker;
        JournalPoint read{};
        std::size_t length = 0;
        EXPECT_EQ(unpacker.Take(c.bytes.data(), c.bytes.size(), read, length), c.result);
    }
}

}  // namespace
