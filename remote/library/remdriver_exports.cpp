/*
 * Offers the remote driver as plain C functions. Each export wraps one driver method in a lambda
 * and hands it to Call, which takes the process-wide mutex, obtains the single driver and returns
 * the method's int, or -1 if anything was thrown. Pointers are passed on without being read or
 * checked here, so the rules for their values are the driver's. The driver object is shared by all
 * threads and keeps its state from one call to the next.
 */
#include <exception>
#include <functional>
#include <mutex>

#include "remote/command_codes.h"
#include "remote/library/kelvo_remdriver.h"
#include "remote/remote_driver.h"
#include "remote/runtime_folder.h"

// Keeps the marked functions visible to users of the shared library even when it is built with
// hidden visibility as the default.
#define KELVO_EXPORT __attribute__((visibility("default")))

namespace {

// The mutex is not recursive: a body that called another export would lock it twice on one thread,
// so bodies must use the driver directly.
std::mutex callMutex;  // one call of the process at a time; guards Driver()

remote::RemoteDriver& Driver() {
    // Built by the first call of any export, within Call's try block. If the folder lookup or the
    // constructor throws, that call returns -1 and the static stays uninitialised, so the next
    // call tries again.
    static remote::RemoteDriver driver(remote::DefaultRuntimeFolder());
    return driver;
}

// Runs one export under the mutex; nothing thrown leaves the library.
int Call(const std::function<int(remote::RemoteDriver&)>& body) {
    // The callers may be C code, which cannot handle an exception, so locking, building the driver
    // and the body all lie inside the try.
    try {
        std::lock_guard<std::mutex> lock(callMutex);
        // The lock is held until the body returns, so one slow command holds up the exports called
        // on every other thread.
        return body(Driver());
    } catch (...) {
        // The caller cannot tell this -1 from one that the driver itself returned.
        return -1;
    }
}

}  // namespace

extern "C" {

KELVO_EXPORT int KX_open(void) {
    return Call([&](remote::RemoteDriver& d) { return d.Open(); });
}

// Closes the driver but does not destroy it; a later KX_open works on the same object.
KELVO_EXPORT int KX_close(void) {
    return Call([&](remote::RemoteDriver& d) { return d.Close(); });
}

// Takes its turn at the mutex like the rest, so it cannot cut short a call that another thread has
// in progress; it runs after that one.
KELVO_EXPORT int KX_abort(void) {
    return Call([&](remote::RemoteDriver& d) { return d.Abort(); });
}

// Capturing by reference is enough here and below, because Call runs the lambda before it returns
// and the parameters are still alive.
KELVO_EXPORT int KX_selectdevice(const int* slot) {
    return Call([&](remote::RemoteDriver& d) { return d.SelectDevice(slot); });
}

KELVO_EXPORT int KX_getdevicestatus(void) {
    return Call([&](remote::RemoteDriver& d) { return d.GetDeviceStatus(); });
}

KELVO_EXPORT int KX_readSN(char* serial) {
    return Call([&](remote::RemoteDriver& d) { return d.ReadSerial(serial); });
}

KELVO_EXPORT int KX_connect(const int* on) {
    return Call([&](remote::RemoteDriver& d) { return d.Connect(on); });
}

KELVO_EXPORT int KX_setcellon(const int* on) {
    return Call([&](remote::RemoteDriver& d) { return d.SetCellOn(on); });
}

KELVO_EXPORT int KX_setpotential(const double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.SetPotential(volts); });
}

// Call writes no outputs of its own, so after an exception *volts holds whatever the driver had
// left there.
KELVO_EXPORT int KX_getpotential(double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.GetPotential(volts); });
}

KELVO_EXPORT int KX_getcurrent(double* amperes) {
    return Call([&](remote::RemoteDriver& d) { return d.GetCurrent(amperes); });
}

KELVO_EXPORT int KX_getcellstatus(int* status) {
    return Call([&](remote::RemoteDriver& d) { return d.GetCellStatus(status); });
}

KELVO_EXPORT int KX_setdac(const int* channel, const double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.SetDac(channel, volts); });
}

KELVO_EXPORT int KX_getadc(const int* channel, double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.GetAdc(channel, volts); });
}

KELVO_EXPORT int KX_setmuxchannel(const int* channel) {
    return Call([&](remote::RemoteDriver& d) { return d.SetMuxChannel(channel); });
}

KELVO_EXPORT int KX_setdigout(const int* bits) {
    return Call([&](remote::RemoteDriver& d) { return d.SetDigitalOutputs(bits); });
}

KELVO_EXPORT int KX_getdigin(int* bits) {
    return Call([&](remote::RemoteDriver& d) { return d.GetDigitalInputs(bits); });
}

KELVO_EXPORT int KX_setcurrentrange(const int* range) {
    return Call([&](remote::RemoteDriver& d) { return d.SetCurrentRange(range); });
}

KELVO_EXPORT int KX_setconnectionmode(const int* mode) {
    return Call([&](remote::RemoteDriver& d) { return d.SetConnectionMode(mode); });
}

KELVO_EXPORT int KX_readmethod(const char* path) {
    return Call([&](remote::RemoteDriver& d) { return d.ReadMethod(path); });
}

KELVO_EXPORT int KX_savemethod(const char* path) {
    return Call([&](remote::RemoteDriver& d) { return d.SaveMethod(path); });
}

