/*
 * Drives the remote-control driver against a server that a thread of the same process runs. A
 * driver call passes a command code and a record to the server; a command host, a stored answer or
 * nothing changes the record, and the call then returns the result and copies out what it read.
 * The earlier tests use the driver class on a folder of their own, while those under
 * KELVO_REMDRIVER_PATH inspect and load the built library. The server must be there before a
 * request is sent, since a call that finds none answers -1.
 */
#include "remote/remote_driver.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "remote/command_codes.h"
#include "remote/command_dispatcher.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/library/kelvo_remdriver.h"
#include "remote/runtime_folder.h"
#include "remote/server_slot.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"
#include "tests/remote/fake_command_host.h"
#include "tests/support/temp_dir.h"

namespace {

namespace layout = status_map_layout;
namespace record = remote::record;
using remote::RecordView;

// A main program's server in a thread of this process that keeps what each request brought
// and answers as told.
class FakeServer {
public:
    // Members are built in the order of their declaration, so the map exists before the slot taken
    // from it, and the slot before the server that needs its number and bytes. The callback holds
    // this, so the object must stay at its address for as long as the thread runs.
    explicit FakeServer(const std::filesystem::path& folder)
        : map_(folder, clock_),
          slot_(map_),
          server_(folder, slot_.Number(), slot_.Bytes(),
                  [this](std::uint16_t code, RecordView record) { Perform(code, record); }) {
        slot_.Publish();
        // Started in the body and not in the initializer list: stop_, mutex_, answer_ and host_
        // are declared after thread_ and would not be initialized yet when the first poll reads
        // them.
        thread_ = std::thread([this] {
            while (!stop_) server_.PollOnce(5);
        });
    }
    // The thread has to end before the members it uses are destroyed, and destroying a std::thread
    // that was not joined would terminate the process. The loop looks at stop_ between polls, so
    // the join waits for the current PollOnce to return.
    ~FakeServer() {
        stop_ = true;
        thread_.join();
    }

    int Slot() const { return slot_.Number(); }
    void SetName(std::string_view name) { slot_.SetName(name); }
    void SetStatus(std::uint16_t status) { slot_.SetStatus(status); }
    // Writes the answer into the slot's record before the request returns.
    void Answer(std::function<void(RecordView)> answer) {
        // A request may be running on the server thread, so the function is replaced under the
        // lock that Perform holds while it calls it.
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }
    // Performs every request on host as the main program does, instead of the answer above.
    void Serve(remote::ICommandHost& host) {
        std::lock_guard<std::mutex> lock(mutex_);
        // From here on the host takes precedence over a stored answer, and nothing sets the
        // pointer back to null.
        host_ = &host;
    }
    // The code of the latest request, or 0 before the first. A driver call returns after its
    // request was performed, so a test that asks right after a call gets the code of that call.
    std::uint16_t Code() {
        std::lock_guard<std::mutex> lock(mutex_);
        return code_;
    }
    // Returns a copy, so the caller can look at it without the lock while later requests overwrite
    // the member.
    remote::RecordBytes Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    // Runs on the server thread and keeps the mutex until the answer is written. An answer must
    // therefore not call Code, Received, Answer or Serve on this object, as a std::mutex cannot be
    // locked twice by one thread.
    void Perform(std::uint16_t code, RecordView record) {
        std::lock_guard<std::mutex> lock(mutex_);
        code_ = code;
        // Copied before the answer runs, because the answer writes into the same record and would
        // replace the fields the request brought.
        std::copy_n(record.Bytes(), received_.size(), received_.begin());
        // With neither a host nor an answer the record goes back just as it came, which the tests
        // of sent fields and of unanswered readings rely on.
        if (host_ != nullptr)
            remote::DispatchCommand(*host_, code, record);
        else if (answer_)
            answer_(record);
    }

