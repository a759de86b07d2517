/*
 * Checks the window that uploads a file of the user's choice, or the stored firmware, to a
 * simulated instrument. Files of a wanted size are written to a temporary folder and started by a
 * button or by StartFromFile; both return after the transfer has ended or been refused. The tests
 * then compare the status text with what the transfer and the link recorded. Aborts come from a
 * clock actor, as the test itself is held up meanwhile.
 */
#include "instrument/ui/uploadfile_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "tests/instrument/link_fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/return_in_fields.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using simulator::SimulatedInstrument;

class UploadFormTest : public LinkTest {
protected:
    UploadFormTest() { form.SetPort(despatch->Port()); }

    std::filesystem::path File(const std::string& name, std::size_t size) {
        WriteBytes(temp.Path() / name, std::string(size, 'k'));
        return temp.Path() / name;
    }

    // Matches the whole text, which keeps "Start" apart from "Start from file". A missing button
    // is recorded as a failure and gives null.
    QPushButton* Button(const char* text) {
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    // Declared before the form, so the folder outlives it.
    TempDir temp;
    TuploadfileForm form{clock};
};

TEST_F(UploadFormTest, SendsAChosenFile) {
    const auto path = File("Data.BIN", 300);
    form.ChooseFile = [&] { return path; };
    QTest::mouseClick(Button("Start from file"), Qt::LeftButton);
    // Only the beginning is compared; what follows the colon is left open.
    EXPECT_TRUE(form.StatusText().startsWith("Data.BIN successfully uploaded: "))
        << form.StatusText().toStdString();
    EXPECT_EQ(form.Transfer().packetNumber, 5u);  // 300 bytes in packets of 64
    EXPECT_EQ(form.windowTitle(), "Uploading file ");
}

// "Abort", and Escape as well, ends a transfer that waits; the window stays to show it.
TEST_F(UploadFormTest, AbortEndsATransferThatWaits) {
    // The instrument takes the header but never acknowledges the first block.
    instrument->OnFrame = [](const simulator::HostFrame& frame) -> std::optional<Bytes> {
        if (frame.lead == SimulatedInstrument::kPacketBlockLead) return Bytes{};
        return std::nullopt;
    };
    QPushButton* abort = Button("Abort");
    form.show();
    // Both rounds use the same form and instrument, so the second also shows that a new transfer
    // can start after an aborted one.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Abort");
        const std::uint32_t start = clock.TickCount();
        bool pressed = false;
        const std::size_t actor = clock.AddActor([&] {
            // The clock runs on from round to round, so the 500 ticks count from this round's
            // start. Abort being enabled marks a transfer under way.
            if (pressed || !abort->isEnabled() || clock.TickCount() - start < 500) return;
            pressed = true;
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(abort, Qt::LeftButton);
        });
        form.StartFromFile(File("slow.bin", 200));
        // The actor holds references to this round's start and pressed, which end with the loop
        // body; it must be gone before the next round runs the clock.
        clock.RemoveActor(actor);
        EXPECT_EQ(form.StatusText(), "error while uploading slow.bin (aborted)");
        EXPECT_EQ(form.Transfer().status, 9u);
        EXPECT_TRUE(instrument->AbortActive());
        EXPECT_FALSE(abort->isEnabled());
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(UploadFormTest, RefusesFilesBeforeTheHandshake) {
    struct Case {
        std::filesystem::path path;
        std::string status;
    };
    // Each row breaks one rule: the second file has one byte, so its name of 31 characters is the
    // sole reason for the refusal.
    const Case cases[] = {
        {File("empty.bin", 0), "cannot send 'empty.bin': the file is empty"},
        {File("a_name_longer_than_23_chars.bin", 1),
         "cannot send 'a_name_longer_than_23_chars.bin': its name has 31 characters, the "
         "instrument takes 1 to 23 (rename the file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        form.StartFromFile(c.path);
        EXPECT_EQ(form.StatusText().toStdString(), c.status);
    }
    // Checked once after both rows, so neither may have sent a byte.
    EXPECT_TRUE(bridge->Received().empty());
}

// No lookup is installed here, so the form's own one runs and finds no entry in the test program.
TEST_F(UploadFormTest, FirmwareNeedsItsStoredEntry) {
    QTest::mouseClick(Button("Start"), Qt::LeftButton);
    EXPECT_EQ(form.StatusText(), "this build carries no stored entry 1");
    EXPECT_TRUE(bridge->Received().empty());
}

// Return in the retries or the packet size starts no upload: "Start" used to be the window's
// default button.
TEST_F(UploadFormTest, ReturnInEveryFieldStartsNoUpload) {
    const QString status = form.StatusText();
    const std::vector<std::string> pressed = return_in_fields::PressReturnInEveryField(form);
    // The count guards the checks below, which would pass without meaning if the helper had found
    // no field.
    EXPECT_EQ(pressed.size(), 2u);
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_TRUE(form.isVisible());
    form.close();
}

}  // namespace
