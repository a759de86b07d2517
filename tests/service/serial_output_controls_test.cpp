// The "Serial outputs" tab's controls and the "config" tab's identity bytes on a channel of the
// simulated instrument: each control sends exactly the frame its table names, and a typed
// value that does not fit sends nothing.

#include "service/serial_output_controls.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "channel/torvane0.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "service/identity_commands.h"
#include "service/service_channel.h"
#include "tests/service/service_test_support.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;
using Frames = std::vector<HostFrame>;

// These helpers build expected frames. The first body byte is the command or query code; B and C
// bodies here have five bytes, Q bodies nine, the code and eight parameters.
HostFrame B(std::vector<std::uint8_t> body) { return {'B', std::move(body)}; }
HostFrame C(std::vector<std::uint8_t> body) { return {'C', std::move(body)}; }
HostFrame Q(std::vector<std::uint8_t> body) { return {'Q', std::move(body)}; }
// A cell-bus command (query 22) to a module: address, command, then the word 0xFFFF.
HostFrame CellBus(std::uint8_t address, std::uint8_t command) {
    // The word 0xFFFF fills body bytes 5 and 6; the zeros around it are compared too, since frames
    // must match byte for byte.
    return Q({22, address, command, 0, 0, 255, 255, 0, 0});
}

// Adds to the connected channel a service view of it and a uniform query answer. Sent() hands over
// the frames sent since its last call and forgets them, so each test must call it at the right
// moments: an undrained frame would count in the next check.
class SerialOutputControlsTest : public service_test::ConnectedServiceTest {
protected:
    ServiceChannel Service() { return ServiceChannelOf(Channel()); }
    // Every query answers with all its result bytes set to reply.
    void AnswerQueries(std::uint8_t reply) {
        // The lambda keeps its own copy of reply because it runs later, when a control sends its
        // query. The returned 0 is the reply's status; a test below uses 2 for a refused one.
        Instrument().OnQuery = [reply](std::uint8_t, std::span<const std::uint8_t>,
                                       std::span<std::uint8_t, 8> result) {
            std::fill(result.begin(), result.end(), reply);
            return std::uint8_t{0};
        };
    }
};

// Sets only the list or switch position; the other inputs keep their defaults.
SerialControlInput State(std::int32_t state) {
    SerialControlInput input;
    input.state = state;
    return input;
}

// The texts stand in the order of the typed fields, for example address, command, data. In the
// "command +data" rows via selects query 21 when true and 23 when false.
SerialControlInput Texts(std::vector<std::string> texts, std::int32_t state = 0, bool via = false) {
    SerialControlInput input;
    input.texts = std::move(texts);
    input.state = state;
    input.via = via;
    return input;
}

// The board number decides the module address and the state the item on that board, while via and
// box stand for the two tick boxes.
SerialControlInput Board(std::int32_t board, std::int32_t state, bool via = false,
                         bool box = false) {
    SerialControlInput input;
    input.board = board;
    input.state = state;
    input.via = via;
    input.box = box;
    return input;
}

