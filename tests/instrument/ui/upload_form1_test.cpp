/*
 * Drives the firmware upload window against a simulated instrument and checks both the texts it
 * shows and the frames that reach the instrument. The fixture ties the window to the link's port
 * and clock; a test chooses the image through GetEntry or SetSourceFile, clicks Start and then
 * reads the results. The click returns once the transfer has ended, so whatever must happen during
 * a transfer runs as an actor on the clock, added before the click.
 */
#include "instrument/ui/upload_form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <string>

#include "tests/instrument/link_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

using simulator::SimulatedInstrument;

class UploadForm1Test : public LinkTest {
protected:
    UploadForm1Test() {
        form.SetPort(despatch->Port());
        form.Prepare(1, "");
    }
    // A synthetic container holding a firmware image of `size` bytes.
    void Carry(std::size_t size) {
        // The size is captured by value because the form calls this function after Carry has
        // returned. Ids other than 1 are refused, so a lookup under a wrong id ends as a missing
        // entry.
        form.GetEntry = [size](std::int32_t id, std::vector<std::uint8_t>& image) {
            if (id != 1) return false;
            image.assign(size, 0x5A);
            return true;
        };
    }

    // Counts what the instrument recorded, not what the window reports; ClearFrames starts the
    // count afresh.
    std::size_t FramesWith(std::uint8_t lead) const {
        return static_cast<std::size_t>(
            std::count_if(instrument->Frames().begin(), instrument->Frames().end(),
                          [lead](const simulator::HostFrame& f) { return f.lead == lead; }));
    }

    Tuploadform1 form{clock};
};

// An empty name gives the title "Firmware", a given one takes its place. The status line ignores
// the name and follows the kind: 1 says Firmware, 2 says Config.
TEST_F(UploadForm1Test, PreparedTexts) {
    EXPECT_EQ(form.windowTitle(), "Uploading Firmware");
    EXPECT_EQ(form.StatusLabel()->text(), "Press Start to begin Uploading Firmware");
    EXPECT_EQ(form.ProgressLabel()->text(), " ,or Close to Cancel");
    form.Prepare(2, "portboot.exe");
    EXPECT_EQ(form.windowTitle(), "Uploading portboot.exe");
    EXPECT_EQ(form.StatusLabel()->text(), "Press Start to begin Uploading Config");
}

TEST_F(UploadForm1Test, WithoutItsStoredEntryNothingIsSent) {
    form.GetEntry = [](std::int32_t, std::vector<std::uint8_t>&) { return false; };
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_EQ(form.StatusLabel()->text(), "this build carries no stored entry 1");
    EXPECT_TRUE(bridge->Received().empty());
}

TEST_F(UploadForm1Test, SilentDeviceIsNotResponding) {
    Carry(300);
    // The instrument swallows the handshake frame.
    instrument->OnFrame = [](const simulator::HostFrame& frame) -> std::optional<Bytes> {
        // An empty answer swallows the frame, while nullopt leaves it to the instrument's normal
        // handling.
        if (frame.lead == 'S') return Bytes{};
        return std::nullopt;
    };
    const std::uint32_t start = clock.TickCount();
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_EQ(form.StatusLabel()->text(), "Device not responding");
    // The wait is measured on the test's clock: the window gives up after 8000 ticks or more. With
    // the handshake unanswered, no packet header may follow.
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 8000u);
    EXPECT_EQ(FramesWith(SimulatedInstrument::kPacketHeaderLead), 0u);
}