    platform::SteadyClock clock_;
    remote::StatusMap map_;
    remote::ServerSlot slot_;
    remote::CommandServer server_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;  // guards answer_, code_ and received_, shared with the server thread
    std::function<void(RecordView)> answer_;
    // Not owned: the host must outlive the server thread. Serve writes it and Perform reads it,
    // both under mutex_.
    remote::ICommandHost* host_ = nullptr;
    std::uint16_t code_ = 0;
    remote::RecordBytes received_{};
};

// Gives each test a driver on a folder below a temporary directory. The folder is only named here,
// not created, so a test can prepare it first. The driver is declared last and so is destroyed
// before the directory that holds its folder.
class Library : public ::testing::Test {
protected:
    TempDir temp;
    std::filesystem::path folder = temp / "run";
    remote::RemoteDriver driver{folder};
};

// Each row makes one driver call, names the command code the server must see and, where the
// request carries fields worth checking, looks at them in the record as received. A new driver
// call needs a row of its own here to be covered.
TEST_F(Library, EveryExportSendsItsCodeAndRecordFields) {
    FakeServer server(folder);
    // No device is selected in this test, so the slot a new driver starts with must be the one the
    // only server in a new folder takes.
    ASSERT_EQ(driver.Open(), 0);
    // The larger numbers probe field widths: 70000 does not fit 16 bits and would arrive as 70000
    // - 65536 = 4464 if it were cut, while 65535 is the largest number 16 bits hold. The -4 must
    // stay negative for the digital outputs but becomes 0 as a trace's count.
    const std::int32_t one = 1, two = 2, three = 3, minus = -4, big = 70000, top = 65535;
    const double volts = 0.125;
    double x = 0, y = 0, z = 0;
    // As long as the longest trace, so the row that asks for 1000 values and gets 256 stays inside
    // the array.
    std::array<double, 256> values{};
    using Check = std::function<void(RecordView)>;
    struct Row {
        const char* name;
        std::function<int()> call;
        remote::Command code;
        Check sent;
    };
    const Row rows[] = {
        {"KX_connect 2 sends off", [&] { return driver.Connect(&two); }, remote::Command::Connect,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kFlag), 0); }},
        {"KX_setcellon 1", [&] { return driver.SetCellOn(&one); }, remote::Command::SetCellOn,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kFlag), 1); }},
        {"KX_setpotential", [&] { return driver.SetPotential(&volts); },
         remote::Command::SetPotential,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kValue), 0.125); }},
        {"KX_setcurrent", [&] { return driver.SetCurrent(&volts); }, remote::Command::SetCurrent,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kValue), 0.125); }},
        {"KX_setpotentialWE2", [&] { return driver.SetWe2Potential(&volts); },
         remote::Command::SetWe2Potential,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kValue), 0.125); }},
        {"KX_setfrequency", [&] { return driver.SetFrequency(&volts); },
         remote::Command::SetFrequency,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kValue), 0.125); }},
        {"KX_setamplitude", [&] { return driver.SetAmplitude(&volts); },
         remote::Command::SetAmplitude,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kValue), 0.125); }},
        {"KX_getpotential",
         [&] { return driver.GetPotential(&x); },
         remote::Command::GetPotential,
         {}},
        {"KX_getcurrent", [&] { return driver.GetCurrent(&x); }, remote::Command::GetCurrent, {}},
        {"KX_getcurrentWE2",
         [&] { return driver.GetWe2Current(&x); },
         remote::Command::GetWe2Current,
         {}},
        {"KX_getcellstatus",
         [&] {
             std::int32_t s;
             return driver.GetCellStatus(&s);
         },
         remote::Command::GetCellStatus,
         {}},
        {"KX_setdac", [&] { return driver.SetDac(&three, &volts); }, remote::Command::SetDac,
         [](RecordView r) {
             EXPECT_EQ(r.Get(record::kInteger), 3);
             EXPECT_EQ(r.Get(record::kValue), 0.125);
         }},
        {"KX_getadc",
         [&] {
             // The caller's variable is an input here too: its 0.5 must turn up in the record's
             // value field, although the call is a reading.
             x = 0.5;
             return driver.GetAdc(&three, &x);
         },
         remote::Command::GetAdc,
         [](RecordView r) {
             EXPECT_EQ(r.Get(record::kInteger), 3);
             EXPECT_EQ(r.Get(record::kValue), 0.5);
         }},
        {"KX_setmuxchannel", [&] { return driver.SetMuxChannel(&big); },
         remote::Command::SetMuxChannel,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 70000); }},
        {"KX_setdigout", [&] { return driver.SetDigitalOutputs(&minus); },
         remote::Command::SetDigitalOutputs,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), -4); }},
        {"KX_getdigin",
         [&] {
             std::int32_t b;
             return driver.GetDigitalInputs(&b);
         },
         remote::Command::GetDigitalInputs,
         {}},
        {"KX_setcurrentrange", [&] { return driver.SetCurrentRange(&three); },
         remote::Command::SetCurrentRange,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 3); }},
        {"KX_setconnectionmode", [&] { return driver.SetConnectionMode(&two); },
         remote::Command::SetConnectionMode,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 2); }},
        {"KX_setfilter", [&] { return driver.SetFilter(&three); }, remote::Command::SetFilter,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 3); }},
        {"KX_setstability", [&] { return driver.SetStability(&two); },
         remote::Command::SetStability,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 2); }},
        {"KX_setcurrentrangeWE2", [&] { return driver.SetWe2CurrentRange(&one); },
         remote::Command::SetWe2CurrentRange,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 1); }},
        {"KX_setbistatmode", [&] { return driver.SetBistatMode(&one); },
         remote::Command::SetBistatMode,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kInteger), 1); }},
        {"KX_readmethod cut at 98",
         [&] { return driver.ReadMethod(std::string(120, 'p').c_str()); },
         remote::Command::ReadMethod,
         [](RecordView r) { EXPECT_EQ(r.Text(record::kPath), std::string(98, 'p')); }},
        {"KX_savemethod", [&] { return driver.SaveMethod("/d/m.kmf"); },
         remote::Command::SaveMethod,
         [](RecordView r) { EXPECT_EQ(r.Text(record::kPath), "/d/m.kmf"); }},
        {"KX_startmethod", [&] { return driver.StartMethod(""); }, remote::Command::StartMethod,
         [](RecordView r) { EXPECT_EQ(r.Text(record::kPath), ""); }},
        {"KX_savedata", [&] { return driver.SaveData("/d/r.kdf"); }, remote::Command::SaveData,
         [](RecordView r) { EXPECT_EQ(r.Text(record::kPath), "/d/r.kdf"); }},
        {"KX_getdata, the last point the field carries",
         [&] { return driver.GetData(&top, &x, &y, &z); }, remote::Command::GetData,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kPoint), 65535); }},
        {"KX_getdatafromline", [&] { return driver.GetDataFromLine(&three, &two, &x, &y, &z); },
         remote::Command::GetDataFromLine,
         [](RecordView r) {
             EXPECT_EQ(r.Get(record::kPoint), 3);
             EXPECT_EQ(r.Get(record::kLine), 2);
         }},
        {"KX_Ndatapoints",
         [&] {
             std::int32_t n;
             return driver.CountPoints(&n);
         },
         remote::Command::CountPoints,
         {}},
        {"KX_setmethodparameter cut at 48",
         [&] { return driver.SetMethodParameter(std::string(60, 'n').c_str(), "0.5"); },
         remote::Command::SetMethodParameter,
         [](RecordView r) {
             // Of the 60 characters given, 48 arrive. The value text after it must still read 0.5,
             // so the long name neither spills into it nor shifts it.
             EXPECT_EQ(r.Text(record::kParameterName), std::string(48, 'n'));
             EXPECT_EQ(r.Text(record::kValueText), "0.5");
         }},
        {"KX_tessel32setoffset", [&] { return driver.SetElectrodeOffset(&three, &volts); },
         remote::Command::SetElectrodeOffset,
         [](RecordView r) {
             // The electrode number travels as a floating-point field, hence 3.0 for the integer 3
             // the caller passed.
             EXPECT_EQ(r.Get(record::kNumber), 3.0);
             EXPECT_EQ(r.Get(record::kInterval), 0.125);
         }},
        {"KX_tessel32setoffsets",
         [&] {
             // Filled inside the call because the rows share this array; the check then finds 0.5
             // at index 1, the second element.
             values.fill(0.5);
             return driver.SetElectrodeOffsets(&two, values.data());
         },
         remote::Command::SetElectrodeOffsets,
         [](RecordView r) {
             EXPECT_EQ(r.Get(record::kNumber), 2.0);
             EXPECT_EQ(r.ArrayAt(1), 0.5);
         }},
        {"KX_tessel32getoffsets", [&] { return driver.GetElectrodeOffsets(&three, values.data()); },
         remote::Command::GetElectrodeOffsets,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kNumber), 3.0); }},
        {"KX_tessel32setchannel", [&] { return driver.SetModuleChannel(&big); },
         remote::Command::SetModuleChannel,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kNumber), 70000.0); }},
        {"KX_tessel32readcurrents",
         [&] { return driver.ReadElectrodeCurrents(values.data()); },
         remote::Command::ReadElectrodeCurrents,
         {}},
        {"KX_getcurrenttrace clamped to 256",
         [&] {
             // A count above 256 is lowered to 256 before it is sent, so the server never sees the
             // 1000.
             const std::int32_t n = 1000;
             return driver.GetTrace(remote::Command::GetCurrentTrace, &n, &volts, values.data());
         },
         remote::Command::GetCurrentTrace,
         [](RecordView r) {
             EXPECT_EQ(r.Get(record::kNumber), 256.0);
             EXPECT_EQ(r.Get(record::kInterval), 0.125);
         }},
        {"KX_getpotentialtrace",
         [&] {
             // The count passed is -4, and the record must carry 0: the lower end of the clamp
             // whose upper end the row before shows.
             return driver.GetTrace(remote::Command::GetPotentialTrace, &minus, &volts,
                                    values.data());
         },
         remote::Command::GetPotentialTrace,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kNumber), 0.0); }},
        {"KX_getcurrentWE2trace",
         [&] {
             return driver.GetTrace(remote::Command::GetWe2CurrentTrace, &one, &volts,
                                    values.data());
         },
         remote::Command::GetWe2CurrentTrace,
         [](RecordView r) { EXPECT_EQ(r.Get(record::kNumber), 1.0); }},
        {"KX_abort", [&] { return driver.Abort(); }, remote::Command::Abort, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows run in order on one driver and one server, and the record keeps what earlier
        // rows left in it. A check should therefore look only at fields its own call writes.
        EXPECT_EQ(row.call(), 0);
        EXPECT_EQ(server.Code(), static_cast<std::uint16_t>(row.code));
        // The two can be compared after the call only because this server has no answer set: an
        // answer would change the driver's record but not the copy taken before it.
        remote::RecordBytes received = server.Received();
        // The record the server got is the one the library holds (it is never cleared).
        EXPECT_EQ(received, driver.Record());
        // Rows with an empty function check the code alone; calling an empty std::function would
        // throw.
        if (row.sent) row.sent(RecordView(received.data()));
    }
}