// Runs each control through the table lookup, as a caller would, and compares whole frame lists,
// so an extra, missing or reordered frame fails as well as a wrong byte.
TEST_F(SerialOutputControlsTest, EveryControlSendsTheFrameOfItsRow) {
    struct Case {
        const char* group;
        const char* control;
        SerialControlInput input;
        Frames frames;
    };
    // With its box set, "Power" goes to module 12, while the other BrisanePlus rows go to module
    // 5.
    SerialControlInput brisaneTypeII = State(1);
    brisaneTypeII.box = true;
    // "load" takes two list positions: state goes out first and second after it, giving 92, 2, 5.
    SerialControlInput icalLoads = State(2);
    icalLoads.second = 5;
    // Board addresses step by 32 from the group's own base: ITEST board 3 is 3 * 32 + 2 = 98, IMUX
    // board 1 is 33 and ICAL board 2 is 67. A set box adds 64 to a load command, as item 9 of
    // ITEST shows with 169 and 233. BrisanePlus switches use neighbouring codes for off and on, so
    // "WE-shunt" on is 131, whereas the femtobooster's on code lies 64 above its off code, as 133
    // and 197 do. Words go out low byte first: 258 becomes 2, 1.
    const Case cases[] = {
        {"command", "Send", Texts({"5", "129"}, 0), {CellBus(5, 129)}},
        {"command", "Send", Texts({"5", "129"}, 1), {Q({20, 5, 129, 0, 0, 0, 0, 0, 0})}},
        {"command", "Send", Texts({"5", "129"}, 2), {CellBus(5, 129)}},
        {"command +data",
         "Send",
         Texts({"2", "7", "258"}, 0, true),
         {Q({21, 2, 7, 2, 1, 0, 0, 0, 0})}},
        {"command +data",
         "Send",
         Texts({"2", "7", "258"}, 0, false),
         {Q({23, 2, 7, 2, 1, 0, 0, 0, 0})}},
        // Board 3, "Temp intern".
        {"ITEST", "set input MUX", Board(3, 6), {CellBus(98, 134)}},
        {"ITEST", "set input MUX", Board(3, 6, true), {Q({20, 98, 134, 0, 0, 0, 0, 0, 0})}},
        // Board 0, "Ac in mdac".
        {"ITEST", "set output MUX", Board(0, 4), {CellBus(2, 148)}},
        // "WE 1 kohm" with and without the box beside the list.
        {"ITEST", "Set load", Board(0, 9, false, true), {CellBus(2, 233)}},
        {"ITEST", "Set load", Board(0, 9, false, false), {CellBus(2, 169)}},
        {"ITEST", "All loads off", {}, {C({51, 0, 0, 0, 0})}},
        // Sequence 3 goes out as 13, code 1000 as 0x03E8.
        {"ITEST", "send code", Texts({"3", "1000"}), {C({57, 13, 0, 0xE8, 0x03})}},
        {"IMUX", "Set channel", Board(1, 1), {CellBus(33, 129)}},
        {"IMUX", "shared RE/CE ch1", Board(0, 1), {CellBus(1, 146)}},
        {"IMUX", "shared RE/CE ch1", Board(0, 0), {CellBus(1, 18)}},
        {"BrisanePlus", "Cell on", State(0), {CellBus(5, 128)}},
        {"BrisanePlus", "WE-shunt", State(1), {CellBus(5, 131)}},
        {"BrisanePlus", "RE div 1", State(1), {CellBus(5, 133)}},
        {"BrisanePlus", "HiStability", State(0), {CellBus(5, 134)}},
        {"BrisanePlus", "Power", brisaneTypeII, {CellBus(12, 137)}},
        // Board 0, "22 nF" with its box; "100 ohm" without.
        {"ICAL", "Set load", Board(0, 11, false, true), {CellBus(3, 203)}},
        {"ICAL", "Set load", Board(2, 0, false, false), {CellBus(67, 128)}},
        {"ICAL", "Reset", {}, {B({90, 0, 0, 0, 0})}},
        {"ICAL", "mode", State(3), {B({91, 3, 0, 0, 0})}},
        {"ICAL", "load", icalLoads, {B({92, 2, 5, 0, 0})}},
        {"femtobooster", "10 ppm", State(1), {CellBus(9, 192)}},
        {"femtobooster", "100 ppm", State(0), {CellBus(9, 129)}},
        {"femtobooster", "1000 ppm", State(1), {CellBus(9, 194)}},
        {"femtobooster", "HF to WE", State(0), {CellBus(9, 131)}},
        {"femtobooster", "set DAC midpoint", {}, {CellBus(9, 197), CellBus(9, 133)}},
        // 12.5 MHz is 32767.5 codes: the tie goes to the even 32768.
        {"femtobooster", "Set", Texts({"12.5"}), {B({141, 0x00, 0x80, 0, 0})}},
        {"femtobooster", "Set", Texts({"25"}), {B({141, 0xFF, 0xFF, 0, 0})}},
        {"femtobooster", "SelectDDS", {}, {B({143, 0, 0, 0, 0})}},
        {"femtobooster", "ResetDDS", {}, {B({142, 0, 0, 0, 0})}},
        {"femtobooster", "DeselectDDS", {}, {B({144, 0, 0, 0, 0})}},
        {"Current Interrupt module", "module exist ?", {}, {CellBus(11, 0)}},
        {"Current Interrupt module", "interrupt active", State(1), {C({54, 1, 0, 0, 0})}},
        {"Minibooster", "Cell on", State(1), {CellBus(6, 129)}},
        {"Minibooster", "ICE Clamp", State(0), {CellBus(6, 158)}},
        {"Minibooster", "E hires", State(1), {CellBus(6, 177)}},
        {"Minibooster", "HiVoltLED", State(0), {CellBus(6, 208)}},
        {"Minibooster", "Rstab", State(3), {CellBus(6, 147)}},
        {"Minibooster", "CR", State(18), {CellBus(6, 178)}},
        {"Minibooster", "Dummy", State(11), {CellBus(6, 203)}},
        {"Minibooster", "Read type", {}, {CellBus(6, 0)}},
        {"Minibooster", "Read status", {}, {CellBus(6, 1)}},
        {"Gemmel eeprom", "Read", Texts({"7"}), {Q({32, 7, 0, 0, 0, 0, 0, 0, 0})}},
        {"Gemmel eeprom", "Write", Texts({"7", "9"}), {Q({33, 7, 9, 0, 0, 255, 255, 0, 0})}},
    };
    // The key joins group and control because names such as "Send" and "Set load" occur in more
    // than one group.
    std::map<std::string, int> tested;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " / " + c.control);
        ServiceChannel service = Service();
        // The text that act returns is ignored here; the next test checks it.
        SerialOutputControl(c.group, c.control).act(service, c.input);
        // Sent() also empties the list, so the next case starts with no frames of this one.
        EXPECT_EQ(Sent(), c.frames);
        ++tested[std::string(c.group) + "/" + c.control];
    }
    // Goes the other way, from the program's table to the cases, so a control added there without
    // a row here fails. count on a map is 0 or 1, so several cases for one control still satisfy
    // it.
    for (const ControlRow& row : SerialOutputControls())
        EXPECT_EQ(tested.count(std::string(row.group) + "/" + std::string(row.control)), 1u)
            << row.group << " / " << row.control << " has no test row";
}

