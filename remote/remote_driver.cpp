/*
 * Turns each call into a write to one shared record, one exchange over the channel and a read of
 * that same record into the caller's variables. Public methods test their pointers, store their
 * arguments in record_ and go through Send or a helper built on it, while SelectDevice,
 * GetDeviceStatus and ReadSerial ask the channel directly. Fields that a call does not write
 * travel with the values earlier calls or answers left in them. Open has to succeed before
 * anything can be sent.
 */
#include "remote/remote_driver.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "remote/client_channel.h"
#include "remote/command_codes.h"

namespace remote {

namespace {

// Also the result for a null argument and for a slot that cannot be selected, so the number alone
// does not tell a caller which of these happened.
constexpr int kNoChannel = -1;
// ReadElectrodeCurrents takes no count, so the caller's array must have room for this many
// doubles.
constexpr std::int32_t kElectrodeCurrents = 32;

// Only 1 means on: 2 and -1 give 0, just as 0 does.
std::uint8_t Flag(std::int32_t value) { return value == 1 ? 1 : 0; }

// A point or line number the record's 16-bit field carries as it is; any other would reach the
// program as its low 16 bits, another point that exists.
bool FitsNumberField(std::int32_t number) { return number >= 0 && number <= 0xFFFF; }

// The count of values a call copies: at most the array's length, none for 0 or less.
std::int32_t ArrayCount(std::int32_t count) {
    // The copy loops run up to this result, so a larger count leaves the rest of the caller's
    // array untouched, and -5 copies nothing.
    return std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(record::kArrayLength));
}

}  // namespace

