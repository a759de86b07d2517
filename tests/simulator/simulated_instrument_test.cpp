/*
 * Drives a simulated instrument from the host's side: bytes written to the port pass over the
 * simulated D2XX bridge to the instrument, and its answers come back through the same port. The
 * fixture builds that chain on one virtual clock, so an answer turns up only after the clock has
 * been advanced far enough, which Answer does. Besides the bytes that come back, the tests look at
 * the instrument's own record of frames, unknown bytes and garbled bytes, and they script its
 * answers, faults and lines.
 */
#include "simulator/simulated_instrument.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/usb_com1.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"

namespace simulator {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One instrument on a simulated bridge, reached through the channel's port manager opened with
// the link's settings.
class Instrument : public ::testing::Test {
protected:
    // The bridge device must exist before EnumerateDevices, and the enumeration comes before
    // SetOpen. The port registry is program-wide, so it is reset first in case an earlier test
    // left something in it.
    Instrument() {
        UsbPorts().Reset();
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA04001";
        bridge = &d2xx.AddDevice(info);
        instrument = std::make_unique<SimulatedInstrument>(*bridge);
        port = std::make_unique<Tkxs_usbport>(1, record, PortLibraries{d2xx});
        std::vector<SlotListEntry> names;
        port->EnumerateDevices(names);
        port->SetOpen(true);
    }
    ~Instrument() override {
        // The port goes before the registry is reset; left to the member destructors, it would go
        // after.
        port.reset();
        UsbPorts().Reset();
    }

    // A failed ASSERT_TRUE returns from Send only, so the calling test carries on and its later
    // expectations may fail as well.
    void Send(const Bytes& bytes) {
        ASSERT_TRUE(port->WriteBlock(static_cast<std::uint32_t>(bytes.size()), bytes));
    }

    // Everything that reached the host within waitMs.
    Bytes Answer(std::uint32_t waitMs = 10) {
        // Only virtual time passes here. The read asks for exactly the bytes already waiting, so
        // it never depends on more arriving, and with none waiting it is skipped.
        clock.Advance(waitMs);
        Bytes bytes(port->BytesAvailable());
        if (!bytes.empty()) {
            EXPECT_TRUE(port->ReadBlock(static_cast<std::uint32_t>(bytes.size()), bytes));
        }
        return bytes;
    }

