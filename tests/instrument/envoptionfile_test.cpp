/*
 * Checks a fixed-layout instrument record byte by byte: its defaults, its file on disk, its
 * checksum, and the flags and limits worked out from it. The image starts with 22 bytes of header,
 * then blocks of 96, 80 and 1480 bytes at offsets 22, 118 and 198; the first 1680 bytes go to
 * disk, while identity and instrument data follow and stay in memory. Tests that need a model
 * first put in serial, instrument option word and config byte, then call DeriveFlags, and only
 * then SetDefaults or the queries, which depend on those flags. The program folder and current
 * record are program-wide state behind InstrumentRecords().
 */
#include "instrument/envoptionfile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "instrument/crc16.h"
#include "platform/errors.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_dir.h"

namespace {

namespace layout = envoption_layout;
using testing::StrEq;
using testing::ThrowsMessage;

// Binary mode keeps the bytes as stored, with no newline translation. A file that cannot be opened
// yields an empty vector instead of an error, so a test has to check the size before it indexes
// the result.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates what was there, so the file ends up with exactly these bytes. An
// empty vector leaves a file of 0 bytes, which the exit test uses as its "empty" case.
void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Takes the record by const reference, so the read-only Image() is chosen and the change count
// does not move. Nothing checks the range: offset + count must stay within layout::kImageBytes.
std::vector<std::uint8_t> BytesAt(const TEnvoptionfile& record, std::size_t offset,
                                  std::size_t count) {
    const auto image = record.Image();
    return std::vector<std::uint8_t>(image.begin() + offset, image.begin() + offset + count);
}

// The identity that a 'J' exchange with an instrument would leave in the record.
void ReceiveIdentity(TEnvoptionfile& record, char modelLetter, std::uint16_t optionWord,
                     std::uint8_t configByte15 = 0) {
    // Two letters, the model letter and five digits make exactly 8 characters, so the identity
    // serial is filled without padding or cutting. This only supplies the inputs; the flags stay
    // as they were until the test calls DeriveFlags.
    record.SetIdentity(std::string("KX") + modelLetter + "12345");
    record.Set(layout::kInstrumentOptionWord, optionWord);
    record.SetConfigByte15(configByte15);
}

class EnvoptionfileTest : public testing::Test {
protected:
    // The program folder and the current record outlive a single test. Without this reset a folder
    // set by one test would still be known in ProgramFolderMustBeKnown, which expects none.
    void TearDown() override { InstrumentRecords().Reset(); }
};

// --- Defaults ---

TEST_F(EnvoptionfileTest, FreshRecordHoldsTheTorvaneDefaultsAsBytes) {
    const TEnvoptionfile record;
    struct Case {
        const char* field;
        std::size_t offset;
        // Integers are little-endian: 100000 = 0x000186A0 becomes A0 86 01 00. In a real the
        // leading one of the mantissa is implied, so a power of two has only its exponent byte:
        // 32.0 = 2^5 gives 5 + 129 = 134 = 0x86, and 0.5 = 2^-1 gives 0x80.
        std::vector<std::uint8_t> bytes;
    };
    // Byte images worked out by hand from the field table (Real48: exponent byte, bias 129).
    const Case cases[] = {
        {"version", 2, {0x02, 0x00}},
        {"checksum (never computed)", 4, {0, 0, 0, 0}},
        {"stored serial", 8, {'K', 'X', 'A', '0', '4', '0', '0', '0'}},
        {"block 1 length", 22, {96, 0}},
        {"DDS limit 32.0", 36, {0x86, 0, 0, 0, 0, 0}},
        {"LPF 10 Hz switch 0.5", 96, {0x80, 0, 0, 0, 0, 0}},
        {"DC max rate 100000", 108, {0xA0, 0x86, 0x01, 0x00}},
        {"block 2 length", 118, {80, 0}},
        {"option word", 178, {0, 0}},
        {"user option word 60000", 180, {0x60, 0xEA}},
        {"CE overload code 37600", 188, {0xE0, 0x92}},
        {"block 3 length 1480", 198, {0xC8, 0x05}},
        {"X adcoffset 26843.55", 210, {0x8F, 0x9A, 0x99, 0x19, 0xB7, 0x51}},
        {"Y ADCgain 0.0001526", 380, {0x74, 0x61, 0x26, 0x40, 0x03, 0x20}},
        {"el_gain 0.4", 550, {0x7F, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {"CA_gain 8/3", 562, {0x82, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}},
        {"range 10A offset 0", 568, {0, 0, 0, 0, 0, 0}},
        {"range 10A gain 1.0", 652, {0x81, 0, 0, 0, 0, 0}},
        {"range 1pA gain 1.0", 730, {0x81, 0, 0, 0, 0, 0}},
        {"ac_dacAC 41810", 1052, {0x52, 0xA3}},
        {"FastScan current offset 32768.0", 1148, {0x90, 0, 0, 0, 0, 0}},
        {"FastScan current gain 1.3", 1154, {0x81, 0x66, 0x66, 0x66, 0x66, 0x26}},
        {"identity serial", 1680, {'K', 'X', 'A', '0', '4', '0', '0', '0'}},
        {"checksum copy, kind, release 2236, byte 2",
         1688,
         {0, 0, 0, 0, 0, 0, 0xBC, 0x08, 2, 0, 0, 0}},
        {"instrument serial", 1700, {'K', 'X', 'A', '0', '4', '0', '0', '0'}},
        {"instrument option word 86", 1718, {86, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(BytesAt(record, c.offset, c.bytes.size()), c.bytes);
    }
    EXPECT_EQ(record.GetStoredSerial(), "KXA04000");
    EXPECT_EQ(record.Get(layout::kOptionWord), 0);
    // The release number 2236 is stored as the word 0x08BC and shown as thousands, a point and the
    // remainder.
    EXPECT_EQ(record.GetReleaseText(), "2.236");
}

// The checksums below were computed from a record image built independently, field by field,
// from the default tables; a wrong default anywhere in the three blocks changes them.
TEST_F(EnvoptionfileTest, DefaultBlocksMatchTheIndependentlyBuiltImage) {
    struct Case {
        const char* model;
        char letter;
        std::uint16_t instrumentWord;
        std::uint16_t checksum;
    };
    // The instrument word and the serial lie outside the three blocks, so they reach the checksum
    // only through the defaults they select. Bits 8, 9 and 11 therefore share 0x1632: each of them
    // leads to the same set of defaults.
    const Case cases[] = {
        {"plain Torvane", 'A', 86, 0xDAA7},
        {"Brisane", 'B', 86, 0xD760},
        {"Mirlo", 'A', 0x4000, 0xA5D0},
        {"GemmelS", 'A', 0x0100, 0x1632},
        {"Dunmere", 'A', 0x0300, 0x1632},
        {"instrument bit 9 alone", 'A', 0x0200, 0x1632},
        {"power edition (bit 11)", 'A', 0x0800, 0x1632},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TEnvoptionfile record;
        ReceiveIdentity(record, c.letter, c.instrumentWord);
        // Must come between the identity and SetDefaults. The defaults are chosen from the flags,
        // so without this step a Brisane or Mirlo would get the values of the flags the record
        // started with, those of a plain Torvane.
        record.DeriveFlags();
        record.SetDefaults();
        EXPECT_EQ(record.ComputeChecksum(), c.checksum);
    }
}

TEST_F(EnvoptionfileTest, ModelDependentDefaultsFollowTheFlagsAtTheTimeOfTheCall) {
    struct Case {
        const char* model;
        char letter;
        std::uint16_t instrumentWord;
        long double elGain;
        // The gain 8/3 has no finite binary or decimal form, so the table holds three times the
        // value: 8 stands for 8/3 and 3 for a gain of 1. The comparison below multiplies the
        // stored gain by 3 to match.
        long double caGainTimes3;
        std::uint16_t acDacAc;
        std::uint16_t ceOverload;
        long double adcOffset;
        long double adcGain;
    };
    // Each column follows its own condition. Brisane and Mirlo share elGain, caGain and the
    // overload code, only Mirlo changes the offset and the sign of the ADC gain, and bits 8 and 11
    // select 57380 for acDacAc. The last row combines two of these: Brisane gains together with
    // the 57380 of bit 11.
    const Case cases[] = {
        {"plain Torvane", 'A', 86, 0.4L, 8, 41810, 37600, 26843.55L, 0.0001526L},
        {"Brisane", 'B', 86, 1, 3, 41810, 28200, 26843.55L, 0.0001526L},
        {"Mirlo", 'A', 0x4000, 1, 3, 24768, 28200, 32768, -0.0001526L},
        {"GemmelS", 'A', 0x0100, 0.4L, 8, 57380, 37600, 26843.55L, 0.0001526L},
        {"Dunmere", 'A', 0x0300, 0.4L, 8, 57380, 37600, 26843.55L, 0.0001526L},
        {"Brisane with bit 11", 'B', 0x0800, 1, 3, 57380, 28200, 26843.55L, 0.0001526L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TEnvoptionfile record;
        ReceiveIdentity(record, c.letter, c.instrumentWord);
        record.DeriveFlags();
        record.SetDefaults();
        // Real48 keeps 40 significant bits, so compare to 1e-11 relative.
        EXPECT_NEAR(record.Get(layout::kElGain), c.elGain, 1e-11L);
        EXPECT_NEAR(record.Get(layout::kCaGain) * 3, c.caGainTimes3, 1e-11L);
        EXPECT_EQ(record.Get(layout::kAcDacAc), c.acDacAc);
        EXPECT_EQ(record.Get(layout::kCeOverloadCode), c.ceOverload);
        // Both input channels receive the same defaults, so one loop checks the two field sets. A
        // default written to X alone would show up here at Y.
        for (const auto* set : {&layout::kInputChannelX, &layout::kInputChannelY}) {
            EXPECT_NEAR(record.Get(set->adcOffset), c.adcOffset, 1e-11L * c.adcOffset);
            // Mirlo's gain is negative, and a negative tolerance would make EXPECT_NEAR fail for
            // every value, hence the absolute value. The allowed difference is about 1.5e-15 for a
            // gain of 0.0001526.
            EXPECT_NEAR(record.Get(set->adcGain), c.adcGain, 1e-11L * std::fabs(c.adcGain));
        }
    }
}

TEST_F(EnvoptionfileTest, CalibrationDefaultsKeepTheFieldsTheyDoNotOwn) {
    TEnvoptionfile record;
    // These three fields lie in the calibration block but are not written by
    // SetCalibrationDefaults, so values measured for one instrument survive a reset. 1234.5 is
    // exact in binary, which allows the strict comparison after the call.
    record.Set(layout::kRfb, 1234.5L);
    record.Set(layout::kTrimDac[7], 4321);
    record.Set(layout::kAdcTrim[0], 999);
    // A value no default uses, so that finding 0.4 afterwards proves the reset did run and that
    // the kept fields were left alone on purpose.
    record.Set(layout::kElGain, 7.0L);
    record.SetCalibrationDefaults();
    EXPECT_EQ(record.Get(layout::kRfb), 1234.5L);
    EXPECT_EQ(record.Get(layout::kTrimDac[7]), 4321);
    EXPECT_EQ(record.Get(layout::kAdcTrim[0]), 999);
    EXPECT_NEAR(record.Get(layout::kElGain), 0.4L, 1e-11L);
}

// The options dialog and the calibration page reset one block at a time; a reset must not
// reach the calibration or the other options.
TEST_F(EnvoptionfileTest, EachBlockDefaultWritesOnlyItsOwnBlock) {
    const TEnvoptionfile fresh;
    struct Case {
        const char* block;
        // A pointer to the member function lets one loop run both resets. The calibration reset is
        // not in the table because it skips some fields of its block, so its block would not equal
        // a fresh one.
        void (TEnvoptionfile::*reset)();
        std::size_t offset;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"factory options", &TEnvoptionfile::SetFactoryOptionDefaults, 22, 96},
        {"public options", &TEnvoptionfile::SetPublicOptionDefaults, 118, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        TEnvoptionfile record;
        // 0xAA marks every byte as untouched. Starting from a normal fresh record would hide a
        // stray write, because the stray default would equal what was already there.
        std::ranges::fill(record.Image(), std::uint8_t{0xAA});
        (record.*c.reset)();
        // Every byte of the block is a defaulted field, so the block equals a fresh record's.
        EXPECT_EQ(BytesAt(record, c.offset, c.bytes), BytesAt(fresh, c.offset, c.bytes));
        EXPECT_EQ(BytesAt(record, 0, c.offset), std::vector<std::uint8_t>(c.offset, 0xAA));
        const std::size_t after = c.offset + c.bytes;
        // The first byte after block 1 is 22 + 96 = 118, the start of block 2; after block 2 it is
        // 118 + 80 = 198, the start of block 3. A reset that ran one byte too far would overwrite
        // the first 0xAA here.
        EXPECT_EQ(BytesAt(record, after, layout::kImageBytes - after),
                  std::vector<std::uint8_t>(layout::kImageBytes - after, 0xAA));
    }

    TEnvoptionfile record;
    std::ranges::fill(record.Image(), std::uint8_t{0xAA});
    record.SetCalibrationDefaults();
    // Only the surroundings are compared: bytes 0 to 197 before the block and everything from 198
    // + 1480 = 1678 on. Inside the block the fields that the reset does not own still hold 0xAA.
    EXPECT_EQ(BytesAt(record, 0, 198), std::vector<std::uint8_t>(198, 0xAA));
    EXPECT_EQ(BytesAt(record, 1678, layout::kImageBytes - 1678),
              std::vector<std::uint8_t>(layout::kImageBytes - 1678, 0xAA));
    // Shows that the reset wrote into the block at all; an untouched word would read 0xAAAA =
    // 43690.
    EXPECT_EQ(record.Get(layout::kCalibrationBlockLength), 1480);
    EXPECT_EQ(record.Get(layout::kAcDac0), 32768);
}

TEST_F(EnvoptionfileTest, InitSetsTheStartFlagsAndClearsTheOthers) {
    TEnvoptionfile record;
    // Each of these differs from the state Init must leave, so a member that Init forgot would
    // make the comparison of the whole flag set fail.
    record.Flags().IsMirlo = true;
    record.Flags().PowerEdition = 2;
    record.Flags().BoosterKind = 3;
    record.SetNoExtendedRange(true);
    record.Init();

    // Starts from an all-default flag set and switches on the five start flags. HasCoul is among
    // them, although deriving from the default instrument word 86 = 0x56 (bits 1, 2, 4 and 6)
    // would not set it, so the flags after Init and after DeriveFlags differ for the same record.
    DerivedFlags expected;
    expected.HasBiStat = true;
    expected.HasLinScan = true;
    expected.HasCoul = true;
    expected.HasHiSens = true;
    expected.HasFRA = true;
    EXPECT_EQ(record.Flags(), expected);
    EXPECT_FALSE(record.NoExtendedRange());
    EXPECT_FALSE(record.Synchronized());
}

// --- Typed access ---

TEST_F(EnvoptionfileTest, Real48FieldsRoundTripAndRefuseTooLargeValues) {
    TEnvoptionfile record;
    record.Set(layout::kCfb, -2.5L);
    // 2.5 = 2 x 1.25, so the exponent byte is 1 + 129 = 0x82. The fraction 0.25 gives 0x20 in the
    // last byte, and the minus sign adds the top bit: 0x20 + 0x80 = 0xA0.
    EXPECT_EQ(BytesAt(record, 988, 6), (std::vector<std::uint8_t>{0x82, 0, 0, 0, 0, 0xA0}));
    EXPECT_EQ(record.Get(layout::kCfb), -2.5L);

    // Real48 ends near 1.7e38, so 1e40 cannot be stored. The conversion has to fail before any of
    // the six bytes is written, or the field would be left half changed.
    EXPECT_THROW(record.Set(layout::kCfb, 1e40L), platform::OverflowError);
    EXPECT_EQ(record.Get(layout::kCfb), -2.5L) << "a refused value leaves the field";
}

TEST_F(EnvoptionfileTest, IndexedFieldsOutsideTheirArrayRaise) {
    // Each real takes 6 bytes. The 14 gains start at 652, so index 13 is at 652 + 13 x 6 = 730,
    // and index 14 below is the first one refused.
    EXPECT_EQ(layout::kCurrentRangeGain[13].Offset(), 730u);
    // Channel Y starts at 372, its gain array 14 bytes further on, and index 15 adds 15 x 6 = 90,
    // which gives 476.
    EXPECT_EQ(layout::kInputChannelY.gain[15].Offset(), 372u + 14 + 90);
    EXPECT_EQ(layout::AcCalStageField(4, 1, 4).Offset(), 1480u);
    // The last calibration field: 1672 + 6 = 1678, exactly the end of block 3. An index formula
    // that went any higher would reach past the calibration block.
    EXPECT_EQ(layout::AcCalRangeField(7, 1, 1).Offset(), 1672u);
    EXPECT_THAT([] { (void)layout::kCurrentRangeGain[14]; },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    EXPECT_THAT([] { (void)layout::AcCalStageField(5, 0, 0); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    // A real needs 6 bytes and only 5 remain from this offset, so the field would end one byte
    // outside the image. The check is made when the field is created, before any record is
    // accessed.
    EXPECT_THAT([] { (void)layout::Real48Field(layout::kImageBytes - 5); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
}

// --- Record file ---

TEST_F(EnvoptionfileTest, SaveWritesExactlyTheStoredBytesWithVersion2) {
    TempDir dir;
    TEnvoptionfile record;
    // A wrong version on purpose: saving has to write 2 whatever the record holds.
    record.Set(layout::kVersion, 7);
    record.Set(layout::kCurrentRangeGain[3], 1.25L);
    record.SaveToFile(dir / "cal.kos");

    const std::vector<std::uint8_t> file = ReadAll(dir / "cal.kos");
    // ASSERT rather than EXPECT, because the lines below index into the file and must not run on a
    // shorter one.
    ASSERT_EQ(file.size(), 1680u);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[3], 0);
    const auto stored = record.StoredBytes();
    // The record is read after the save and still equals the file, so saving also set the version
    // to 2 in the record itself and did not only patch the written copy.
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), file.begin()));
    // Lists what else is in the folder and compares it with an empty list, so a failure prints the
    // names of the files left behind. Saving goes through a temporary file and a rename, and the
    // temporary name must be gone afterwards.
    EXPECT_EQ(std::vector<std::string>(), [&] {
        std::vector<std::string> leftovers;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename() != "cal.kos") leftovers.push_back(entry.path().string());
        return leftovers;
    }()) << "no temporary file stays behind";

    TEnvoptionfile loaded;
    const RecordLoadResult result = loaded.LoadFromFile(dir / "cal.kos");
    EXPECT_TRUE(result.fileFound);
    EXPECT_TRUE(result.IsComplete());
    EXPECT_EQ(result.bytesRead, 1680u);
    EXPECT_EQ(loaded.Get(layout::kCurrentRangeGain[3]), 1.25L);
    EXPECT_TRUE(std::ranges::equal(loaded.StoredBytes(), record.StoredBytes()));
}

TEST_F(EnvoptionfileTest, LoadingLeavesTheIdentityAndTakesOnlyTheFirst1680Bytes) {
    TempDir dir;
    // 20 bytes longer than a record. The identity serial begins at offset 1680, so a load that
    // took the whole file would overwrite it with 0x11 bytes.
    std::vector<std::uint8_t> bytes(1700, 0x11);
    WriteAll(dir / "long.kos", bytes);
    TEnvoptionfile record;
    const RecordLoadResult result = record.LoadFromFile(dir / "long.kos");
    EXPECT_EQ(result.bytesRead, 1680u);
    // LoadFromFile takes over a version it does not know, here 0x1111, and does not refuse the
    // data. Whether a record may be written back is a separate question, answered by IsUsable().
    EXPECT_EQ(record.Get(layout::kVersion), 0x1111);
    EXPECT_EQ(record.GetText(layout::kIdentitySerial), "KXA04000");
}

TEST_F(EnvoptionfileTest, MissingFileGivesTheDefaults) {
    TempDir dir;
    TEnvoptionfile record;
    record.Set(layout::kOptionWord, 0x00FF);
    record.SetText(layout::kStoredSerial, "KXB99999");
    // A missing file is not an error: the result has no message and the record is set back to
    // defaults, so the two values set above have to disappear.
    const RecordLoadResult result = record.LoadFromFile(dir / "torvane.kos");
    EXPECT_FALSE(result.fileFound);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(record.Get(layout::kOptionWord), 0);
    EXPECT_EQ(record.GetStoredSerial(), "KXA04000");
    EXPECT_TRUE(std::ranges::equal(record.StoredBytes(), TEnvoptionfile().StoredBytes()));
}

TEST_F(EnvoptionfileTest, ShortFileReplacesOnlyItsLengthAndIsReported) {
    TempDir dir;
    const std::filesystem::path path = dir / "short.kos";
    WriteAll(path, std::vector<std::uint8_t>(100, 0xEE));
    TEnvoptionfile record;
    // A second fresh record serves as the reference for the bytes the short file does not reach.
    // The 100 bytes end inside block 1, which covers 22 to 117, so the loaded record is a mixture
    // of file data and previous values.
    const TEnvoptionfile before;
    const RecordLoadResult result = record.LoadFromFile(path);

    EXPECT_TRUE(result.fileFound);
    EXPECT_FALSE(result.IsComplete());
    EXPECT_EQ(result.bytesRead, 100u);
    EXPECT_EQ(result.message, path.string() +
                                  ": the record file holds only 100 of 1680 bytes; the rest of "
                                  "the record keeps its previous values");
    const auto image = record.Image();
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 100, [](auto b) { return b == 0xEE; }));
    EXPECT_TRUE(std::equal(image.begin() + 100, image.end(), before.Image().begin() + 100));
}

TEST_F(EnvoptionfileTest, ChecksumMismatchIsReportedAndTheDataKept) {
    TempDir dir;
    const std::filesystem::path path = dir / "edited.kos";
    TEnvoptionfile saved;
    // Needed for the matching case. A new record stores checksum 0, which does not match its
    // default blocks, and SaveToFile writes the stored value without recomputing it.
    saved.UpdateChecksum();
    saved.SaveToFile(path);
    TEnvoptionfile consistent;
    const RecordLoadResult good = consistent.LoadFromFile(path);
    EXPECT_TRUE(good.checksumMatches);
    EXPECT_EQ(good.message, "");

    saved.Set(layout::kElGain, 0.5L);  // edited after the checksum was taken
    saved.SaveToFile(path);
    TEnvoptionfile record;
    const RecordLoadResult result = record.LoadFromFile(path);
    EXPECT_TRUE(result.IsComplete());
    EXPECT_FALSE(result.checksumMatches);
    // 55975 is 0xDAA7, the checksum of a plain Torvane's default blocks in the table further up.
    // 12611 is the value over the same blocks with el_gain changed from 0.4 to 0.5.
    EXPECT_EQ(result.message,
              path.string() +
                  ": the stored checksum 55975 does not match the blocks (12611); they were "
                  "changed after the last synchronisation or the file is damaged");
    EXPECT_EQ(record.Get(layout::kElGain), 0.5L) << "the loaded data is kept";
}

TEST_F(EnvoptionfileTest, UnreadableFileRaisesAndLeavesTheRecord) {
    TempDir dir;
    // A folder of that name exists but cannot be read as a file. This must raise and not count as
    // a missing file, because a missing file replaces the record with defaults.
    std::filesystem::create_directory(dir / "folder.kos");
    TEnvoptionfile record;
    record.Set(layout::kOptionWord, 0x0808);
    // The reason is English under any locale, like every other file error.
    const GermanLocale german;
    // Where the German locale is not installed the test fails here instead of passing without
    // having proved anything about the language of the message.
    ASSERT_TRUE(german.Available());
    EXPECT_THAT([&] { record.LoadFromFile(dir / "folder.kos"); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot read '" + (dir / "folder.kos").string() + "': Is a directory")));
    EXPECT_EQ(record.Get(layout::kOptionWord), 0x0808);
}

TEST_F(EnvoptionfileTest, FailedSaveRaisesAndLeavesWhatIsInPlace) {
    TempDir dir;
    TEnvoptionfile record;
    EXPECT_THROW(record.SaveToFile(dir / "missing" / "torvane.kos"), platform::FileError);
    // A folder in place of the file: the rename fails and the folder stays.
    std::filesystem::create_directory(dir / "torvane.kos");
    EXPECT_THROW(record.SaveToFile(dir / "torvane.kos"), platform::FileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "torvane.kos"));
}

TEST_F(EnvoptionfileTest, LoadAtStartUsesTheProgramFolderAndCopiesTheChecksum) {
    TempDir dir;
    TEnvoptionfile saved;
    saved.UpdateChecksum();
    const std::uint32_t checksum = saved.Get(layout::kChecksum);
    // SaveAtExit takes no path and writes torvane.kos into the program-wide folder, so the folder
    // has to be set first. This record was never loaded at start and is still written, so only a
    // load that went wrong holds the write back.
    InstrumentRecords().SetProgramFolder(dir.Path());
    saved.SaveAtExit();
    EXPECT_EQ(ReadAll(dir / "torvane.kos").size(), 1680u);

    // Forgets the folder, so that finding it again below proves that LoadAtStart sets it.
    InstrumentRecords().Reset();
    TEnvoptionfile record;
    const RecordLoadResult result = record.LoadAtStart(dir.Path());
    EXPECT_TRUE(result.fileFound);
    EXPECT_EQ(InstrumentRecords().ProgramFolder(), dir.Path());
    // The copy sits at offset 1688, behind the 1680 stored bytes, so the file cannot bring it
    // back. LoadAtStart fills it from the stored checksum, and CheckSynchronized later compares
    // this copy with the instrument's value.
    EXPECT_EQ(record.Get(layout::kChecksumCopy), checksum);
    // Resets the copy to 0 as well, so calling this after LoadAtStart discards the value that was
    // just copied.
    record.SetIdentityDefaults();
    EXPECT_EQ(record.Get(layout::kChecksumCopy), 0u);
}

TEST_F(EnvoptionfileTest, ExitWritesBackOnlyARecordThatReadWhole) {
    // A whole record whose checksum does not match is normal (calibration edits not yet
    // synchronised); a short or unreadable file would be lost if defaults went over it.
    TEnvoptionfile whole;
    whole.UpdateChecksum();
    std::vector<std::uint8_t> mismatched(whole.StoredBytes().begin(), whole.StoredBytes().end());
    // Offset 200 lies in block 3, just behind its length word. The change breaks the checksum but
    // leaves the version and the three block lengths intact, so the file still counts as a whole
    // record.
    mismatched[200] ^= 0x5A;
    // 1,680 bytes of something else: a version word the writers never write.
    std::vector<std::uint8_t> foreign = mismatched;
    foreign[2] = 0x37;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool folder;  // a folder in the file's place: the file cannot be read
        // Also the expected IsUsable() wherever the load returns a result. A file that must not be
        // written back has to keep its exact bytes and size.
        bool writtenBack;
        bool danglingLink = false;  // a link to a file that is not there now
    };
    const Case cases[] = {
        {"checksum mismatch", mismatched, false, true},
        {"short", {mismatched.begin(), mismatched.begin() + 840}, false, false},
        {"no record", foreign, false, false},
        {"empty", {}, false, false},
        {"unreadable", {}, true, false},
        {"link to a missing file", {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "torvane.kos";
        if (c.folder)
            std::filesystem::create_directory(path);
        else if (c.danglingLink)
            std::filesystem::create_symlink(dir / "unmounted" / "torvane.kos", path);
        else
            WriteAll(path, c.bytes);
        TEnvoptionfile record;
        // Both cases raise instead of giving defaults. For the link this matters: its target may
        // only be temporarily out of reach, and treating it as a missing file would allow defaults
        // to be written at exit.
        if (c.folder || c.danglingLink) {
            EXPECT_THROW((void)record.LoadAtStart(dir.Path()), platform::FileError);
        } else {
            const RecordLoadResult result = record.LoadAtStart(dir.Path());
            EXPECT_FALSE(result.message.empty());
            EXPECT_EQ(result.IsUsable(), c.writtenBack);
            EXPECT_EQ(result.message.ends_with("; the file is kept as it is"), !c.writtenBack);
        }
        // An edit made while the program ran, so that a write shows.
        record.SetText(layout::kStoredSerial, "EDITED01");
        // Must neither write nor raise after a load that failed or was incomplete, so the record
        // has to remember how LoadAtStart ended, even when that was an exception.
        record.SaveAtExit();
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
            continue;
        }
        if (c.danglingLink) {
            // is_symlink looks at the link itself and exists follows it. Together they show that
            // the link was not replaced by a regular file and that no file was created at its
            // target.
            EXPECT_TRUE(std::filesystem::is_symlink(path));
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const std::vector<std::uint8_t> after = ReadAll(path);
        // Works in both directions. For the mismatch case the serial EDITED01 has to make the
        // bytes differ; for the short, foreign and empty files they must be identical.
        EXPECT_EQ(after == c.bytes, !c.writtenBack);
        EXPECT_EQ(after.size(), c.writtenBack ? 1680u : c.bytes.size());
    }
}

TEST_F(EnvoptionfileTest, ProgramFolderMustBeKnown) {
    TEnvoptionfile record;
    // Without a folder the name alone would refer to the current working directory. Saving and
    // loading both refuse this, with a message that says which of the two was attempted.
    EXPECT_THAT([&] { record.SaveToProgramFolder(); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot write 'torvane.kos': the program folder is not set")));
    EXPECT_THAT([&] { record.LoadFromProgramFolder(); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot read 'torvane.kos': the program folder is not set")));
}

// --- Checksum ---

TEST_F(EnvoptionfileTest, ChecksumCoversTheThreeBlocksOnly) {
    TEnvoptionfile record;
    // Clears the defaults so that the checksum can be worked out by hand. The length words belong
    // to the blocks and were cleared too, so they are set again and are the only non-zero bytes
    // the checksum sees.
    std::ranges::fill(record.StoredBytes(), std::uint8_t{0});
    record.Set(layout::kFactoryBlockLength, 96);
    record.Set(layout::kPublicBlockLength, 80);
    record.Set(layout::kCalibrationBlockLength, 1480);
    record.UpdateChecksum();
    // Worked out bit by bit over the 1656 block bytes.
    EXPECT_EQ(BytesAt(record, 4, 4), (std::vector<std::uint8_t>{0xB4, 0x45, 0, 0}));
    // UpdateChecksum writes the stored checksum and the copy together. The CRC has 16 bits and the
    // fields have 32, so the upper half is 0.
    EXPECT_EQ(record.Get(layout::kChecksumCopy), 0x45B4u);

    struct Case {
        const char* where;
        std::size_t offset;
        bool counts;
    };
    const Case cases[] = {
        {"byte 0", 0, false},         {"version", 2, false},
        {"stored serial", 8, false},  {"gap before block 1", 21, false},
        {"block 1 first", 22, true},  {"block 2 option word", 178, true},
        {"block 3 first", 198, true}, {"block 3 middle", 900, true},
        {"block 3 last", 1677, true}, {"after the blocks", 1678, false},
        {"identity", 1690, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TEnvoptionfile changed = record;
        // Flipping a single bit is enough, since a CRC changes with any single-bit change of its
        // input. The offsets straddle the borders: 21 and 22 at the start of block 1, 1677 and
        // 1678 at the end of block 3.
        changed.Image()[c.offset] ^= 0x01;
        EXPECT_EQ(changed.ComputeChecksum() != 0x45B4, c.counts);
    }
}

// --- Identity and synchronisation ---

TEST_F(EnvoptionfileTest, SetIdentityFromTheUsbSerial) {
    struct Case {
        std::string usbSerial;
        std::string identitySerial;
        std::uint16_t kind;
        std::string serialNumber;
    };
    // The third character gives the kind: 'A' is 0, 'B' is 1, and a lower-case 'b' is 5 while
    // being stored as 'B'. The identity serial is cut or padded with zero bytes to 8 characters.
    // The serial number is the text after the first two characters and is not cut, so KXA0400012
    // keeps all of A0400012.
    const Case cases[] = {
        {"KXA04000", "KXA04000", 0, "A04000"},
        {"KXB12345", "KXB12345", 1, "B12345"},
        {"KXb12345", "KXB12345", 5, "B12345"},
        {"KXA0400012", "KXA04000", 0, "A0400012"},
        // Shorter than 8 characters: padded, not refused.
        {"KXb12", std::string("KXB12\0\0\0", 8), 5, "B12"},
        {"", std::string(8, '\0'), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usbSerial);
        TEnvoptionfile record;
        record.SetIdentity(c.usbSerial);
        EXPECT_EQ(record.GetText(layout::kIdentitySerial), c.identitySerial);
        EXPECT_EQ(record.Get(layout::kUsbSerialKind), c.kind);
        EXPECT_EQ(record.GetSerialNumber(), c.serialNumber);
    }
}

TEST_F(EnvoptionfileTest, SynchronisedWhenSerialAndChecksumCopyMatchTheInstrument) {
    struct Case {
        const char* name;
        std::string identitySerial;
        std::uint32_t checksumCopy;
        std::uint32_t instrumentChecksum;
        bool synchronised;
    };
    // "KXA04000" is also the default stored serial, so only the fourth row differs in the serial.
    // The last row shows that all 32 bits count: 0x1234 and 0x00011234 agree in the low word and
    // are still different.
    const Case cases[] = {
        {"serial and checksum match", "KXA04000", 0x1234, 0x1234, true},
        // A fresh channel: copy 0, the instrument holds blocks with a real checksum.
        {"fresh channel", "KXA04000", 0, 0x1234, false},
        // The same with an instrument that reports 0: equal values, so synchronised.
        {"fresh channel, instrument reports 0", "KXA04000", 0, 0, true},
        {"other serial", "KXA04001", 0x1234, 0x1234, false},
        {"high word differs", "KXA04000", 0x1234, 0x00011234, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        record.SetText(layout::kIdentitySerial, c.identitySerial);
        record.Set(layout::kChecksumCopy, c.checksumCopy);
        record.Set(layout::kInstrumentChecksum, c.instrumentChecksum);
        EXPECT_EQ(record.CheckSynchronized(), c.synchronised);
        // CheckSynchronized returns the answer and also keeps it, so that Synchronized() can be
        // asked later without comparing again.
        EXPECT_EQ(record.Synchronized(), c.synchronised);
    }
}

TEST_F(EnvoptionfileTest, AdoptingTheIdentitySerialMakesTheCheckSucceed) {
    TEnvoptionfile record;
    record.SetIdentity("KXB77777");
    record.AdoptIdentitySerial();
    EXPECT_EQ(record.GetStoredSerial(), "KXB77777");
    // What the instrument reports after the blocks were uploaded.
    record.Set(layout::kInstrumentChecksum, record.ComputeChecksum());
    // Needs both halves: the stored serial equal to the identity serial, and the checksum copy
    // equal to the instrument's value. A new record's copy is 0, so it must have been brought up
    // to date by now. The serial lies outside the blocks, so adopting it does not alter the
    // checksum.
    EXPECT_TRUE(record.CheckSynchronized());
}

TEST_F(EnvoptionfileTest, ReleaseText) {
    TEnvoptionfile record;
    record.Set(layout::kReleaseNumber, 5);
    // The remainder is padded to three digits; without that, release 5 would read 0.5 and look
    // newer than 0.005.
    EXPECT_EQ(record.GetReleaseText(), "0.005");
    record.Set(layout::kReleaseNumber, 12000);
    EXPECT_EQ(record.GetReleaseText(), "12.000");
}

// --- Derived flags ---

TEST_F(EnvoptionfileTest, DeriveFlagsFromLetterOptionWordAndConfigByte) {
    struct Case {
        const char* name;
        char letter;
        std::uint16_t word;
        std::uint8_t config15;
        DerivedFlags flags;
    };
    // Builds an expected flag set by switching on each member passed in and leaving the rest at
    // their defaults. Because whole sets are compared, a row also fails when DeriveFlags sets a
    // flag that is not listed.
    auto flags = [](auto... set) {
        DerivedFlags f;
        (..., (f.*set = true));
        return f;
    };
    using F = DerivedFlags;
    // Several bits mean something only in combination. Bit 8 is GemmelS alone but Dunmere together
    // with bit 9, and the config bits count only for a Dunmere. Bit 7 is Pellix for letter A but
    // not for B. With bit 14 set, bit 7 or 13 also turns on IsBrisane for letter A, while bit 13
    // gives IsBrisaneHigh with letter B and IsPellixEHigh with bit 12.
    const Case cases[] = {
        {"86, letter A", 'A', 86, 0,
         flags(&F::HasBiStat, &F::HasLinScan, &F::HasHiSens, &F::HasFRA)},
        {"nothing", 'A', 0, 0xFF, flags()},
        {"bits 3 and 5", 'A', 0x0028, 0, flags(&F::HasCoul, &F::Has20V)},
        {"bits 8 and 9: Dunmere", 'A', 0x0300, 0, flags(&F::IsDunmere, &F::InstrumentBit9)},
        {"Dunmere with config bits 0 and 2", 'A', 0x0300, 0x05,
         flags(&F::IsDunmere, &F::InstrumentBit9, &F::Is100mAVariant, &F::IsIOVariant)},
        {"config bits without Dunmere", 'A', 0x0100, 0x05, flags(&F::IsGemmelS)},
        {"bit 8 alone: GemmelS", 'A', 0x0100, 0, flags(&F::IsGemmelS)},
        {"letter B with bit 7", 'B', 0x0080, 0, flags(&F::IsBrisane)},
        {"letter A with bit 7: Pellix", 'A', 0x0080, 0, flags(&F::IsPellix)},
        {"letter A with bits 7 and 14", 'A', 0x4080, 0,
         flags(&F::IsMirlo, &F::IsBrisane, &F::IsPellix)},
        {"letter A with bits 13 and 14", 'A', 0x6000, 0, flags(&F::IsMirlo, &F::IsBrisane)},
        {"letter B with bit 13", 'B', 0x2000, 0, flags(&F::IsBrisane, &F::IsBrisaneHigh)},
        {"letter D", 'D', 0, 0, flags(&F::IsModelLetterD)},
        {"bits 10 and 11", 'A', 0x0C00, 0, flags(&F::InstrumentBit10, &F::HasPowerEdition)},
        {"bit 12: PellixE", 'A', 0x1000, 0, flags(&F::IsPellixE)},
        {"bits 12 and 13", 'A', 0x3000, 0, flags(&F::IsPellixE, &F::IsPellixEHigh)},
        {"bits 0 and 15 unused", 'A', 0x8001, 0, flags()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        ReceiveIdentity(record, c.letter, c.word, c.config15);
        // These two values do not come from the serial or the option word. DeriveFlags must leave
        // them alone, or deriving again would lose what was set for the connected hardware.
        record.Flags().PowerEdition = 3;
        record.Flags().BoosterKind = 2;
        record.DeriveFlags();
        DerivedFlags expected = c.flags;
        expected.PowerEdition = 3;  // not derived: kept
        expected.BoosterKind = 2;
        EXPECT_EQ(record.Flags(), expected);
        EXPECT_EQ(record.IsGemmelS(), c.flags.IsGemmelS);
    }
}

// --- Queries ---

TEST_F(EnvoptionfileTest, OptionQueriesTestTheOptionWordOfBlock2) {
    struct Case {
        std::uint16_t optionWord;
        bool edoubler, plus, extended, booster, tessel32, plusTypeII, brisane8V, e50, fastScan,
            boosterTypeII;
    };
    // Most rows set one bit; the combined rows show the dependencies. Bit 10 counts only with bit
    // 4 (0x0410), and bit 14 only with bit 7 (0x4080). Bit 11 means 8 V only without bit 4, so
    // 0x0810 answers as a Brisane plus and not as an 8 V type.
    const Case cases[] = {
        {0x0000, false, false, false, false, false, false, false, false, false, false},
        {0x0008, true, false, false, false, false, false, false, false, false, false},
        {0x0010, false, true, false, false, false, false, false, false, false, false},
        {0x0040, false, false, true, false, false, false, false, false, false, false},
        {0x0080, false, false, false, true, false, false, false, false, false, false},
        {0x0200, false, false, false, false, true, false, false, false, false, false},
        {0x0400, false, false, false, false, false, false, false, false, false, false},
        {0x0410, false, true, false, false, false, true, false, false, false, false},
        {0x0800, false, false, false, false, false, false, true, false, false, false},
        {0x0810, false, true, false, false, false, false, false, false, false, false},
        {0x1000, false, false, false, false, false, false, false, true, false, false},
        {0x2000, false, false, false, false, false, false, false, false, true, false},
        {0x4000, false, false, false, false, false, false, false, false, false, false},
        {0x4080, false, false, false, true, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option word 0x" << std::hex << c.optionWord);
        TEnvoptionfile record;
        // The instrument's own word must not matter.
        record.Set(layout::kInstrumentOptionWord, 0xFFFF);
        record.Set(layout::kOptionWord, c.optionWord);
        EXPECT_EQ(record.HasEdoubler(), c.edoubler);
        EXPECT_EQ(record.IsBrisanePlus(), c.plus);
        EXPECT_EQ(record.HasExtendedRange(), c.extended);
        EXPECT_EQ(record.HasBooster(), c.booster);
        EXPECT_EQ(record.HasTessel32(), c.tessel32);
        EXPECT_EQ(record.IsBrisanePlusTypeII(), c.plusTypeII);
        EXPECT_EQ(record.IsBrisane8V(), c.brisane8V);
        EXPECT_EQ(record.HasE50Module(), c.e50);
        EXPECT_EQ(record.HasFastScan(), c.fastScan);
        EXPECT_EQ(record.HasBoosterTypeII(), c.boosterTypeII);
    }
}

TEST_F(EnvoptionfileTest, UserOptionsTouchOnlyTheirBit) {
    TEnvoptionfile record;  // user option word 60000 = 0xEA60
    EXPECT_FALSE(record.GetAutoChargeCalc());
    EXPECT_FALSE(record.GetMEA());
    record.SetAutoChargeCalc(true);
    // Bit 0 belongs to the charge option and bit 1 to MEA: 0xEA60 becomes 0xEA61, then 0xEA63, and
    // clearing bit 0 leaves 0xEA62. The upper bits of the default 60000 must come through
    // unchanged.
    EXPECT_EQ(record.Get(layout::kUserOptionWord), 0xEA61);
    record.SetMEA(true);
    EXPECT_EQ(record.Get(layout::kUserOptionWord), 0xEA63);
    EXPECT_TRUE(record.GetAutoChargeCalc());
    EXPECT_TRUE(record.GetMEA());
    record.SetAutoChargeCalc(false);
    EXPECT_EQ(record.Get(layout::kUserOptionWord), 0xEA62);
}

TEST_F(EnvoptionfileTest, MaxPotential) {
    struct Case {
        const char* name;
        char letter;
        std::uint16_t instrumentWord;
        std::uint16_t optionWord;
        std::uint8_t powerEdition;
        std::uint8_t boosterKind;
        bool noExtendedRange;
        long double volts;  // hand-worked products
    };
    // Torvane and Pellix limits are a base value times 1.066667: 10.0001 gives 10.66677...,
    // 20.0001 gives 21.33344... and 100.0001 gives 106.66680.... An E50 module divides the result
    // by 50, as in 4.0001 / 50 = 0.080002. A Torvane booster is scaled only when the
    // no-extended-range flag is set: 100.001 becomes 106.66776.... Brisane values are not scaled,
    // and there the HV20 booster counts only while that flag is clear; otherwise the plain 4.0001
    // remains.
    const Case cases[] = {
        {"plain Torvane", 'A', 86, 0, 0, 0, false, 10.6667766667L},
        {"plain Torvane with E50", 'A', 86, 0x1000, 0, 0, false, 0.213335533334L},
        {"Torvane extended range", 'A', 86, 0x0040, 0, 0, true, 21.3334466667L},
        {"Torvane E doubler", 'A', 86, 0x0008, 0, 0, true, 106.6668066667L},
        {"PellixE extended range", 'A', 0x1000, 0x0040, 0, 0, true, 53.3334566667L},
        {"PellixE E doubler and extended", 'A', 0x1000, 0x0048, 0, 0, true, 106.6668066667L},
        {"Torvane booster HV20, no ext flag", 'A', 86, 0, 0, 3, true, 21.334406667L},
        {"Torvane booster HV100, flag clear", 'A', 86, 0, 0, 1, false, 100.001L},
        {"Torvane booster HV100, no ext flag", 'A', 86, 0, 0, 1, true, 106.667766667L},
        {"Mirlo", 'A', 0x4000, 0, 0, 0, false, 4.0001L},
        {"Mirlo with E50", 'A', 0x4000, 0x1000, 0, 0, false, 0.080002L},
        {"Brisane", 'B', 86, 0, 0, 0, false, 4.0001L},
        {"Brisane power edition 2", 'B', 86, 0, 2, 0, false, 20.0001L},
        {"Brisane power edition 3", 'B', 86, 0, 3, 0, false, 10.001L},
        {"Brisane power edition 3 extended", 'B', 86, 0x0040, 3, 0, false, 100.001L},
        {"Brisane 8 V", 'B', 86, 0x0800, 0, 0, false, 8.0001L},
        {"Brisane plus type II", 'B', 86, 0x0410, 0, 0, false, 10.0001L},
        {"Brisane extended range", 'B', 86, 0x0040, 0, 0, false, 10.0001L},
        {"Brisane plus", 'B', 86, 0x0010, 0, 0, false, 20.0001L},
        {"Brisane booster HV100", 'B', 86, 0, 0, 1, true, 100.001L},
        {"Brisane booster HV20, flag clear", 'B', 86, 0, 0, 3, false, 20.001L},
        {"Brisane booster HV20, no ext flag", 'B', 86, 0, 0, 3, true, 4.0001L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        ReceiveIdentity(record, c.letter, c.instrumentWord);
        record.DeriveFlags();
        // This is the option word of block 2, not the instrument's own word that DeriveFlags has
        // just used. The instrument word decides the model, while this one decides extras such as
        // E50 or the extended range.
        record.Set(layout::kOptionWord, c.optionWord);
        record.Flags().PowerEdition = c.powerEdition;
        record.Flags().BoosterKind = c.boosterKind;
        record.SetNoExtendedRange(c.noExtendedRange);
        // The expected values are rounded to 12 significant digits.
        EXPECT_NEAR(record.MaxPotential(), c.volts, c.volts * 1e-11L);
    }
}

TEST_F(EnvoptionfileTest, ModelClassMask) {
    struct Case {
        const char* name;
        char letter;
        std::uint16_t instrumentWord;
        std::uint8_t powerEdition;
        std::uint32_t mask;
    };
    // Exactly one bit comes out even when several flags are set, so the order of the tests
    // matters. Mirlo wins over Dunmere (0x4300), Dunmere over the letter B, PellixE over 20 V
    // (0x1020) and 20 V over Pellix (0x00A0). A Brisane with a power edition above 3 belongs to no
    // class and gives 0.
    const Case cases[] = {
        {"plain Torvane", 'A', 86, 0, 1u << 0},     {"20 V", 'A', 0x0020, 0, 1u << 1},
        {"Pellix", 'A', 0x0080, 0, 1u << 2},        {"20 V before Pellix", 'A', 0x00A0, 0, 1u << 1},
        {"PellixE", 'A', 0x1020, 0, 1u << 3},       {"Brisane", 'B', 86, 0, 1u << 5},
        {"Brisane edition 1", 'B', 86, 1, 1u << 6}, {"Brisane edition 2", 'B', 86, 2, 1u << 7},
        {"Brisane edition 3", 'B', 86, 3, 1u << 8}, {"Brisane unknown edition", 'B', 86, 4, 0},
        {"GemmelS", 'A', 0x0100, 0, 1u << 10},      {"Dunmere", 'B', 0x0300, 0, 1u << 11},
        {"Mirlo", 'A', 0x4300, 0, 1u << 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        ReceiveIdentity(record, c.letter, c.instrumentWord);
        record.DeriveFlags();
        record.Flags().PowerEdition = c.powerEdition;
        EXPECT_EQ(record.ModelClassMask(), c.mask);
        // A record matches when its class bit is among the bits asked for, so extra bits do no
        // harm. With a class of 0 nothing can match, not even a mask with other bits set.
        EXPECT_EQ(record.IsModelClass(c.mask | 0x80000000u), c.mask != 0);
        EXPECT_FALSE(record.IsModelClass(~c.mask));
    }
}

TEST_F(EnvoptionfileTest, FreshRecordAnswersAsAPlainTorvane) {
    const TEnvoptionfile record;
    // No DeriveFlags call is needed here: the flags a new record starts with already lead to class
    // bit 0 and to the unscaled base of 10.0001 x 1.066667.
    EXPECT_EQ(record.ModelClassMask(), 1u);
    EXPECT_NEAR(record.MaxPotential(), 10.6667766667L, 1e-10L);
}

// --- Program-wide current record ---

TEST_F(EnvoptionfileTest, CurrentInstrumentRecordIsClearedWhenItsRecordGoes) {
    TEnvoptionfile kept;
    {
        TEnvoptionfile channelRecord;
        InstrumentRecords().SetCurrentInstrumentRecord(&channelRecord);
        EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), &channelRecord);
        InstrumentRecords().SetCurrentInstrumentRecord(&kept);
        // Changing to another record and back shows that the clearing depends on which record is
        // current at destruction, not on which was registered first.
        InstrumentRecords().SetCurrentInstrumentRecord(&channelRecord);
    }
    // The program-wide pointer does not own its record. The record's destructor has to clear it,
    // or later readers would follow a pointer to a destroyed object.
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), nullptr);

    InstrumentRecords().SetCurrentInstrumentRecord(&kept);
    { TEnvoptionfile other; }
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), &kept)
        << "another record going away leaves it";
    InstrumentRecords().SetProgramFolder("/some/folder");
    InstrumentRecords().Reset();
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), nullptr);
    EXPECT_TRUE(InstrumentRecords().ProgramFolder().empty());
}

// --- Change count ---

// A reader that keeps decoded constants relies on this: a path that changes the record but
// leaves the count would let it convert with stale calibration.
TEST_F(EnvoptionfileTest, EveryMutableAccessRaisesTheChangeCount) {
    const TempDir dir;
    {
        // Leaves a valid torvane.kos in the folder for the two load cases. The inner scope ends
        // this record before the measured ones are created.
        TEnvoptionfile source;
        source.SaveToFile(dir.Path() / kRecordFileName);
    }
    struct Case {
        const char* name;
        std::function<void(TEnvoptionfile&)> change;
    };
    // The views (Image, the blocks, the identity areas, Flags) hand out direct access, and the
    // record cannot see a later write through them, so the count has to rise when the access is
    // given. SaveToFile is listed because it sets the version in the record.
    const Case cases[] = {
        {"Set byte", [](TEnvoptionfile& r) { r.Set(layout::kIdentityByte16, 3); }},
        {"Set word", [](TEnvoptionfile& r) { r.Set(layout::kOptionWord, 0x80); }},
        {"Set dword", [](TEnvoptionfile& r) { r.Set(layout::kDcMaxRate, 5); }},
        {"Set real", [](TEnvoptionfile& r) { r.Set(layout::kInputChannelX.adcGain, 2.0L); }},
        {"SetText", [](TEnvoptionfile& r) { r.SetText(layout::kStoredSerial, "KXB1"); }},
        {"Image", [](TEnvoptionfile& r) { r.Image()[600] = 1; }},
        {"StoredBytes", [](TEnvoptionfile& r) { r.StoredBytes()[600] = 1; }},
        {"FactoryOptionBlock", [](TEnvoptionfile& r) { r.FactoryOptionBlock()[10] = 1; }},
        {"PublicOptionBlock", [](TEnvoptionfile& r) { r.PublicOptionBlock()[10] = 1; }},
        {"CalibrationBlock", [](TEnvoptionfile& r) { r.CalibrationBlock()[400] = 1; }},
        {"IdentitySent", [](TEnvoptionfile& r) { r.IdentitySent()[0] = 1; }},
        {"IdentityReceived", [](TEnvoptionfile& r) { r.IdentityReceived()[0] = 1; }},
        {"Flags", [](TEnvoptionfile& r) { r.Flags().BoosterKind = 2; }},
        {"Init", [](TEnvoptionfile& r) { r.Init(); }},
        {"SetDefaults", [](TEnvoptionfile& r) { r.SetDefaults(); }},
        {"SetCalibrationDefaults", [](TEnvoptionfile& r) { r.SetCalibrationDefaults(); }},
        {"SetIdentityDefaults", [](TEnvoptionfile& r) { r.SetIdentityDefaults(); }},
        {"LoadFromFile",
         [&](TEnvoptionfile& r) { (void)r.LoadFromFile(dir.Path() / kRecordFileName); }},
        {"LoadFromFile missing",
         [&](TEnvoptionfile& r) { (void)r.LoadFromFile(dir.Path() / "missing.kos"); }},
        {"LoadAtStart", [&](TEnvoptionfile& r) { (void)r.LoadAtStart(dir.Path()); }},
        {"SaveToFile", [&](TEnvoptionfile& r) { r.SaveToFile(dir.Path() / "saved.kos"); }},
        {"UpdateChecksum", [](TEnvoptionfile& r) { r.UpdateChecksum(); }},
        {"SetIdentity", [](TEnvoptionfile& r) { r.SetIdentity("KXb77"); }},
        {"AdoptIdentitySerial", [](TEnvoptionfile& r) { r.AdoptIdentitySerial(); }},
        {"DeriveFlags", [](TEnvoptionfile& r) { r.DeriveFlags(); }},
        {"SetNoExtendedRange", [](TEnvoptionfile& r) { r.SetNoExtendedRange(true); }},
        {"SetConfigByte15", [](TEnvoptionfile& r) { r.SetConfigByte15(4); }},
        {"SetAutoChargeCalc", [](TEnvoptionfile& r) { r.SetAutoChargeCalc(true); }},
        {"SetMEA", [](TEnvoptionfile& r) { r.SetMEA(true); }},
        {"assigned from a record of the same count",
         [](TEnvoptionfile& r) {
             const TEnvoptionfile other;
             // Establishes that both records start with the same count. An assignment that merely
             // copied the count would then leave it unchanged although the contents were replaced,
             // and a reader would miss the change.
             ASSERT_EQ(other.ChangeCount(), TEnvoptionfile().ChangeCount());
             r = other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        const std::uint64_t before = record.ChangeCount();
        c.change(record);
        EXPECT_GT(record.ChangeCount(), before);
        // LoadAtStart sets the program folder, so each case begins again without one.
        InstrumentRecords().Reset();
    }
}

TEST_F(EnvoptionfileTest, ReadingLeavesTheChangeCount) {
    TEnvoptionfile record;
    // Through the const reference the read-only overloads are chosen. The same calls on the
    // non-const record, Image() or Flags() for example, would raise the count even if nothing were
    // written.
    const TEnvoptionfile& view = record;
    const std::uint64_t before = record.ChangeCount();
    (void)view.Get(layout::kInputChannelX.adcGain);
    (void)view.Image();
    (void)view.StoredBytes();
    (void)view.CalibrationBlock();
    (void)view.Flags();
    (void)view.ComputeChecksum();
    (void)view.HasBooster();
    (void)view.MaxPotential();
    const TEnvoptionfile copy(record);
    EXPECT_EQ(record.ChangeCount(), before);
    (void)copy;
}

}  // namespace