// Follows data the other way: name and status come from the slot, numbers from the record the
// server wrote, and the return value from the record's result word.
TEST_F(Library, AnswersReachTheCallerAndTheResultWord) {
    FakeServer server(folder);
    server.SetName("A90001");
    server.SetStatus(2);
    ASSERT_EQ(driver.Open(), 0);
    EXPECT_EQ(driver.Open(), 0);  // a second open keeps the channel
    EXPECT_EQ(driver.GetDeviceStatus(), 2);
    // Eight characters and the terminating null.
    char serial[9];
    EXPECT_EQ(driver.ReadSerial(serial), 0);
    EXPECT_STREQ(serial, "A90001");

    server.Answer([](RecordView r) {
        // 0x00030001 is 3 * 65536 + 1 = 196609. If only the low 16 bits were carried, the count
        // would read 1.
        r.Set(record::kInteger, 0x00030001);  // the count, written and read as 32 bits
        r.Set(record::kValue, -1.5e-6);
        r.Set(record::kResult, 1);
    });
    std::int32_t count = 0;
    // The 1 is the result word set by the answer, not the count; the count comes back through the
    // pointer.
    EXPECT_EQ(driver.CountPoints(&count), 1);
    EXPECT_EQ(count, 196609);
    double amperes = 0;
    driver.GetCurrent(&amperes);
    EXPECT_EQ(amperes, -1.5e-6);

    server.Answer([](RecordView r) {  // the point overlaps the value
        r.Set(record::kX, 1);
        r.Set(record::kY, 2);
        r.Set(record::kZ, 3);
        // Element i holds i + 1, so the last of the 256 values, at index 255, is 256. The first
        // three elements equal the x, y and z set just above.
        for (std::size_t i = 0; i < record::kArrayLength; ++i) r.SetArrayAt(i, 1.0 + i);
    });
    double x = 0, y = 0, z = 0;
    const std::int32_t point = 1;
    driver.GetData(&point, &x, &y, &z);
    EXPECT_THAT((std::array<double, 3>{x, y, z}), testing::ElementsAre(1, 2, 3));
    // Two elements longer than the longest trace, so a copy that ran past 256 values would show in
    // this array instead of writing beyond it.
    std::array<double, 258> values{};
    // More than a trace can carry: the request is cut to 256, and the element after the last
    // copied one must keep its initial 0.
    const std::int32_t many = 300;
    const double interval = 0.01;
    driver.GetTrace(remote::Command::GetCurrentTrace, &many, &interval, values.data());
    EXPECT_EQ(values[255], 256.0);
    EXPECT_EQ(values[256], 0.0);  // 256 values at most are copied
}