KELVO_EXPORT int KX_startmethod(const char* path) {
    return Call([&](remote::RemoteDriver& d) { return d.StartMethod(path); });
}

KELVO_EXPORT int KX_savedata(const char* path) {
    return Call([&](remote::RemoteDriver& d) { return d.SaveData(path); });
}

// The request and its three outputs share one lock, so no other thread's call can come between
// them and mix the values of two points.
KELVO_EXPORT int KX_getdata(const int* point, double* x, double* y, double* z) {
    return Call([&](remote::RemoteDriver& d) { return d.GetData(point, x, y, z); });
}

// Point comes before line, and both are const int*, so swapped arguments would compile unnoticed.
KELVO_EXPORT int KX_getdatafromline(const int* point, const int* line, double* x, double* y,
                                    double* z) {
    return Call([&](remote::RemoteDriver& d) { return d.GetDataFromLine(point, line, x, y, z); });
}

// The lock ends with this call; the count may be out of date when a following KX_getdata uses it.
KELVO_EXPORT int KX_Ndatapoints(int* count) {
    return Call([&](remote::RemoteDriver& d) { return d.CountPoints(count); });
}

KELVO_EXPORT int KX_getcurrentWE2(double* amperes) {
    return Call([&](remote::RemoteDriver& d) { return d.GetWe2Current(amperes); });
}

KELVO_EXPORT int KX_setfilter(const int* filter) {
    return Call([&](remote::RemoteDriver& d) { return d.SetFilter(filter); });
}

KELVO_EXPORT int KX_setstability(const int* stability) {
    return Call([&](remote::RemoteDriver& d) { return d.SetStability(stability); });
}

// Name comes first, then value; the compiler cannot catch a swap, as both have the same type.
KELVO_EXPORT int KX_setmethodparameter(const char* name, const char* value) {
    return Call([&](remote::RemoteDriver& d) { return d.SetMethodParameter(name, value); });
}

// The WE2 exports have the same signatures as those of the first electrode, so forwarding to the
// wrong driver method would still compile.
KELVO_EXPORT int KX_setpotentialWE2(const double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.SetWe2Potential(volts); });
}

KELVO_EXPORT int KX_setcurrent(const double* amperes) {
    return Call([&](remote::RemoteDriver& d) { return d.SetCurrent(amperes); });
}

KELVO_EXPORT int KX_setfrequency(const double* hertz) {
    return Call([&](remote::RemoteDriver& d) { return d.SetFrequency(hertz); });
}

KELVO_EXPORT int KX_setamplitude(const double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.SetAmplitude(volts); });
}

KELVO_EXPORT int KX_setcurrentrangeWE2(const int* range) {
    return Call([&](remote::RemoteDriver& d) { return d.SetWe2CurrentRange(range); });
}

KELVO_EXPORT int KX_setbistatmode(const int* mode) {
    return Call([&](remote::RemoteDriver& d) { return d.SetBistatMode(mode); });
}

KELVO_EXPORT int KX_tessel32setoffset(const int* electrode, const double* volts) {
    return Call([&](remote::RemoteDriver& d) { return d.SetElectrodeOffset(electrode, volts); });
}

// The last parameter is unnamed because nothing reads it. It has to stay in step with the header:
// C linkage puts no parameter types into the symbol, so the linker would not notice a caller built
// for another signature.
KELVO_EXPORT int KX_tessel32getoffsets(const int* count, double* volts, void*) {
    return Call([&](remote::RemoteDriver& d) { return d.GetElectrodeOffsets(count, volts); });
}

KELVO_EXPORT int KX_tessel32setchannel(const int* channel) {
    return Call([&](remote::RemoteDriver& d) { return d.SetModuleChannel(channel); });
}

KELVO_EXPORT int KX_tessel32setoffsets(const int* count, const double* volts, void*) {
    return Call([&](remote::RemoteDriver& d) { return d.SetElectrodeOffsets(count, volts); });
}

KELVO_EXPORT int KX_tessel32readcurrents(double* amperes, void*) {
    return Call([&](remote::RemoteDriver& d) { return d.ReadElectrodeCurrents(amperes); });
}

KELVO_EXPORT int KX_getcurrenttrace(const int* count, const double* interval, double* amperes,
                                    void*) {
    return Call([&](remote::RemoteDriver& d) {
        // The three trace exports differ only in this command, which selects the quantity to
        // sample. A trace can hold the mutex for long: 256 samples 0.5 s apart take about 128 s,
        // during which other threads' calls wait.
        return d.GetTrace(remote::Command::GetCurrentTrace, count, interval, amperes);
    });
}

KELVO_EXPORT int KX_getpotentialtrace(const int* count, const double* interval, double* volts,
                                      void*) {
    return Call([&](remote::RemoteDriver& d) {
        // The buffer is a plain double* for each kind of trace, so only the command decides that
        // these values are volts.
        return d.GetTrace(remote::Command::GetPotentialTrace, count, interval, volts);
    });
}

KELVO_EXPORT int KX_getcurrentWE2trace(const int* count, const double* interval, double* amperes,
                                       void*) {
    return Call([&](remote::RemoteDriver& d) {
        // The interval is forwarded as in the other two traces, so this call also blocks for the
        // whole sampling time.
        return d.GetTrace(remote::Command::GetWe2CurrentTrace, count, interval, amperes);
    });
}

}  // extern "C"