    // The order of these members matters: d2xx is built on clock, and destruction runs backwards,
    // so the instrument goes before the bridge and clock it was built on.
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    platform::SimulatedFtdiDevice* bridge = nullptr;
    std::unique_ptr<SimulatedInstrument> instrument;
    TEnvoptionfile record;
    std::unique_ptr<Tkxs_usbport> port;
};

TEST_F(Instrument, AnswersEachLinkFrame) {
    // resize keeps the 'J' and adds twenty bytes of 0x11. The expected answer is the eight
    // characters of the serial number filled up with zeros to 20 bytes.
    Bytes identityFrame{'J'};
    identityFrame.resize(21, 0x11);
    Bytes identity{'K', 'X', 'A', '0', '4', '0', '0', '1'};
    identity.resize(20, 0);
    struct Case {
        const char* name;
        Bytes frame;
        Bytes answer;
    };
    // An empty answer means that nothing arrives within Answer's 10 ms. Command 143 is such a
    // case, although command 10 with the same lead byte gets {'c', 0}.
    const Case cases[] = {
        {"test", {'A'}, {'a'}},
        {"command", {'C', 10, 1, 2, 3, 4}, {'c', 0}},
        {"reboot", {'C', 143, 0, 0, 0, 0}, {}},
        {"query", {'Q', 126, 0, 0, 0, 0, 0, 0, 0, 0}, {'q', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"method", {'M', 3, 0, 7, 8, 9}, {'m', 0}},
        {"parameter block", {'P', 4, 0, 0}, {'p', 0}},
        {"identity", identityFrame, identity},
        {"command without acknowledgement", {'B', 1, 0, 0, 0, 0}, {}},
        {"scan start", {'R', 0, 0}, {}},
        {"scan bytes", {1, 2, 4}, {}},
    };
    // One instrument serves all cases in turn, so the two counters checked after the loop cover
    // every frame of the table, and the cases after the reboot show that it still answers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument->ClearFrames();
        Send(c.frame);
        EXPECT_EQ(Answer(), c.answer);
    }
    EXPECT_EQ(instrument->UnknownBytes(), 0u);
    EXPECT_EQ(instrument->GarbledBytes(), 0u);
}

TEST_F(Instrument, FramesAreCutFromTheStreamWhateverTheWrites) {
    // The command's four parameters come in three writes (1, then 2 and 3, then 4), so no answer
    // may appear before the last. The third write also begins an 'M' frame whose 2, 0 announces
    // the two data bytes 0xAA and 0xBB of the fourth.
    Send({'C', 5, 1});
    Send({2, 3});
    EXPECT_TRUE(Answer().empty());
    Send({4, 'A', 'Z', 'M', 2});
    Send({0, 0xAA, 0xBB, 'A'});
    EXPECT_EQ(Answer(), (Bytes{'c', 0, 'a', 'm', 0, 'a'}));
    EXPECT_EQ(instrument->Frames(),
              (std::vector<HostFrame>{
                  {'C', {5, 1, 2, 3, 4}}, {'A', {}}, {'M', {2, 0, 0xAA, 0xBB}}, {'A', {}}}));
    // The 'Z' starts no frame: it is counted and dropped, and the 'M' right after it is still
    // recognised.
    EXPECT_EQ(instrument->UnknownBytes(), 1u);
}

TEST_F(Instrument, AnswersLeaveAfterTheLatencyTimer) {
    Send({'A'});
    EXPECT_TRUE(Answer(3).empty());  // the port's latency timer is 4 ms
    EXPECT_EQ(Answer(1), Bytes{'a'});
    // The reply delay adds to the latency timer: 100 + 4 = 104 ms, so nothing is there after 103
    // ms and the answer comes 1 ms later.
    instrument->SetReplyDelay(100);
    Send({'A'});
    EXPECT_TRUE(Answer(103).empty());
    EXPECT_EQ(Answer(1), Bytes{'a'});
}

TEST_F(Instrument, OtherLineSettingsGarbleTheFrames) {
    EXPECT_TRUE(instrument->LineMatches());
    port->SetBaudIndex(0);  // 9600 baud
    EXPECT_FALSE(instrument->LineMatches());
    Send({'A'});
    EXPECT_TRUE(Answer().empty());
    EXPECT_EQ(instrument->GarbledBytes(), 1u);
    // Index 2 brings back the rate the port was opened with. The garbled 'A' left no half-read
    // frame behind, as the next one is answered normally.
    port->SetBaudIndex(2);
    Send({'A'});
    EXPECT_EQ(Answer(), Bytes{'a'});
}

// A new baud rate is acknowledged at the old one; then the instrument runs at the new rate,
// and a host that follows is understood while one that stays behind is not.
TEST_F(Instrument, ABaudRateCommandSwitchesTheInstrumentsRateAfterItsAnswer) {
    Send({'C', 3, 1, 0, 0, 0});  // index 1: 57600 baud
    EXPECT_EQ(Answer(), (Bytes{'c', 0}));
    // The port is still at the old rate, so this 'A' is not understood, although the same port has
    // just read the acknowledgement.
    Send({'A'});
    EXPECT_TRUE(Answer().empty());
    port->SetBaudIndex(1);
    EXPECT_TRUE(instrument->LineMatches());
    Send({'A'});
    EXPECT_EQ(Answer(), Bytes{'a'});
}

TEST_F(Instrument, InjectedFaultsShowInTheAnswers) {
    // The wrong status replaces the second byte of both the command and the method answer; setting
    // it to 0 below restores the normal one.
    instrument->SetWrongStatus(5);
    Send({'C', 10, 0, 0, 0, 0});
    Send({'M', 0, 0});
    EXPECT_EQ(Answer(), (Bytes{'c', 5, 'm', 5}));
    instrument->SetWrongStatus(0);

    instrument->SetSilent(true);
    Send({'A'});
    std::uint8_t byte = 0;
    EXPECT_FALSE(port->ReadByte(byte));
    EXPECT_EQ(instrument->Frames().back(), (HostFrame{'A', {}}));  // heard, not answered
    instrument->SetSilent(false);
    Send({'A'});
    EXPECT_EQ(Answer(), Bytes{'a'});
}

TEST_F(Instrument, ScriptedCommandsQueriesAndFrames) {
    // The returned value becomes the status byte of the answer, so code 99 gives {'c', 3}.
    instrument->OnCommand = [](std::uint8_t code, std::span<const std::uint8_t> parameters) {
        EXPECT_EQ(parameters.size(), 4u);
        return code == 99 ? std::uint8_t{3} : std::uint8_t{0};
    };
    // The script returns the status and fills the eight result bytes that follow it. Bytes it
    // leaves alone are expected as 0, so only the first (26) and the last (0x42) differ.
    instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> parameters,
                             std::span<std::uint8_t, 8> result) {
        result[0] = code;
        result[7] = parameters[7];
        return std::uint8_t{0};
    };
    // Returning nullopt leaves a frame to its usual handling, which is why 'C' and 'Q' still reach
    // the two scripts above. A scan start, otherwise unanswered, gets {'D', 0} here.
    instrument->OnFrame = [](const HostFrame& frame) -> std::optional<Bytes> {
        if (frame.lead == 'R') return Bytes{'D', 0};
        return std::nullopt;
    };
    Send({'C', 99, 0, 0, 0, 0});
    Send({'Q', 26, 0, 0, 0, 0, 0, 0, 0, 0x42});
    Send({'R', 0, 0});
    EXPECT_EQ(Answer(), (Bytes{'c', 3, 'q', 0, 26, 0, 0, 0, 0, 0, 0, 0x42, 'D', 0}));
}

