/*
 * Drives the remote command dispatcher with a raw record and a fake host, and checks both sides of
 * each exchange. A test writes the request into the record through a view, dispatches a code, then
 * compares the calls the host recorded and the answers left in the same record. The host's call
 * list also shows the order: the page comes first, then the command or the error message. Since
 * host and record live for a whole test, the table tests clear the calls or set the fields again
 * before each row.
 */
#include "remote/command_dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "remote/command_record.h"
#include "tests/remote/fake_command_host.h"
#include "tests/support/temp_dir.h"

namespace {

using remote::RecordView;
namespace record = remote::record;
using Calls = std::vector<std::string>;

// Comparisons with NaN are false, so a check written as "below the minimum or above the maximum"
// would let it through. The rows using it make sure that it is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Dispatcher : public ::testing::Test {
protected:
    FakeCommandHost host;
    remote::RecordBytes bytes{};
    // The view points into bytes, so requests and answers share the same storage, and a request
    // field that is also the answer field gets overwritten.
    RecordView view{bytes.data()};

    // The record starts with a byte pattern unlike any answer, so every byte written shows.
    void SetUp() override {
        // Bytes 1 and 2 start as 8 and 15, for instance, so a result of 0 read later must have
        // been written by the dispatcher.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    void Dispatch(std::uint16_t code) { remote::DispatchCommand(host, code, view); }
};

// One table row: fill writes the request, and calls lists what the host must record. The record is
// not reset between rows, so fill has to set the fields its row depends on.
struct Row {
    const char* what;
    std::uint16_t code;
    std::function<void(RecordView)> fill;
    Calls calls;  // after the page
};

TEST_F(Dispatcher, CommandsReachTheHostWithTheirCheckedAndConvertedValues) {
    const Row rows[] = {
        {"cell on", 1, [](RecordView r) { r.Set(record::kFlag, 1); }, {"SetCellOn on"}},
        {"cell off for 2", 1, [](RecordView r) { r.Set(record::kFlag, 2); }, {"SetCellOn off"}},
        {"connect", 2, [](RecordView r) { r.Set(record::kFlag, 1); }, {"Connect on"}},
        {"range 255",
         103,
         [](RecordView r) { r.Set(record::kInteger, 255); },
         {"SetCurrentRange 255"}},
        {"filter", 108, [](RecordView r) { r.Set(record::kInteger, 3); }, {"SetFilter 3"}},
        {"potential",
         203,
         [](RecordView r) { r.Set(record::kValue, -0.5); },
         {"SetPotential -0.5"}},
        {"offset -2.048 V",
         601,
         [](RecordView r) {
             // The expected codes follow (volts + 2.048) * 16000: -2.048 V gives 0, and +2.0 V in
             // the next row gives 4.048 * 16000 = 64768.
             r.Set(record::kNumber, 3);
             r.Set(record::kInterval, -2.048);
         },
         {"SetElectrodeOffset 3 0"}},
        {"offset +2.0 V",
         601,
         [](RecordView r) {
             r.Set(record::kNumber, 0);
             r.Set(record::kInterval, 2.0);
         },
         {"SetElectrodeOffset 0 64768"}},
        {"trace at 0 s",
         207,
         [](RecordView r) {
             // The interval goes to the host in units of 10 us and never as 0 here: an interval of
             // 0 s becomes 1 unit.
             r.Set(record::kNumber, 2);
             r.Set(record::kInterval, 0);
         },
         {"ReadTrace 2 1"}},
        {"trace at 1 s",
         209,
         [](RecordView r) {
             // One second would be 100,000 units, more than 16 bits hold, and the host gets 50,000
             // instead. A count of 256 is the largest that is accepted.
             r.Set(record::kNumber, 256);
             r.Set(record::kInterval, 1);
         },
         {"ReadTrace 256 50000"}},
        {"trace at 25 us",
         208,
         [](RecordView r) {
             r.Set(record::kNumber, 1);
             r.Set(record::kInterval, 25e-6);  // 2.5 units: ties go to even
         },
         {"ReadTrace 1 2"}},
        {"idle sampling off",
         605,
         [](RecordView r) { r.Set(record::kNumber, 0); },
         {"SetIdleSampling off"}},
        {"idle sampling on",
         605,
         [](RecordView r) { r.Set(record::kNumber, 1000); },
         {"SetIdleSampling on"}},
        {"module channel 5",
         605,
         [](RecordView r) { r.Set(record::kNumber, 5); },
         {"SelectModuleChannel 5"}},
        {"ADC channel 3",
         301,
         [](RecordView r) { r.Set(record::kInteger, 3); },
         {"ReadAnalogInput 2"}},
        {"parameter",
         402,
         [](RecordView r) {
             // The name holds a dot and a space, and both must reach the host unchanged.
             r.SetText(record::kParameterName, "Potentials.E begin");
             r.SetText(record::kValueText, "0.1");
         },
         {"SetMethodParameter Potentials.E begin=0.1"}},
        {"Windows-1252 text",
         402,
         [](RecordView r) {
             r.SetText(record::kParameterName, "Info.Operator");
             // The record carries Windows-1252 and the host takes UTF-8, so the single byte FC has
             // to arrive as the pair C3 BC.
             r.SetText(record::kValueText, "M\xFCller");
         },
         {"SetMethodParameter Info.Operator=M\xC3\xBCller"}},
        {"save method",
         502,
         [](RecordView r) { r.SetText(record::kPath, "/data/m.kmf"); },
         {"SaveMethod /data/m.kmf"}},
        {"start", 503, [](RecordView) {}, {"StartMethod"}},
        {"abort", 505, [](RecordView) {}, {"Abort"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host.calls.clear();
        row.fill(view);
        Dispatch(row.code);
        // Of the codes in this table only 402 and 503 bring up the method page. Saving (502) and
        // aborting (505) stay on the direct page.
        Calls expected = {row.code == 402 || row.code == 503 ? "Page method" : "Page direct"};
        expected.insert(expected.end(), row.calls.begin(), row.calls.end());
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(view.Get(record::kResult), 0);
        // The message sink is routed to the dispatcher only while a command runs. It must be unset
        // again afterwards, or the host would keep a pointer to a sink that is no longer in use.
        EXPECT_EQ(host.routed, nullptr);
    }
}

TEST_F(Dispatcher, ValuesACommandCannotTakeSendNothingAndRaiseTheRangeError) {
    const Row rows[] = {
        {"257 samples",
         207,
         [](RecordView r) { r.Set(record::kNumber, 257); },
         {"Modeless Remote command 207: sample count 257 is outside 0..256; nothing was done."}},
        {"NaN samples",
         207,
         [](RecordView r) { r.Set(record::kNumber, kNaN); },
         {"Modeless Remote command 207: sample count NaN is outside 0..256; nothing was done."}},
        {"NaN interval",
         209,
         [](RecordView r) {
             r.Set(record::kNumber, 4);
             r.Set(record::kInterval, kNaN);
         },
         {"Modeless Remote command 209: interval NaN is outside the finite numbers; nothing was "
          "done."}},
        {"33 offsets",
         602,
         [](RecordView r) { r.Set(record::kNumber, 33); },
         {"Modeless Remote command 602: electrode count 33 is outside 0..32; nothing was done."}},
        {"one bad offset of two",
         602,
         [](RecordView r) {
             // The first offset is valid and the second is not. No SetElectrodeOffset call is
             // expected, so the whole array has to be checked before the first code goes out.
             r.Set(record::kNumber, 2);
             r.SetArrayAt(0, 0.1);
             r.SetArrayAt(1, 2.5);
         },
         {"Modeless Remote command 602: offset 2.5 is outside -2.048..2.0479 V; nothing was "
          "done."}},
        {"electrode 33",
         601,
         [](RecordView r) {
             r.Set(record::kNumber, 33);
             r.Set(record::kInterval, 0);
         },
         {"Modeless Remote command 601: electrode 33 is outside 0..32; nothing was done."}},
        {"range 256",
         103,
         [](RecordView r) { r.Set(record::kInteger, 256); },
         {"Modeless Remote command 103: current range 256 is outside 0..255; nothing was done."}},
        {"mask -1",
         303,
         [](RecordView r) { r.Set(record::kInteger, -1); },
         {"Modeless Remote command 303: output mask -1 is outside 0..255; nothing was done."}},
        {"infinite potential",
         203,
         [](RecordView r) { r.Set(record::kValue, std::numeric_limits<double>::infinity()); },
         {"Modeless Remote command 203: potential infinite is outside the finite numbers; nothing "
          "was "
          "done."}},
        {"negative channel",
         605,
         [](RecordView r) { r.Set(record::kNumber, -1); },
         {"Modeless Remote command 605: channel -1 is outside 0..2147483647; nothing was done."}},
        {"relative path",
         502,
         [](RecordView r) { r.SetText(record::kPath, "m.kmf"); },
         {"Modeless Remote command 502: path 'm.kmf' is outside the absolute paths (give the whole "
          "path from /); nothing was done."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host.calls.clear();
        row.fill(view);
        // Copied after fill, so the request counts as part of what must stay as it was.
        const remote::RecordBytes before = bytes;
        Dispatch(row.code);
        Calls expected = {"Page direct"};
        expected.insert(expected.end(), row.calls.begin(), row.calls.end());
        EXPECT_EQ(host.calls, expected);
        // The client still sees 0 for a refused value; the refusal is reported only through the
        // modeless message.
        EXPECT_EQ(view.Get(record::kResult), 0);
        // The comparison starts at byte 3 because the result, which the dispatcher clears, lies in
        // bytes 1 and 2.
        EXPECT_EQ(std::memcmp(bytes.data() + 3, before.data() + 3, bytes.size() - 3), 0);
    }
}

TEST_F(Dispatcher, ReadingsAnswerInTheRecordOnlyWhenThereIsOne) {
    struct Case {
        const char* what;
        std::uint16_t code;
        std::optional<remote::PresentValues> present;
        double answer;
    };
    // A current of exactly 10 A still passes, while anything beyond it in either direction answers
    // 0 and is not cut to the limit. Without present values the field is left alone, so the client
    // reads back its own 7.5.
    const Case cases[] = {
        {"potential", 201, remote::PresentValues{0.25, 1e-3, 2e-6}, 0.25},
        {"current of 10 A", 202, remote::PresentValues{0, 10.0, 0}, 10.0},
        {"current above 10 A", 202, remote::PresentValues{0, 10.000001, 0}, 0},
        {"current below -10 A", 202, remote::PresentValues{0, -10.5, 0}, 0},
        {"second electrode", 206, remote::PresentValues{0, 0, 2e-6}, 2e-6},
        {"not in the idle mode", 201, std::nullopt, 7.5},  // what the client sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.present = c.present;
        // Set again for each case, since the previous answer is still in this field.
        view.Set(record::kValue, 7.5);
        Dispatch(c.code);
        EXPECT_EQ(view.Get(record::kValue), c.answer);
    }
    Dispatch(102);
    EXPECT_EQ(view.Get(record::kInteger), 0x104);
    Dispatch(305);
    EXPECT_EQ(view.Get(record::kInteger), 2);
    view.Set(record::kInteger, 3);  // odd channel: the second word, 13107 of 65535 = 1 V
    Dispatch(301);
    EXPECT_EQ(view.Get(record::kValue), 1.0);
}

TEST_F(Dispatcher, PointsAnswerOnlyForAPointThatExists) {
    host.results = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}};
    // Command 105 takes its points from this result, while 111 names a result by its line.
    host.current = 1;
    struct Case {
        const char* what;
        std::uint16_t code;
        std::uint16_t point;
        std::uint16_t line;
        std::optional<remote::ResultPoint> answer;  // none: bytes 9 to 32 stay
    };
    const Case cases[] = {
        {"point 2", 105, 2, 0, remote::ResultPoint{4, 5, 6}},
        {"point 0", 105, 0, 0, remote::ResultPoint{1e-12, 1e-12, 1e-12}},
        {"beyond the count", 105, 3, 0, std::nullopt},
        {"line 2", 111, 1, 2, remote::ResultPoint{7, 8, 9}},
        {"absent line", 111, 1, 3, std::nullopt},
        {"line 0", 111, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the byte pattern back, so that x, y and z of an earlier case cannot pass for an
        // answer to this one.
        SetUp();
        view.Set(record::kPoint, c.point);
        view.Set(record::kLine, c.line);
        const remote::RecordBytes before = bytes;
        Dispatch(c.code);
        if (c.answer) {
            EXPECT_EQ(view.Get(record::kX), c.answer->x);
            EXPECT_EQ(view.Get(record::kY), c.answer->y);
            EXPECT_EQ(view.Get(record::kZ), c.answer->z);
        } else {
            // The three doubles x, y and z fill these 24 bytes. A missing point must leave them
            // all as the client sent them.
            EXPECT_EQ(std::memcmp(bytes.data() + 9, before.data() + 9, 24), 0);
        }
    }
    EXPECT_EQ(host.results.size(), 2u);
    Dispatch(106);
    EXPECT_EQ(view.Get(record::kInteger), 2);
}

TEST_F(Dispatcher, OffsetsAndTracesFillTheArray) {
    // Array index 0 belongs to electrode 1, so two entries set electrodes 1 and 2. The value 0.0 V
    // becomes 2.048 * 16000 = 32768.
    view.Set(record::kNumber, 2);
    view.SetArrayAt(0, -2.048);
    view.SetArrayAt(1, 0.0);
    Dispatch(602);
    EXPECT_EQ(host.calls,
              (Calls{"Page direct", "SetElectrodeOffset 1 0", "SetElectrodeOffset 2 32768"}));
    // Asks for one electrode more than was set, to see the codes turned back into volts, including
    // one the host has no entry for.
    view.Set(record::kNumber, 3);
    Dispatch(603);
    EXPECT_EQ(view.ArrayAt(0), -2.048);
    EXPECT_EQ(view.ArrayAt(1), 0.0);
    EXPECT_EQ(view.ArrayAt(2), -2.048);  // never set: code 0
    view.Set(record::kNumber, 3);
    view.Set(record::kInterval, 0.001);
    // A marker just behind the three samples asked for; it shows a write past the count.
    view.SetArrayAt(3, 42);
    Dispatch(207);
    EXPECT_EQ(view.ArrayAt(2), 3e-6);
    EXPECT_EQ(view.ArrayAt(3), 42);  // beyond the count: kept
    Dispatch(604);
    // Index 31 is the last of the 32 electrode currents, so the answer has to fill the whole
    // array.
    EXPECT_EQ(view.ArrayAt(31), -3e-9);
}

TEST_F(Dispatcher, MethodFilesAnswerOneOnlyWhenTheyCannotBeRead) {
    TempDir temp;
    const std::filesystem::path method = temp / "m.kmf";
    { std::ofstream(method) << "x"; }
    struct Case {
        const char* what;
        std::string path;
        std::uint16_t result;
        Calls calls;
    };
    // The page is shown before the path is looked at, so it appears in the failing cases too.
    // There the result turns to 1 and LoadMethod is not called.
    const Case cases[] = {
        {"a file", method.string(), 0, {"Page method", "LoadMethod " + method.string()}},
        {"a missing file", (temp / "none.kmf").string(), 1, {"Page method"}},
        {"a folder", temp.Path().string(), 1, {"Page method"}},
        {"a relative path", "m.kmf", 1, {"Page method"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.calls.clear();
        view.SetText(record::kPath, c.path);
        Dispatch(501);
        EXPECT_EQ(view.Get(record::kResult), c.result);
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST_F(Dispatcher, AQuestionDuringACommandAnswersNoWithoutWaiting) {
    std::optional<bool> answer;
    // Runs inside SetPotential, the moment when the dispatcher's sink is routed. The question must
    // return at once, as the command cannot go on until it has an answer.
    host.duringSetPotential = [&] { answer = host.routed->AskYesNo("Switch the cell off?"); };
    view.Set(record::kValue, 0.1);
    Dispatch(203);
    // An empty optional does not equal false, so this also fails if the question was never asked.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(host.calls, (Calls{"Page direct", "SetPotential 0.1",
                                 "Modeless Switch the cell off?\n(Answered No: a remote command is "
                                 "running.)"}));
    EXPECT_EQ(host.routed, nullptr);
}

TEST_F(Dispatcher, AnUnknownCodeShowsTheDirectPageAndChangesNoOtherByte) {
    const remote::RecordBytes before = bytes;
    Dispatch(777);
    EXPECT_EQ(host.calls, Calls{"Page direct"});
    EXPECT_EQ(view.Get(record::kResult), 0);
    // Byte 0 is checked on its own, since only the result in bytes 1 and 2 may change.
    EXPECT_EQ(bytes[0], before[0]);
    EXPECT_EQ(std::memcmp(bytes.data() + 3, before.data() + 3, bytes.size() - 3), 0);
}

}  // namespace
