#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "remote/command_record.h"

namespace remote {

class ClientChannel;
enum class Command : std::uint16_t;

// What the library's exports do, one member per export with the export's arguments: each
// command fills the one command record of the process (never cleared between calls), has the
// main program of the current slot perform it, and copies the answer to the caller. Returns
// the answer's result word, or -1 when the slot has no main program (the outputs then get the
// record as it is); -1 too before Open, after Close and for a null argument. Not thread-safe:
// the exports hold one process-wide mutex around every call.
class RemoteDriver {
public:
    // folder: the runtime folder the channel attaches in when opened.
    explicit RemoteDriver(std::filesystem::path folder);
    ~RemoteDriver();

    // 0 when attached (also when already open), -1 when the map cannot be had.
    int Open();
    int Close();
    bool IsOpen() const { return channel_ != nullptr; }
    // The record as the next call starts from it.
    const RecordBytes& Record() const { return record_; }

    int Abort();  // 0 always
    int SelectDevice(const std::int32_t* slot);
    int GetDeviceStatus();
    int ReadSerial(char* serial);  // 9 bytes
    int Connect(const std::int32_t* on);
    int SetCellOn(const std::int32_t* on);
    int SetPotential(const double* volts);
    int GetPotential(double* volts);
    int GetCurrent(double* amperes);
    int GetCellStatus(std::int32_t* status);
    int SetDac(const std::int32_t* channel, const double* volts);
    int GetAdc(const std::int32_t* channel, double* volts);
    int SetMuxChannel(const std::int32_t* channel);
    int SetDigitalOutputs(const std::int32_t* bits);
    int GetDigitalInputs(std::int32_t* bits);
    int SetCurrentRange(const std::int32_t* range);
    int SetConnectionMode(const std::int32_t* mode);
    int ReadMethod(const char* path);
    int SaveMethod(const char* path);
    int StartMethod(const char* path);
    int SaveData(const char* path);
    int GetData(const std::int32_t* point, double* x, double* y, double* z);
    int GetDataFromLine(const std::int32_t* point, const std::int32_t* line, double* x, double* y,
                        double* z);
    int CountPoints(std::int32_t* count);
    int GetWe2Current(double* amperes);
    int SetFilter(const std::int32_t* filter);
    int SetStability(const std::int32_t* stability);
    int SetMethodParameter(const char* name, const char* value);
    int SetWe2Potential(const double* volts);
    int SetCurrent(const double* amperes);
    int SetFrequency(const double* hertz);
    int SetAmplitude(const double* volts);
    int SetWe2CurrentRange(const std::int32_t* range);
    int SetBistatMode(const std::int32_t* mode);
    int SetElectrodeOffset(const std::int32_t* electrode, const double* volts);
    int GetElectrodeOffsets(const std::int32_t* count, double* volts);
    int SetModuleChannel(const std::int32_t* channel);
    int SetElectrodeOffsets(const std::int32_t* count, const double* volts);
    int ReadElectrodeCurrents(double* amperes);  // 32 values
    int GetTrace(Command code, const std::int32_t* count, const double* interval, double* values);

private:
    int Send(Command code);
    int SendInteger(Command code, const std::int32_t* value);
    int SendValue(Command code, const double* value);
    int SendPath(Command code, const char* path);
    // Sends *value with code and copies the answer back: a value the main program does not
    // answer (no reading) comes back as the caller gave it.
    int ExchangeValue(Command code, double* value);
    // Sends code and copies field of the answer to *answer.
    template <typename T>
    int SendAndRead(Command code, RecordField<T> field, T* answer);
    int SendPoint(Command code, double* x, double* y, double* z);
    // A point or line number the record cannot carry is not sent: the caller gets what the
    // program answers for a point it does not hold (0, and x, y, z as the record holds them),
    // or -1 without a program.
    int RefusePoint(double* x, double* y, double* z);
    void CopyPoint(double* x, double* y, double* z);

    std::filesystem::path folder_;
    platform::SteadyClock clock_;
    std::unique_ptr<ClientChannel> channel_;
    RecordBytes record_{};
};

}  // namespace remote