// Checks only the text a control returns for a reply. One reply value can mean different things by
// group: 255 shows as "-255" for a plain command, but as "not present" or "none detected" where
// the control asks for a module.
TEST_F(SerialOutputControlsTest, RepliesShowAsTheGroupsLabelsSayAndNoModuleIsNotPresent) {
    struct Case {
        const char* group;
        const char* control;
        SerialControlInput input;
        std::uint8_t reply;
        const char* shown;
    };
    // All eight result bytes carry the same value, so the expected text does not depend on which
    // byte a control reads. It does show that a single byte is used: two bytes of 77 read as a
    // word would give 19789.
    const Case cases[] = {
        {"command", "Send", Texts({"5", "0"}), 127, "127"},
        {"command", "Send", Texts({"5", "0"}), 255, "-255"},
        {"command +data", "Send", Texts({"5", "0", "0"}), 3, "3"},
        {"command +data", "Send", Texts({"5", "0", "0"}), 128, "-  -"},
        {"Current Interrupt module", "module exist ?", {}, 0, "present"},
        {"Current Interrupt module", "module exist ?", {}, 255, "not present"},
        {"Minibooster", "Read type", {}, 32, "mini 10A10V"},
        {"Minibooster", "Read type", {}, 255, "none detected"},
        {"Minibooster", "Read status", {}, 200, "200"},
        {"Gemmel eeprom", "Read", Texts({"7"}), 77, "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.reply));
        // Must come before act, which sends its query and turns the answer into text in one call.
        AnswerQueries(c.reply);
        ServiceChannel service = Service();
        EXPECT_EQ(SerialOutputControl(c.group, c.control).act(service, c.input), c.shown);
    }
}

// Each case has one bad value, often beside good ones, so it also shows that all inputs are
// checked before the first frame leaves: address 5 is fine, yet nothing goes out when the command
// is "x1".
TEST_F(SerialOutputControlsTest, AValueThatDoesNotFitSendsNothing) {
    struct Case {
        const char* group;
        const char* control;
        SerialControlInput input;
        const char* message;
    };
    // The frequency is checked after scaling, so the message names the code and not the typed
    // number: 25.001 / 25 * 65535 is 65537.6, rounded to 65538. The code 3000000000 exceeds
    // 2147483647 and already fails as a 32-bit integer, before any range can be applied. Lists are
    // limited by their last item, so "CR" takes 18 but not 19.
    const Case cases[] = {
        {"command", "Send", Texts({"256", "1"}),
         "\"address\" 256 is outside 0 to 255 (type a value that fits)"},
        {"command", "Send", Texts({"5", "x1"}), "'x1' is not a valid integer value"},
        {"command +data", "Send", Texts({"5", "1", "65536"}),
         "\"data\" 65536 is outside 0 to 65535 (type a value that fits)"},
        {"femtobooster", "Set", Texts({"25.001"}),
         "\"frequency\" 65538 is outside 0 to 65535 (type a value that fits)"},
        {"ITEST", "send code", Texts({"3", "3000000000"}),
         "\"code\" does not fit a 32-bit integer (type a smaller value)"},
        {"ITEST", "set input MUX", Board(8, 0), "board number 8 is outside 0 to 7"},
        {"Minibooster", "CR", State(19), "\"CR\" item 19 is outside 0 to 18"},
        {"Gemmel eeprom", "Write", Texts({"7", "-1"}),
         "\"value\" -1 is outside 0 to 255 (type a value that fits)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ServiceChannel service = Service();
        // The cases throw different exception types, so the common base is caught and the exact
        // message compared.
        try {
            SerialOutputControl(c.group, c.control).act(service, c.input);
            // Reached only when act returned normally. The failure does not end the test, so the
            // frame check below still runs.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_THAT(Sent(), IsEmpty());
    }
}

// Writes the 16 identity bytes, feeds those same bytes back through the simulated instrument and
// expects the original fields, so the writer and the reader must agree on the layout.
TEST_F(SerialOutputControlsTest, BackplaneBlockIsWrittenWholeAndReadBack) {
    // The order is slot, config, hardware ID, revision, serial, which is not the order of the
    // bytes in the block. Revision 258 needs both bytes, so a swapped pair would show.
    BackplaneFields fields{7, 3, 42, 258, "A12345"};
    ServiceChannel service = Service();
    const double today = platform::EncodeDate(2024, 3, 5);
    // The CRC is taken from the call and not worked out again here; the test checks where it
    // stands in the block and that it is read back unchanged.
    const std::uint16_t crc = WriteBackplaneIdentity(service, fields, today);
    const Frames sent = Sent();
    // Stops the test here on a wrong count, because both elements are indexed below.
    ASSERT_EQ(sent.size(), 2u);
    // Bytes 0..7 with query 41, 8..15 with query 42: CRC, HwID 42, RevID 258 as 2, 1,
    // "A12345", 5 March (20)24, Config 3, Slotnr 7.
    const std::vector<std::uint8_t> first{41,
                                          static_cast<std::uint8_t>(crc & 0xFF),
                                          static_cast<std::uint8_t>(crc >> 8),
                                          42,
                                          2,
                                          1,
                                          'A',
                                          '1',
                                          '2'};
    EXPECT_EQ(sent[0], Q(first));
    EXPECT_EQ(sent[1], Q({42, '3', '4', '5', 5, 3, 24, 3, 7}));

    // The same block read back: every field as written.
    std::vector<std::uint8_t> block(first.begin() + 1, first.end());
    // Skips each frame's query code, leaving 8 + 8 bytes: CRC 2, hardware ID 1, revision 2, serial
    // 6, date 3, config 1 and slot 1.
    block.insert(block.end(), sent[1].body.begin() + 1, sent[1].body.end());
    Instrument().SetExtendedBlock(219, block);
    const BackplaneIdentity read = ReadBackplaneIdentity(service);
    EXPECT_EQ(read.slot, 7);
    EXPECT_EQ(read.config, 3);
    EXPECT_EQ(read.hardwareId, 42);
    EXPECT_EQ(read.revision, 258);
    EXPECT_EQ(read.serial, "A12345");
    EXPECT_EQ(read.storedCrc, crc);
    EXPECT_EQ(read.dateLabel, "D:M:Y = 5:3:24");
    // The two write frames were already taken by the earlier Sent(), so only the read's query is
    // left.
    ASSERT_EQ(Sent().size(), 1u);  // the extended query

    // A serial of five characters or a slot beyond a byte sends nothing.
    fields.serial = "A1234";
    EXPECT_THROW(WriteBackplaneIdentity(service, fields, today), platform::RangeError);
    // The serial is made valid again so that the slot alone causes the second error.
    fields.serial = "A12345";
    fields.slot = 256;
    EXPECT_THROW(WriteBackplaneIdentity(service, fields, today), platform::RangeError);
    EXPECT_THAT(Sent(), IsEmpty());
}

// The "config" tab: configuration bytes one query or command each.
TEST_F(SerialOutputControlsTest, IdentityBytesAreReadAndWrittenOneByOne) {
    // Indices 2 to 7 hold the serial's characters, 8 and 9 the ship day and 10 and 11 the
    // revision, both low byte first: 236 + 256 * 176 = 45292 and 2 + 256 * 1 = 258.
    std::map<std::uint8_t, std::uint8_t> config{{2, '1'}, {3, '2'}, {4, '3'}, {5, '4'}, {6, '5'},
                                                {7, '6'}, {8, 236}, {9, 176}, {10, 2},  {11, 1}};
    Instrument().OnQuery = [&config](std::uint8_t code, std::span<const std::uint8_t> p,
                                     std::span<std::uint8_t, 8> result) {
        // The first parameter of query 126 is the index, and the answer is the first result byte.
        // An index absent from the map would be added with value 0.
        if (code == 126) result[0] = config[p[0]];
        return std::uint8_t{0};
    };
    TQVBdirectcontrol& direct = Channel().DirectControl();
    // The instrument holds only the six characters; the read puts "KX" in front.
    EXPECT_EQ(ReadSerialNumber(direct), "KX123456");
    EXPECT_EQ(ReadShipDay(direct), 45292);  // 1 January 2024
    EXPECT_EQ(ReadHardwareRevision(direct), 258);
    // Taking the ten read queries here keeps them out of the comparison of the writes below.
    EXPECT_EQ(Sent(),
              (Frames{Q({126, 2, 0, 0, 0, 0, 0, 0, 0}), Q({126, 3, 0, 0, 0, 0, 0, 0, 0}),
                      Q({126, 4, 0, 0, 0, 0, 0, 0, 0}), Q({126, 5, 0, 0, 0, 0, 0, 0, 0}),
                      Q({126, 6, 0, 0, 0, 0, 0, 0, 0}), Q({126, 7, 0, 0, 0, 0, 0, 0, 0}),
                      Q({126, 8, 0, 0, 0, 0, 0, 0, 0}), Q({126, 9, 0, 0, 0, 0, 0, 0, 0}),
                      Q({126, 10, 0, 0, 0, 0, 0, 0, 0}), Q({126, 11, 0, 0, 0, 0, 0, 0, 0})}));

    UpdateSerialNumber(direct, Channel().Record().GetSerialNumber());  // "A04001"
    // The half day is noon; it is dropped, so the bytes written are still those of day 45292, 236
    // and 176.
    UpdateShipDate(direct, platform::EncodeDate(2024, 1, 1) + 0.5);
    UpdateHardwareRevision(direct, "258");
    // The save must follow the updates: the frame list below expects command 147 after the last
    // configuration byte.
    SaveConfiguration(direct);
    WriteOrgFiles(Channel().InstrumentControl());
    EXPECT_EQ(
        Sent(),
        (Frames{C({145, 2, 'A', 0, 0}), C({145, 3, '0', 0, 0}), C({145, 4, '4', 0, 0}),
                C({145, 5, '0', 0, 0}), C({145, 6, '0', 0, 0}), C({145, 7, '1', 0, 0}),
                C({145, 8, 236, 0, 0}), C({145, 9, 176, 0, 0}), C({145, 10, 2, 0, 0}),
                C({145, 11, 1, 0, 0}), C({147, 0, 0, 0, 0}), B({4, 0x58, 0x4B, 0x4F, 0x52})}));
}

// A read that gets no answer for one of its bytes reads nothing, never zeros the instrument
// does not hold, and stops asking at that byte; a 0 the instrument answers is a value.
TEST_F(SerialOutputControlsTest, AnIdentityReadWithoutAnswerReadsNothing) {
    TQVBdirectcontrol& direct = Channel().DirectControl();
    // Silent gives no answer at all, while RefusedStatus answers with zeros but a status other
    // than 0. That separates a refused zero from one the instrument really holds.
    enum class Fault { None, Silent, RefusedStatus, SilentFromIndex5 };
    const struct Case {
        const char* what;
        Fault fault;
        // A full serial takes six queries, indices 2 to 7. When index 5 gets no answer, 2, 3, 4
        // and 5 have been asked, which makes four.
        std::size_t serialQueries;  // queries the serial read sends before it gives up
        bool read;
    } cases[] = {
        {"zeros answered", Fault::None, 6, true},
        {"silent instrument", Fault::Silent, 1, false},
        {"refused status", Fault::RefusedStatus, 1, false},
        {"silent from index 5", Fault::SilentFromIndex5, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instrument().OnQuery = [&c](std::uint8_t, std::span<const std::uint8_t>,
                                    std::span<std::uint8_t, 8> result) {
            std::fill(result.begin(), result.end(), std::uint8_t{0});
            if (c.fault == Fault::RefusedStatus) return std::uint8_t{2};
            return std::uint8_t{0};
        };
        // Called for each case, so it also turns silence off where the case does not want it.
        Instrument().SetSilent(c.fault == Fault::Silent);
        if (c.fault == Fault::SilentFromIndex5) {
            // Answers indices 2, 3 and 4, then falls silent.
            Instrument().OnQuery = [this](std::uint8_t, std::span<const std::uint8_t> p,
                                          std::span<std::uint8_t, 8> result) {
                result[0] = 'A';
                // Silence begins while the query for index 5 is being handled, so that query
                // already goes unanswered. It lasts through the ship day and revision reads, which
                // therefore find nothing either.
                if (p[0] == 5) Instrument().SetSilent(true);
                return std::uint8_t{0};
            };
        }
        const std::optional<std::string> serial = ReadSerialNumber(direct);
        // Counted before the other two reads, whose queries would otherwise be included.
        EXPECT_EQ(Sent().size(), c.serialQueries);
        const std::optional<std::uint16_t> shipDay = ReadShipDay(direct);
        const std::optional<std::uint16_t> revision = ReadHardwareRevision(direct);
        // Ends the silence that the handler or the case switched on, before the next case sets its
        // own.
        Instrument().SetSilent(false);
        if (c.read) {
            // Six zero bytes are still a serial, eight characters long with the prefix. They are
            // built by count because a string literal would end at its first zero.
            EXPECT_EQ(serial, std::string("KX") + std::string(6, '\0'));
            EXPECT_EQ(shipDay, 0);  // the instrument's own day 0
            EXPECT_EQ(revision, 0);
        } else {
            EXPECT_EQ(serial, std::nullopt);
            EXPECT_EQ(shipDay, std::nullopt);
            EXPECT_EQ(revision, std::nullopt);
        }
        // Discards the ship day and revision queries so that the next case counts only its own
        // serial queries.
        Sent();
    }
}

// The bytes are written one command each, so a late check would leave a half-written value in the
// instrument. An empty frame list after all four calls shows that each value is checked whole
// first: "A0400" is one character short, 65536 is one above the largest 16-bit word, and "rev2" is
// no number and so raises the conversion error instead.
TEST_F(SerialOutputControlsTest, AnIdentityValueThatDoesNotFitWritesNothing) {
    TQVBdirectcontrol& direct = Channel().DirectControl();
    EXPECT_THROW(UpdateSerialNumber(direct, "A0400"), platform::RangeError);
    EXPECT_THROW(UpdateHardwareRevision(direct, "65536"), platform::RangeError);
    EXPECT_THROW(UpdateHardwareRevision(direct, "rev2"), platform::ConvertError);
    EXPECT_THROW(UpdateShipDate(direct, 65536.0), platform::RangeError);
    EXPECT_THAT(Sent(), IsEmpty());
}

}  // namespace