TEST_F(Library, AReadingTheProgramDoesNotAnswerLeavesTheCallersValue) {
    // No instrument connected: the program answers without writing the value.
    FakeServer server(folder);
    ASSERT_EQ(driver.Open(), 0);
    struct Case {
        const char* what;
        // A pointer to a member function, so that one loop can try all three readings on the
        // fixture's driver.
        int (remote::RemoteDriver::*read)(double*);
    };
    const Case cases[] = {
        {"potential", &remote::RemoteDriver::GetPotential},
        {"current", &remote::RemoteDriver::GetCurrent},
        {"second electrode's current", &remote::RemoteDriver::GetWe2Current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double earlier = 2.26476;  // left in the record by an earlier call
        // Repeated for each case, so the record holds 2.26476 before every reading. A reading that
        // handed back the record's old content would give that number and not the caller's -42.
        EXPECT_EQ(driver.SetPotential(&earlier), 0);
        double value = -42.0;
        // An unanswered reading still returns 0, so a client cannot tell from the result that no
        // value was read; the unchanged variable is the only sign.
        EXPECT_EQ((driver.*c.read)(&value), 0);
        EXPECT_EQ(value, -42.0);
    }
}

// Walks one driver through its states in order: not opened, open with no server, a slot selected,
// closed again. The order matters, since the same SetPotential call fails for a different reason
// in each state.
TEST_F(Library, CallsWithoutAServerOrAChannelAnswerMinusOne) {
    double volts = 0.5;
    char serial[9] = "xxxxxxxx";
    const std::int32_t slot = 1;
    EXPECT_EQ(driver.SetPotential(&volts), -1);  // before KX_open
    EXPECT_EQ(driver.GetDeviceStatus(), -1);
    EXPECT_EQ(driver.ReadSerial(serial), -1);
    // A failed read of the serial leaves an empty string and not the eight x characters, so a
    // client that prints it without looking at the result shows nothing stale.
    EXPECT_EQ(serial[0], 0);
    // Unlike the calls around it, an abort reports 0 even with no channel open.
    EXPECT_EQ(driver.Abort(), 0);
    EXPECT_EQ(driver.Close(), -1);
    ASSERT_EQ(driver.Open(), 0);
    EXPECT_EQ(driver.SetPotential(&volts), -1);  // no server
    volts = 0.75;
    EXPECT_EQ(driver.GetPotential(&volts), -1);
    EXPECT_EQ(volts, 0.75);  // the caller's own value
    // 0 and 25 lie on either side of the slot numbers and -1 is negative; all are refused. Slot 1
    // is then accepted although no server runs there, so selecting does not tell whether a program
    // is present.
    const std::int32_t outside[] = {0, 25, -1};
    for (std::int32_t s : outside) EXPECT_EQ(driver.SelectDevice(&s), -1);
    EXPECT_EQ(driver.SelectDevice(&slot), 0);
    EXPECT_EQ(driver.Close(), 0);
    EXPECT_EQ(driver.SetPotential(&volts), -1);  // after KX_close
}

TEST_F(Library, AMapThatCannotBeHadLeavesNoChannel) {
    std::filesystem::create_directory(folder);
    // Set explicitly because the mode create_directory gives is reduced by the umask. A folder
    // that everyone may write to is refused, so the open fails and leaves the driver closed.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    EXPECT_EQ(driver.Open(), -1);
    EXPECT_FALSE(driver.IsOpen());
}

#ifdef KELVO_REMDRIVER_PATH
// Compares the dynamic symbols the library defines with the list of its functions. An extra symbol
// fails as much as a missing one, so a helper that becomes visible by accident is noticed, and a
// new function must be added here and to both counts.
TEST(LibraryExports, AreExactlyThe44Functions) {
    const std::set<std::string> expected = {"KX_open",
                                            "KX_close",
                                            "KX_abort",
                                            "KX_selectdevice",
                                            "KX_getdevicestatus",
                                            "KX_readSN",
                                            "KX_connect",
                                            "KX_setcellon",
                                            "KX_setpotential",
                                            "KX_getpotential",
                                            "KX_getcurrent",
                                            "KX_getcellstatus",
                                            "KX_setdac",
                                            "KX_getadc",
                                            "KX_setmuxchannel",
                                            "KX_setdigout",
                                            "KX_getdigin",
                                            "KX_setcurrentrange",
                                            "KX_setconnectionmode",
                                            "KX_readmethod",
                                            "KX_savemethod",
                                            "KX_startmethod",
                                            "KX_savedata",
                                            "KX_getdata",
                                            "KX_getdatafromline",
                                            "KX_Ndatapoints",
                                            "KX_getcurrentWE2",
                                            "KX_setfilter",
                                            "KX_setstability",
                                            "KX_setmethodparameter",
                                            "KX_setpotentialWE2",
                                            "KX_setcurrent",
                                            "KX_setfrequency",
                                            "KX_setamplitude",
                                            "KX_setcurrentrangeWE2",
                                            "KX_setbistatmode",
                                            "KX_tessel32setoffset",
                                            "KX_tessel32getoffsets",
                                            "KX_tessel32setchannel",
                                            "KX_tessel32setoffsets",
                                            "KX_tessel32readcurrents",
                                            "KX_getcurrenttrace",
                                            "KX_getpotentialtrace",
                                            "KX_getcurrentWE2trace"};
    // Checks the list itself: a name entered twice would collapse in the set and leave fewer than
    // 44.
    ASSERT_EQ(expected.size(), 44u);
    FILE* nm = ::popen("nm -D --defined-only '" KELVO_REMDRIVER_PATH "'", "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    std::vector<std::string> all;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        // Takes the text after the last space, without the newline fgets keeps. In
        // "0000000000001139 T KX_open" the last space is at 18 and the last character at 25, so
        // the name starts at 19 and has 25 - 18 = 7 characters.
        const std::string name =
            text.substr(text.rfind(' ') + 1, text.find_last_not_of("\n") - text.rfind(' '));
        all.push_back(name);
        names.insert(name);
    }
    // Closing the pipe gives the exit status of the command, so a library nm could not read is
    // reported here and not only as an empty list.
    EXPECT_EQ(::pclose(nm), 0);
    // The vector counts lines, including a name listed twice, which the set would hide.
    EXPECT_EQ(all.size(), 44u);
    EXPECT_EQ(names, expected);
}

// The library as a client program loads it, on a program whose results hold more points than
// the request's 16-bit point and line numbers reach.
class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for
        // objects loaded later.
        library_ = ::dlopen(KELVO_REMDRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        // Results are numbered from 1 in the tests below: 1 holds 121,000 points, 2 holds 70,000
        // and 3 holds 10. The first two exceed 65,535, and the third is short enough to ask for a
        // point beyond its end.
        host.results = {Points(121'000), Points(70'000), Points(10)};
    }
    // Runs even after a fatal failure in SetUp, when the handle may still be null.
    void TearDown() override {
        if (library_ != nullptr) ::dlclose(library_);
    }

    // Looks a function up by name and gives it the type the header declares. The pointer is null
    // when the name is not exported, and it is valid only until TearDown closes the library.
    template <typename Function>
    Function* Export(const char* name) {
        return reinterpret_cast<Function*>(::dlsym(library_, name));
    }

    // Point n of a result holds n, -n and n / 2.
    static std::vector<remote::ResultPoint> Points(int count) {
        std::vector<remote::ResultPoint> points;
        for (int n = 1; n <= count; ++n) points.push_back({1.0 * n, -1.0 * n, 0.5 * n});
        return points;
    }

    // A member of the fixture, so it outlives the server a test body creates, whose thread keeps a
    // pointer to it.
    FakeCommandHost host;

private:
    void* library_ = nullptr;
};