// While the firmware goes, Start is off; Escape ends the transfer that waits, as "Close" does.
TEST_F(UploadForm1Test, EscapeEndsATransferThatWaitsAndStartIsOffMeanwhile) {
    Carry(300);
    // The instrument takes the header but never acknowledges the first block.
    instrument->OnFrame = [](const simulator::HostFrame& frame) -> std::optional<Bytes> {
        if (frame.lead == SimulatedInstrument::kPacketBlockLead) return Bytes{};
        return std::nullopt;
    };
    form.show();
    bool pressed = false;
    // Starts as true so that the check below fails if the actor never got to read the button.
    bool startOnMeanwhile = true;
    clock.AddActor([&] {
        // Escape is pressed once, and not before a block frame has arrived. That places it in the
        // wait for the block's acknowledgement, past the handshake and the header.
        if (pressed || clock.TickCount() < 500 ||
            FramesWith(SimulatedInstrument::kPacketBlockLead) == 0)
            return;
        pressed = true;
        startOnMeanwhile = form.StartButton()->isEnabled();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(startOnMeanwhile);
    EXPECT_EQ(form.windowTitle(), "error while uploading firmware");
    EXPECT_FALSE(form.isVisible());
    // Start must come back after an ended transfer, or the window could not be used for another
    // try.
    EXPECT_TRUE(form.StartButton()->isEnabled());
}

TEST_F(UploadForm1Test, SendsTheFirmwareWithProgressAndRate) {
    Carry(300);
    std::vector<std::string> titles;
    std::vector<int> bars;
    // The title with the rate is replaced by the success text at the end, so it has to be
    // collected while the transfer runs.
    clock.AddActor([&] {
        titles.push_back(form.windowTitle().toStdString());
        bars.push_back(form.ProgressBar()->value());
    });
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(),
              "firmware successfully uploaded, reboot device to complete upgrade");
    // Four full blocks carry 256 bytes and the fifth the remaining 44, so a lost partial block
    // would show as 4.
    EXPECT_EQ(form.Transfer().packetNumber, 5u);  // 300 bytes in blocks of 64
    EXPECT_EQ(form.ProgressBar()->value(), 100);
    EXPECT_EQ(FramesWith(SimulatedInstrument::kPacketBlockLead), 5u);
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const std::string& t) {
        return t.starts_with("Uploading firmware at ") && t.ends_with(" kB/s");
    }));

    // The link's upload reports through the same window.
    form.ShowProgress(128, 512);
    EXPECT_EQ(form.ProgressLabel()->text(), "128 Bytes transferred from 512 Bytes total");
    // 128 of 512 bytes is a quarter, hence 25 on a bar that ends at 100.
    EXPECT_EQ(form.ProgressBar()->value(), 25);
    form.ShowUploadComplete();
    EXPECT_EQ(form.ProgressLabel()->text(), "Upload complete");
    // The text is appended to "Upload: " as it stands, trailing space included.
    form.SetUploadStatus("complete ");
    EXPECT_EQ(form.StatusLabel()->text(), "Upload: complete ");
}

// The maintenance window's "Method 1" prepares kind 0 with a file chosen on disk: that file
// goes, named as it is on disk, and not the stored firmware; a file that cannot go is refused
// before the handshake.
TEST_F(UploadForm1Test, SendsTheChosenFileInPlaceOfTheFirmware) {
    TempDir temp;
    const std::filesystem::path file = temp / "method.kmf";
    std::ofstream(file, std::ios::binary) << std::string(300, 'x');
    // The chosen file must replace the lookup altogether, so a mere call fails the test, whatever
    // it returns.
    form.GetEntry = [](std::int32_t, std::vector<std::uint8_t>&) {
        ADD_FAILURE() << "the stored firmware was looked up";
        return false;
    };
    form.Prepare(0, "method.kmf");
    form.SetSourceFile(file);
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(),
              "firmware successfully uploaded, reboot device to complete upgrade");
    EXPECT_EQ(form.Transfer().packetNumber, 5u);  // 300 bytes in blocks of 64
    EXPECT_EQ(FramesWith(SimulatedInstrument::kPacketBlockLead), 5u);
    const std::string name = "method.kmf";
    bool named = false;
    // The name's bytes are searched for anywhere in the header's body, which keeps the test
    // independent of where the header places them. With several headers the last one decides.
    for (const simulator::HostFrame& frame : instrument->Frames())
        if (frame.lead == SimulatedInstrument::kPacketHeaderLead)
            named = std::search(frame.body.begin(), frame.body.end(), name.begin(), name.end()) !=
                    frame.body.end();
    EXPECT_TRUE(named);

    // Forgets the first upload's frames; otherwise the check that the empty file sent nothing
    // would find them.
    instrument->ClearFrames();
    const std::filesystem::path empty = temp / "empty.kmf";
    // Opening the stream creates the file, and nothing is written, so it has zero bytes.
    std::ofstream(empty, std::ios::binary).flush();
    form.SetSourceFile(empty);
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_EQ(form.StatusLabel()->text(), "cannot send 'empty.kmf': the file is empty");
    EXPECT_TRUE(instrument->Frames().empty());
}

// Return starts no upload: "Start" used to be the window's default button. It closes the window,
// as "Close" does.
TEST_F(UploadForm1Test, ReturnStartsNoUpload) {
    Carry(300);
    form.show();
    form.activateWindow();
    // Lets the pending show and activation events run before the focus is read.
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    // Without an active window there may be no focus widget; the key then goes to the form itself.
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key_Return);
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
