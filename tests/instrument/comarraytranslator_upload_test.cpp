/*
 * Checks when a translated method is sent to the instrument and what is remembered about it
 * afterwards. Start translates the method and hands the array to UploadMethodArray, which sends it
 * through the despatcher to a simulated instrument that records frames and the last method it
 * accepted. A successful upload becomes the reference for the next comparison, so an unchanged
 * method is skipped; a failed one leaves the array marked as changed. FastScan methods also pass
 * through the board, whose calls are recorded in `data`.
 */
#include "instrument/comarraytranslator_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "tests/instrument/link_fakes.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using translator_test::Entries;
using translator_test::Entry;
using translator_test::kFastScan;

// A linear sweep translated and sent to the simulated instrument as a start does it.
class TranslatorUpload : public LinkTest, public translator_test::MethodUnderTest {
protected:
    TranslatorUpload() {
        Header(0, 0, 0);
        Use({"E start", "E end", "E step", "Scanrate"});
        Set("E start", 0.1);
        Set("E end", 0.5);
        Set("E step", 0.002);
        Set("Scanrate", 0.05);
    }

    // Translates on every call, so values set since the last start reach the array before it is
    // compared. With `onlyWhenChanged` false the comparison is left out.
    MethodUpload Start(bool onlyWhenChanged = true) {
        Translate();
        return UploadMethodArray(translator_, *despatch, onlyWhenChanged);
    }
    // Counts frames by their lead byte, so other traffic on the link does not disturb the numbers.
    std::size_t MethodFrames() const {
        std::size_t n = 0;
        for (const simulator::HostFrame& frame : instrument->Frames())
            if (frame.lead == 'M') ++n;
        return n;
    }
};

TEST_F(TranslatorUpload, FirstStartSendsTheWholeArrayWithItsTerminator) {
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_EQ(MethodUploadText(MethodUpload::Uploaded), "Method uploaded");
    const Entries sent = instrument->LastMethod();
    EXPECT_EQ(sent, All());
    // Five header entries, start, end, step, two for the interval and the terminator make 11. The
    // size must hold before the fixed positions below are read.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.front(), (Entry{0, 0, 10}));
    EXPECT_EQ(sent[5], (Entry{32, 0, 33068}));
    EXPECT_EQ(sent[8], (Entry{31, 0, 4000}));  // 2 mV at 50 mV/s: 40 ms per point
    EXPECT_EQ(sent.back(), (Entry{254, 0, 0}));
    ASSERT_EQ(MethodFrames(), 1u);
    // The frame body is two bytes longer than the array: 11 entries of four bytes give 44, so 46.
    EXPECT_EQ(instrument->Frames().back().body.size(), 2u + translator_.ByteLength());
}

TEST_F(TranslatorUpload, UnchangedMethodIsNotSentAgain) {
    ASSERT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_EQ(Start(), MethodUpload::Unchanged);
    EXPECT_EQ(MethodUploadText(MethodUpload::Unchanged), "");
    EXPECT_EQ(MethodFrames(), 1u);

    Set("E end", 0.6);
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    // 0.6 V is 1800 counts above 32768.
    EXPECT_EQ(instrument->LastMethod()[6], (Entry{33, 0, 34568}));
    EXPECT_EQ(instrument->MethodUploads(), 2u);

    // The send-method action uploads whatever was sent before.
    EXPECT_EQ(Start(false), MethodUpload::Uploaded);
    EXPECT_EQ(instrument->MethodUploads(), 3u);
}

// A refusal and a missing answer are both failures, and neither may mark the array as uploaded;
// otherwise the next start would skip a method that the instrument does not have.
TEST_F(TranslatorUpload, FailedUploadIsSentAgainAtTheNextStart) {
    instrument->SetWrongStatus(2);
    EXPECT_EQ(Start(), MethodUpload::Failed);
    EXPECT_EQ(MethodUploadText(MethodUpload::Failed), "Method upload failed");
    EXPECT_TRUE(instrument->LastMethod().empty());
    EXPECT_TRUE(translator_.Changed());

    instrument->SetWrongStatus(0);
    instrument->SetSilent(true);
    EXPECT_EQ(Start(), MethodUpload::Failed);
    EXPECT_TRUE(translator_.Changed());

    instrument->SetSilent(false);
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    // Copied now, because later translations overwrite the translator's array.
    const Entries accepted = All();
    EXPECT_EQ(instrument->LastMethod(), accepted);
    EXPECT_EQ(Start(), MethodUpload::Unchanged);

    // A refused change leaves the instrument with the method it had, and the next start
    // sends the change again.
    Set("E start", 0.2);
    instrument->SetWrongStatus(2);
    EXPECT_EQ(Start(), MethodUpload::Failed);
    EXPECT_EQ(instrument->LastMethod(), accepted);
    instrument->SetWrongStatus(0);
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_EQ(instrument->LastMethod()[5], (Entry{32, 0, 33368}));
}

TEST_F(TranslatorUpload, ConnectingForcesTheNextUpload) {
    ASSERT_EQ(Start(), MethodUpload::Uploaded);
    // Stands in for connecting, after which the method held by the instrument can no longer be
    // assumed.
    translator_.ForceUpload();
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_EQ(MethodFrames(), 2u);
}

// The method does not change between the first two starts, yet both upload it and both prepare the
// board first.
TEST_F(TranslatorUpload, FastScanMethodsGoThroughTheBoardEveryTime) {
    Header(0, 0, kFastScan);
    Set("Scanrate", 20);  // 0.1 ms per point
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_TRUE(despatch->FastScan());
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_THAT(data.calls, testing::ElementsAre("fs prepare", "fs prepare"));

    // A board that is not open refuses the upload before anything is sent.
    data.boardOpen = false;
    EXPECT_EQ(Start(), MethodUpload::Failed);
    EXPECT_EQ(MethodFrames(), 2u);

    // The board is still closed here, so this also shows that a plain method does not need it and
    // that the despatcher leaves FastScan mode again.
    Header(0, 0, 0);
    Set("Scanrate", 0.05);
    EXPECT_EQ(Start(), MethodUpload::Uploaded);
    EXPECT_FALSE(despatch->FastScan());
}

}  // namespace