TEST_F(LoadedLibrary, CountsPointsWholeAndRefusesNumbersTheRequestCannotCarry) {
    // The exported KX_open takes no folder, so the server has to use the default one. Other
    // programs may hold slots there, which is why the test selects the slot this server got
    // instead of relying on the first.
    FakeServer server(remote::DefaultRuntimeFolder());
    server.Serve(host);
    // decltype uses only the declared type and does not refer to the function itself, so the calls
    // go to the library loaded at run time.
    auto* open = Export<decltype(KX_open)>("KX_open");
    auto* select = Export<decltype(KX_selectdevice)>("KX_selectdevice");
    auto* count = Export<decltype(KX_Ndatapoints)>("KX_Ndatapoints");
    auto* getData = Export<decltype(KX_getdata)>("KX_getdata");
    auto* fromLine = Export<decltype(KX_getdatafromline)>("KX_getdatafromline");
    auto* close = Export<decltype(KX_close)>("KX_close");
    ASSERT_EQ(open(), 0);
    const int slot = server.Slot();
    ASSERT_EQ(select(&slot), 0);

    for (const std::size_t current : {1u, 2u}) {
        // Changed from the test thread without a lock, which works because no request is under way
        // between two calls.
        host.current = current;
        int points = -1;
        EXPECT_EQ(count(&points), 0);
        // Cut to 16 bits the counts would read 121,000 - 65,536 = 55,464 and 70,000 - 65,536 =
        // 4,464.
        EXPECT_EQ(points, current == 1 ? 121'000 : 70'000);
    }
    host.current = 1;

    struct Case {
        const char* what;
        int point;
        int line;  // 0: KX_getdata
        // Depends on the rows before it: a refused request repeats the last point delivered. Point
        // 3 of result 2 is delivered as 3, -3, 1.5, so the three refused rows after it expect
        // those numbers. Moving or adding a row changes what its successors must expect.
        std::array<double, 3> answer;
    };
    // A number refused is answered as a point the result does not hold: result 0, and x, y, z
    // as the record held them (the answer before it), never another point's values.
    const Case cases[] = {
        {"the last point the request carries", 65'535, 0, {65'535, -65'535, 32'767.5}},
        {"point 70,000, not point 4,464", 70'000, 0, {65'535, -65'535, 32'767.5}},
        {"a negative point, not point 1", -65'535, 0, {65'535, -65'535, 32'767.5}},
        {"point 3 of result 2", 3, 2, {3, -3, 1.5}},
        {"a point beyond result 3", 11, 3, {3, -3, 1.5}},
        {"line 65,538, not line 2", 4, 65'538, {3, -3, 1.5}},
        {"point 70,000 of line 1", 70'000, 1, {3, -3, 1.5}},
        {"point 65,535 of line 2", 65'535, 2, {65'535, -65'535, 32'767.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values no point in the cases holds, so the comparison also shows that x, y and z were
        // written, even for a refused number.
        std::array<double, 3> got{-1, -1, -1};
        const int result = c.line == 0 ? getData(&c.point, &got[0], &got[1], &got[2])
                                       : fromLine(&c.point, &c.line, &got[0], &got[1], &got[2]);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(got, c.answer);
    }
    EXPECT_EQ(close(), 0);
}
#endif

}  // namespace