TEST_F(Instrument, TheAbortInputStopsTheScanBeforeItsLaterRecords) {
    // The first record is due at 100 ms and so arrives within the first 150 ms. The second would
    // fall within the following 1000 ms, but the abort line is set before that and only the
    // closing {'D', 0} comes.
    instrument->SetScanScript({{100, {'D', 1, 1, 0, 0, 0}}, {300, {'D', 1, 2, 0, 0, 0}}});
    Send({'R', 0, 0});
    EXPECT_EQ(Answer(150), (Bytes{'D', 1, 1, 0, 0, 0}));
    port->SetAbortLine(true);
    EXPECT_EQ(Answer(1000), (Bytes{'D', 0}));
    EXPECT_FALSE(instrument->Scanning());
}

TEST_F(Instrument, UnplugClosesThePortAndReconnectReachesTheInstrumentAgain) {
    instrument->Unplug();
    // CheckLink is what notices the loss and closes the port. PollReconnect then fails while the
    // device is away and succeeds only after Replug.
    EXPECT_FALSE(port->CheckLink());
    EXPECT_FALSE(port->IsOpen());
    port->PollReconnect();
    EXPECT_FALSE(port->IsOpen());
    instrument->Replug();
    port->PollReconnect();
    ASSERT_TRUE(port->IsOpen());
    Send({'A'});
    EXPECT_EQ(Answer(), Bytes{'a'});
}

TEST_F(Instrument, LinesCarryReadinessHandshakeAndAbort) {
    EXPECT_FALSE(instrument->AbortActive());
    port->SetAbortLine(true);
    EXPECT_TRUE(instrument->AbortActive());
    port->SetAbortLine(false);

    // The sense is inverted: a handshake that is off reads as DSR low, one that is on as DSR high.
    EXPECT_TRUE(port->IsDsrLow());
    instrument->SetHandshake(true);
    EXPECT_FALSE(port->IsDsrLow());
    // A value set during a scan: the handshake toggles once 0x81 arrives, before the value.
    ASSERT_TRUE(port->WriteByte(0x81));
    EXPECT_TRUE(port->IsDsrLow());
    // The two value bytes complete the 0x81 frame without toggling the handshake a second time.
    Send({0x12, 0x34});
    EXPECT_EQ(instrument->Frames().back(), (HostFrame{0x81, {0x12, 0x34}}));
    EXPECT_TRUE(port->IsDsrLow());

    instrument->SetReady(false);
    // Both start as true, so a false cts can only come from GetModemLines.
    bool cts = true;
    bool dsr = true;
    port->GetModemLines(cts, dsr);
    EXPECT_FALSE(cts);
    EXPECT_FALSE(port->WriteByte('A'));  // held back by RTS/CTS for the write time-out
    instrument->SetReady(true);
    EXPECT_TRUE(port->WriteByte('A'));
    // A single 'a' shows that the 'A' that timed out was not sent later on.
    EXPECT_EQ(Answer(), Bytes{'a'});
}

}  // namespace
}  // namespace simulator