RemoteDriver::RemoteDriver(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Defined here because the header only declares ClientChannel, and unique_ptr needs the complete
// type to delete it.
RemoteDriver::~RemoteDriver() = default;

int RemoteDriver::Open() {
    if (channel_) return 0;
    // Built in a local first: a failed attach leaves channel_ null, so IsOpen stays false and a
    // later Open tries again.
    auto channel = std::make_unique<ClientChannel>(folder_, clock_);
    if (!channel->IsAttached()) return kNoChannel;
    channel_ = std::move(channel);
    return 0;
}

int RemoteDriver::Close() {
    // A second Close gives -1. Closing leaves record_ alone, so the next Open carries on with its
    // old values.
    if (!channel_) return kNoChannel;
    channel_.reset();
    return 0;
}

// The record is both request and answer. Without a channel it stays as the calling method filled
// it, and methods with outputs copy from it whatever the result, so they then hand back what was
// just stored or left from before.
int RemoteDriver::Send(Command code) {
    if (!channel_) return kNoChannel;
    return channel_->Exchange(static_cast<std::uint16_t>(code), record_);
}

int RemoteDriver::SendInteger(Command code, const std::int32_t* value) {
    if (value == nullptr) return kNoChannel;
    RecordView(record_.data()).Set(record::kInteger, *value);
    return Send(code);
}

int RemoteDriver::SendValue(Command code, const double* value) {
    if (value == nullptr) return kNoChannel;
    RecordView(record_.data()).Set(record::kValue, *value);
    return Send(code);
}

int RemoteDriver::SendPath(Command code, const char* path) {
    if (path == nullptr) return kNoChannel;
    RecordView(record_.data()).SetText(record::kPath, path);
    return Send(code);
}

// The caller's variable is read as well as written, so it must hold a number before the call.
int RemoteDriver::ExchangeValue(Command code, double* value) {
    const int result = SendValue(code, value);
    // The pointer is tested again because -1 from SendValue can mean a null pointer or a failed
    // send. With no channel, 0.25 goes into the record and 0.25 comes back, with -1 returned.
    if (value != nullptr) *value = RecordView(record_.data()).Get(record::kValue);
    return result;
}

int RemoteDriver::SendPoint(Command code, double* x, double* y, double* z) {
    // Tested before sending, so no command is performed whose answer has nowhere to go.
    if (x == nullptr || y == nullptr || z == nullptr) return kNoChannel;
    const int result = Send(code);
    CopyPoint(x, y, z);
    return result;
}

int RemoteDriver::RefusePoint(double* x, double* y, double* z) {
    if (x == nullptr || y == nullptr || z == nullptr) return kNoChannel;
    CopyPoint(x, y, z);
    // Nothing is exchanged here, so the slot's status shows whether a program is there. A status
    // of 0 or more becomes 0 and is not passed on itself.
    return GetDeviceStatus() < 0 ? kNoChannel : 0;
}

// Does not test the pointers; SendPoint and RefusePoint do so before calling it.
void RemoteDriver::CopyPoint(double* x, double* y, double* z) {
    const RecordView record(record_.data());
    *x = record.Get(record::kX);
    *y = record.Get(record::kY);
    *z = record.Get(record::kZ);
}

// T ties the type of the record field to the type of the caller's variable, so a field of another
// width does not compile.
template <typename T>
int RemoteDriver::SendAndRead(Command code, RecordField<T> field, T* answer) {
    if (answer == nullptr) return kNoChannel;
    const int result = Send(code);
    *answer = RecordView(record_.data()).Get(field);
    return result;
}

int RemoteDriver::Abort() {
    // The result is dropped, so the caller gets 0 even when there is no channel.
    Send(Command::Abort);
    return 0;
}

int RemoteDriver::SelectDevice(const std::int32_t* slot) {
    if (!channel_ || slot == nullptr) return kNoChannel;
    return channel_->SelectSlot(*slot) ? 0 : kNoChannel;
}

int RemoteDriver::GetDeviceStatus() { return channel_ ? channel_->GetStatus() : kNoChannel; }

int RemoteDriver::ReadSerial(char* serial) {
    if (serial == nullptr) return kNoChannel;
    if (!channel_) {
        // The caller gets an empty string even without a channel, so code that ignores the result
        // does not read an unset buffer.
        serial[0] = 0;
        return kNoChannel;
    }
    return channel_->ReadName(serial);
}

int RemoteDriver::Connect(const std::int32_t* on) {
    if (on == nullptr) return kNoChannel;
    RecordView(record_.data()).Set(record::kFlag, Flag(*on));
    return Send(Command::Connect);
}

int RemoteDriver::SetCellOn(const std::int32_t* on) {
    if (on == nullptr) return kNoChannel;
    // Connect uses the same field. Both write it before sending, so the flag of one does not carry
    // over into the other.
    RecordView(record_.data()).Set(record::kFlag, Flag(*on));
    return Send(Command::SetCellOn);
}

int RemoteDriver::SetPotential(const double* volts) {
    return SendValue(Command::SetPotential, volts);
}

int RemoteDriver::GetPotential(double* volts) {
    return ExchangeValue(Command::GetPotential, volts);
}

int RemoteDriver::GetCurrent(double* amperes) {
    return ExchangeValue(Command::GetCurrent, amperes);
}

int RemoteDriver::GetCellStatus(std::int32_t* status) {
    return SendAndRead(Command::GetCellStatus, record::kInteger, status);
}

int RemoteDriver::SetDac(const std::int32_t* channel, const double* volts) {
    // Both pointers are tested before either field is written, so a refused call leaves the record
    // as it was.
    if (channel == nullptr || volts == nullptr) return kNoChannel;
    RecordView(record_.data()).Set(record::kInteger, *channel);
    return SendValue(Command::SetDac, volts);
}

int RemoteDriver::GetAdc(const std::int32_t* channel, double* volts) {
    if (channel == nullptr || volts == nullptr) return kNoChannel;
    // The channel number goes in kInteger, apart from kValue, which carries the voltage both ways.
    RecordView(record_.data()).Set(record::kInteger, *channel);
    return ExchangeValue(Command::GetAdc, volts);
}

int RemoteDriver::SetMuxChannel(const std::int32_t* channel) {
    return SendInteger(Command::SetMuxChannel, channel);
}

int RemoteDriver::SetDigitalOutputs(const std::int32_t* bits) {
    return SendInteger(Command::SetDigitalOutputs, bits);
}

int RemoteDriver::GetDigitalInputs(std::int32_t* bits) {
    return SendAndRead(Command::GetDigitalInputs, record::kInteger, bits);
}

int RemoteDriver::SetCurrentRange(const std::int32_t* range) {
    return SendInteger(Command::SetCurrentRange, range);
}

int RemoteDriver::SetConnectionMode(const std::int32_t* mode) {
    return SendInteger(Command::SetConnectionMode, mode);
}

int RemoteDriver::ReadMethod(const char* path) { return SendPath(Command::ReadMethod, path); }

int RemoteDriver::SaveMethod(const char* path) { return SendPath(Command::SaveMethod, path); }

int RemoteDriver::StartMethod(const char* path) { return SendPath(Command::StartMethod, path); }

int RemoteDriver::SaveData(const char* path) { return SendPath(Command::SaveData, path); }

int RemoteDriver::GetData(const std::int32_t* point, double* x, double* y, double* z) {
    if (point == nullptr) return kNoChannel;
    // Without this test, point 70000 would be cut to 70000 - 65536 = 4464 and the caller would get
    // that point's values.
    if (!FitsNumberField(*point)) return RefusePoint(x, y, z);
    // Stored before SendPoint tests x, y and z, so a call refused for a null output still leaves
    // the new number in the record.
    RecordView(record_.data()).Set(record::kPoint, static_cast<std::uint16_t>(*point));
    return SendPoint(Command::GetData, x, y, z);
}

int RemoteDriver::GetDataFromLine(const std::int32_t* point, const std::int32_t* line, double* x,
                                  double* y, double* z) {
    if (point == nullptr || line == nullptr) return kNoChannel;
    // Both numbers must fit before either is stored: 65535 passes, 65536 and -1 do not.
    if (!FitsNumberField(*point) || !FitsNumberField(*line)) return RefusePoint(x, y, z);
    RecordView record(record_.data());
    record.Set(record::kPoint, static_cast<std::uint16_t>(*point));
    record.Set(record::kLine, static_cast<std::uint16_t>(*line));
    return SendPoint(Command::GetDataFromLine, x, y, z);
}

int RemoteDriver::CountPoints(std::int32_t* count) {
    if (count == nullptr) return kNoChannel;
    // The program writes the count as 32 bits over the 16-bit field; all of them are read, so
    // that a run of 65,536 points or more is not counted as its low 16 bits.
    return SendAndRead(Command::CountPoints, record::kInteger, count);
}

int RemoteDriver::GetWe2Current(double* amperes) {
    return ExchangeValue(Command::GetWe2Current, amperes);
}

int RemoteDriver::SetFilter(const std::int32_t* filter) {
    return SendInteger(Command::SetFilter, filter);
}

int RemoteDriver::SetStability(const std::int32_t* stability) {
    return SendInteger(Command::SetStability, stability);
}

int RemoteDriver::SetMethodParameter(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return kNoChannel;
    // Name and value have separate text fields, and the value is sent as text without being parsed
    // here.
    RecordView record(record_.data());
    record.SetText(record::kParameterName, name);
    record.SetText(record::kValueText, value);
    return Send(Command::SetMethodParameter);
}

int RemoteDriver::SetWe2Potential(const double* volts) {
    return SendValue(Command::SetWe2Potential, volts);
}

int RemoteDriver::SetCurrent(const double* amperes) {
    return SendValue(Command::SetCurrent, amperes);
}

int RemoteDriver::SetFrequency(const double* hertz) {
    return SendValue(Command::SetFrequency, hertz);
}

int RemoteDriver::SetAmplitude(const double* volts) {
    return SendValue(Command::SetAmplitude, volts);
}

int RemoteDriver::SetWe2CurrentRange(const std::int32_t* range) {
    return SendInteger(Command::SetWe2CurrentRange, range);
}

int RemoteDriver::SetBistatMode(const std::int32_t* mode) {
    return SendInteger(Command::SetBistatMode, mode);
}

int RemoteDriver::SetElectrodeOffset(const std::int32_t* electrode, const double* volts) {
    if (electrode == nullptr || volts == nullptr) return kNoChannel;
    RecordView record(record_.data());
    record.Set(record::kNumber, *electrode);
    // The voltage travels in kInterval, the field GetTrace uses for its interval, and the
    // electrode in kNumber, which other commands use for a count. Each of these methods must
    // therefore write both fields it relies on before sending.
    record.Set(record::kInterval, *volts);
    return Send(Command::SetElectrodeOffset);
}

int RemoteDriver::GetElectrodeOffsets(const std::int32_t* count, double* volts) {
    if (count == nullptr || volts == nullptr) return kNoChannel;
    const std::int32_t n = ArrayCount(*count);
    RecordView record(record_.data());
    // The limited count is sent, not the caller's own, so the number asked for matches the number
    // copied below.
    record.Set(record::kNumber, n);
    const int result = Send(Command::GetElectrodeOffsets);
    for (std::int32_t i = 0; i < n; ++i) volts[i] = record.ArrayAt(i);
    return result;
}

int RemoteDriver::SetModuleChannel(const std::int32_t* channel) {
    if (channel == nullptr) return kNoChannel;
    RecordView(record_.data()).Set(record::kNumber, *channel);
    return Send(Command::SetModuleChannel);
}

int RemoteDriver::SetElectrodeOffsets(const std::int32_t* count, const double* volts) {
    if (count == nullptr || volts == nullptr) return kNoChannel;
    const std::int32_t n = ArrayCount(*count);
    RecordView record(record_.data());
    record.Set(record::kNumber, n);
    // Cells from n on are not cleared. After a call with five values, one with two still sends the
    // earlier cells 2 to 4 unless an answer replaced them, so n is what marks the valid ones.
    for (std::int32_t i = 0; i < n; ++i) record.SetArrayAt(i, volts[i]);
    return Send(Command::SetElectrodeOffsets);
}

int RemoteDriver::ReadElectrodeCurrents(double* amperes) {
    if (amperes == nullptr) return kNoChannel;
    const int result = Send(Command::ReadElectrodeCurrents);
    const RecordView record(record_.data());
    // Bounded by the constant and not by ArrayCount, so the record's array must hold at least 32
    // values.
    for (std::int32_t i = 0; i < kElectrodeCurrents; ++i) amperes[i] = record.ArrayAt(i);
    return result;
}

// One body serves several trace commands: the caller picks the code, and the record is laid out
// the same for each.
int RemoteDriver::GetTrace(Command code, const std::int32_t* count, const double* interval,
                           double* values) {
    if (count == nullptr || interval == nullptr || values == nullptr) return kNoChannel;
    const std::int32_t n = ArrayCount(*count);
    // The view looks at record_ itself, so after Send the same object reads the answer. The
    // interval is only sent, not copied back.
    RecordView record(record_.data());
    record.Set(record::kNumber, n);
    record.Set(record::kInterval, *interval);
    const int result = Send(code);
    for (std::int32_t i = 0; i < n; ++i) values[i] = record.ArrayAt(i);
    return result;
}

}  // namespace remote
