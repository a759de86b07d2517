// The exported C functions: each checks its handle, does its work through the library's
// objects and maps every failure, exceptions included, to a status.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "hidlib/hid_clock.h"
#include "hidlib/hid_reports.h"
#include "hidlib/kx_library.h"
#include "hidlib/kxhid.h"
#include "hidlib/trace_log.h"
#include "hidlib/usb_to_serial.h"
#include "hidlib/utf8_text.h"

using kxhid::HidIo;
using kxhid::Library;
using kxhid::USBToSerial;

namespace {

// Pause between two looks at the receive ring in KX_Read; a read can overrun its time-out by about
// this much.
constexpr std::uint32_t kReadPollMs = 5;

// Runs work and turns any exception into KX_OTHER_ERROR. Callers may be plain C, which cannot
// handle a C++ exception, and one leaving this noexcept function would end the process.
template <class Work>
KX_STATUS Guarded(Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return KX_OTHER_ERROR;
    }
}

// Logs call, then runs work on the device of handle: 1 for an unknown handle, 2 when the
// device is not open.
template <class Work>
KX_STATUS OnOpenDevice(KX_HANDLE handle, std::string_view call, Work work) noexcept {
    return Guarded([&]() -> KX_STATUS {
        Library& library = Library::Instance();
        // Logged before the handle is looked up, so calls with unknown handles or closed devices
        // appear in the log too. This is also the call that builds the library when nothing has
        // done so yet.
        library.Trace().Call(call);
        // The shared pointer keeps the worker object alive until work returns, even if another
        // thread closes the handle meanwhile. The library's lock is released again once Find
        // returns, so a long read does not hold up calls on other handles.
        const std::shared_ptr<USBToSerial> device = library.Find(handle);
        if (!device) return KX_INVALID_HANDLE;
        if (!device->IsOpen()) return KX_DEVICE_NOT_FOUND;
        return work(*device);
    });
}

// Sends one sub-command of feature report 3 with its argument. The result of the send is dropped:
// once the device has passed the open check the caller gets KX_OK, whether or not the report went
// through.
KX_STATUS Command(KX_HANDLE handle, std::string_view call, std::uint8_t subCommand,
                  std::uint32_t argument) noexcept {
    return OnOpenDevice(handle, call, [&](USBToSerial& device) {
        (void)device.SendCommand(subCommand, argument);
        return KX_STATUS{KX_OK};
    });
}

}  // namespace

extern "C" {

KX_STATUS KX_ListDevices(void* pArg1, void* pArg2, KX_DWORD flags) {
    return Guarded([&]() -> KX_STATUS {
        Library& library = Library::Instance();
        library.Trace().Call("FT_ListDevices");
        // Tested first, so this flag wins when both list flags are set.
        if ((flags & KX_LIST_NUMBER_ONLY) != 0) {
            const auto free = library.ListFree();
            if (pArg1 == nullptr) return KX_INVALID_ARGS;
            *static_cast<KX_DWORD*>(pArg1) = static_cast<KX_DWORD>(free.size());
            return KX_OK;
        }
        // The text flags in the low bits are not examined, since either one would yield the serial
        // number.
        if ((flags & KX_LIST_BY_INDEX) == 0) return KX_NOT_SUPPORTED;
        const auto free = library.ListFree();
        // The pointer itself carries the index and is never dereferenced. Compared unsigned at
        // full pointer width, a -1 cast to a pointer becomes a huge value and fails the range test
        // below.
        const auto index = static_cast<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(pArg1));
        // With no free device even index 0 is refused, because 0 >= 0. The test must come before
        // free[index] is touched.
        if (index >= free.size() || pArg2 == nullptr) return KX_INVALID_ARGS;
        // The limit leaves out the NUL, so 49 bytes of text need the 50-byte buffer that callers
        // must supply.
        kxhid::CopyUtf8(free[index].serialNumber, static_cast<char*>(pArg2), KX_LIST_SERIAL_BYTES);
        return KX_OK;
    });
}

KX_STATUS KX_Open(int deviceNumber, KX_HANDLE* pHandle) {
    return Guarded([&]() -> KX_STATUS {
        Library& library = Library::Instance();
        library.Trace().Call("FT_Open");
        if (pHandle == nullptr) return KX_INVALID_ARGS;
        // Refused before the cast, which would turn -1 into 4294967295.
        if (deviceNumber < 0) return KX_INVALID_ARGS;
        return library.Open(static_cast<std::uint32_t>(deviceNumber), pHandle);
    });
}

KX_STATUS KX_Close(KX_HANDLE ftHandle) {
    // The guarded result is ignored on purpose of the contract: callers get KX_OK even when
    // closing throws or the handle is unknown.
    Guarded([&]() -> KX_STATUS {
        Library& library = Library::Instance();
        library.Trace().Call("FT_Close");
        if (ftHandle != nullptr) library.Close(ftHandle);
        return KX_OK;
    });
    return KX_OK;
}

KX_STATUS KX_Read(KX_HANDLE ftHandle, void* lpBuffer, KX_DWORD dwBytesToRead,
                  KX_DWORD* lpBytesReturned) {
    return OnOpenDevice(ftHandle, "FT_Read", [&](USBToSerial& device) -> KX_STATUS {
        // A null buffer is accepted for a request of 0 bytes, which then skips the wait and takes
        // nothing.
        if (lpBytesReturned == nullptr || (lpBuffer == nullptr && dwBytesToRead > 0))
            return KX_INVALID_ARGS;
        Library& library = Library::Instance();
        kxhid::IHidClock& clock = library.Clock();
        const std::uint32_t start = clock.TickCount();
        // Only the fill level and the elapsed time end this wait. When enough bytes are already
        // there it does not sleep at all.
        while (device.ReceiveFill() < dwBytesToRead) {
            // The comparison is strict and is made once per poll. With a time-out of 12 and exact
            // sleeps, the elapsed times seen are 0, 5, 10 and 15, and the wait ends at 15; a
            // time-out of 0 still sleeps once. The time-out is fetched on each pass, so a change
            // made by another thread affects a read already waiting.
            if (kxhid::TicksSince(start, clock.TickCount()) > device.ReadTimeout()) break;
            clock.Sleep(kReadPollMs);
        }
        const std::span<std::uint8_t> buffer(static_cast<std::uint8_t*>(lpBuffer), dwBytesToRead);
        // May take fewer bytes than asked after a time-out, so everything below uses taken, not
        // dwBytesToRead. The rest of the caller's buffer is not logged.
        const std::uint32_t taken = device.Read(buffer);
        *lpBytesReturned = taken;
        library.Trace().Received(buffer.first(taken));
        library.Trace().Trace("FT_Read", buffer.first(taken));
        return KX_OK;
    });
}

KX_STATUS KX_Write(KX_HANDLE ftHandle, const void* lpBuffer, KX_DWORD dwBytesToWrite,
                   KX_DWORD* lpBytesWritten) {
    return OnOpenDevice(ftHandle, "FT_Write", [&](USBToSerial& device) -> KX_STATUS {
        // As in KX_Read, a null buffer passes only with a length of 0. The count pointer is
        // required, since it is the one way to learn of a partial write.
        if (lpBytesWritten == nullptr || (lpBuffer == nullptr && dwBytesToWrite > 0))
            return KX_INVALID_ARGS;
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(lpBuffer),
                                                  dwBytesToWrite);
        // Accepted may be less than dwBytesToWrite and the status is still KX_OK; the caller has
        // to offer the remaining bytes again.
        const std::uint32_t accepted = device.Write(bytes);
        *lpBytesWritten = accepted;
        kxhid::TraceLog& trace = Library::Instance().Trace();
        // The test spares the string building on each write when tracing is off.
        if (trace.On()) {
            // If 60 of 100 bytes fit, this logs "FT_Write: 100 written: 60". The two data logs
            // below then hold just those 60 bytes, so a repeated remainder is not logged twice.
            trace.Call("FT_Write: " + std::to_string(dwBytesToWrite) +
                       " written: " + std::to_string(accepted));
            trace.Sent(bytes.first(accepted));
            trace.Trace("FT_Write", bytes.first(accepted));
        }
        return KX_OK;
    });
}

// The rate is passed on without a range check. In the report's little-endian layout 9600, which is
// 0x2580, fills bytes 2 to 5 with 80 25 00 00.
KX_STATUS KX_SetBaudRate(KX_HANDLE ftHandle, KX_DWORD dwBaudRate) {
    return Command(ftHandle, "FT_SetBaudRate", kxhid::report::kBaudRate, dwBaudRate);
}

// The handle is not looked up, so this succeeds for closed and unknown handles as well; the call
// is just logged.
KX_STATUS KX_SetDataCharacteristics(KX_HANDLE, uint8_t, uint8_t, uint8_t) {
    return Guarded([&]() -> KX_STATUS {
        Library::Instance().Trace().Call("FT_SetDataCharacteristics");
        return KX_OK;
    });
}

KX_STATUS KX_SetFlowControl(KX_HANDLE ftHandle, uint16_t usFlowControl, uint8_t, uint8_t) {
    return OnOpenDevice(ftHandle, "FT_SetFlowControl", [&](USBToSerial& device) -> KX_STATUS {
        // The whole word is compared, not single bits: 0x0500, which combines two of the named
        // words, matches no case and ends in default.
        switch (usFlowControl) {
            case KX_FLOW_NONE:
                (void)device.SendCommand(kxhid::report::kFlowControl, 0);
                return KX_OK;
            case KX_FLOW_RTS_CTS:
                Library::Instance().Trace().Call("FT_SetFlowControl: RTS CTS");
                (void)device.SendCommand(kxhid::report::kFlowControl, 1);
                return KX_OK;
            // Nothing is sent, so this call leaves the device's flow control setting as it was.
            case KX_FLOW_XON_XOFF:
                return KX_NOT_SUPPORTED;
            // An unrecognised word is accepted without effect; the caller cannot tell this from a
            // mode that was set.
            default:
                return KX_OK;
        }
    });
}

KX_STATUS KX_ResetDevice(KX_HANDLE ftHandle) {
    return OnOpenDevice(ftHandle, "FT_ResetDevice", [](USBToSerial& device) -> KX_STATUS {
        device.Reset();
        return KX_OK;
    });
}

// The reset command goes out whatever the mask holds, even for 0; the mask selects only which
// rings are emptied.
KX_STATUS KX_Purge(KX_HANDLE ftHandle, KX_DWORD dwMask) {
    return OnOpenDevice(ftHandle, "FT_Purge", [&](USBToSerial& device) -> KX_STATUS {
        (void)device.SendCommand(kxhid::report::kDeviceReset, 0);
        // Emptied after the reset command, so bytes that reached the receive ring up to this point
        // go as well. Mask 1 empties the receive ring, 2 the send ring and 3 both.
        device.EmptyRings((dwMask & KX_PURGE_RX) != 0, (dwMask & KX_PURGE_TX) != 0);
        // The work is done by now, so here the status does not mean that nothing happened. Unknown
        // handles and closed devices still answer 1 and 2.
        return KX_NOT_SUPPORTED;
    });
}

// RTS is sent as it is, 1 for on, unlike DTR below.
KX_STATUS KX_SetRts(KX_HANDLE ftHandle) {
    return Command(ftHandle, "FT_SetRts", kxhid::report::kRts, 1);
}

KX_STATUS KX_ClrRts(KX_HANDLE ftHandle) {
    return Command(ftHandle, "FT_ClrRts", kxhid::report::kRts, 0);
}

// The device takes the DTR level inverted.
KX_STATUS KX_SetDtr(KX_HANDLE ftHandle) {
    // 0 switches the line on; swapping this with the 1 in KX_ClrDtr would reverse both calls.
    return Command(ftHandle, "FT_SetDtr", kxhid::report::kDtr, 0);
}

KX_STATUS KX_ClrDtr(KX_HANDLE ftHandle) {
    return Command(ftHandle, "FT_ClrDtr", kxhid::report::kDtr, 1);
}

KX_STATUS KX_GetModemStatus(KX_HANDLE ftHandle, KX_DWORD* lpdwModemStatus) {
    // Cleared before the handle is checked, so the early returns for an unknown handle or a closed
    // device also leave 0 behind.
    if (lpdwModemStatus != nullptr) *lpdwModemStatus = 0;
    return OnOpenDevice(ftHandle, "FT_GetModemStatus", [&](USBToSerial& device) -> KX_STATUS {
        std::uint32_t word = 0;
        switch (device.ReadStatusWord(&word)) {
            case HidIo::Ok:
                break;
            // Only this result is reported as a lost device; the two below are treated as a
            // passing failure to read the status.
            case HidIo::Gone:
                return KX_DEVICE_NOT_FOUND;
            case HidIo::Timeout:
            case HidIo::Failed:
                // The report reads as cleared: both lines on. A device still present must not
                // read as gone, which would close its port in the middle of a run.
                word = 0;
                break;
        }
        // The device's bits mean off and the caller's mean on, so each is inverted. Word 0 gives
        // 0x30, both lines on; word 0x01 has DSR off and gives 0x10; word 0x03 gives 0. A null
        // pointer skips this step and the call still answers KX_OK.
        if (lpdwModemStatus != nullptr)
            *lpdwModemStatus = ((word & kxhid::report::kStatusCtsOff) == 0 ? KX_MODEM_CTS : 0) |
                               ((word & kxhid::report::kStatusDsrOff) == 0 ? KX_MODEM_DSR : 0);
        return KX_OK;
    });
}

// The write time-out is dropped because KX_Write never waits for space.
KX_STATUS KX_SetTimeouts(KX_HANDLE ftHandle, KX_DWORD dwReadTimeout, KX_DWORD) {
    return OnOpenDevice(ftHandle, "FT_SetTimeouts", [&](USBToSerial& device) -> KX_STATUS {
        device.SetReadTimeout(dwReadTimeout);
        return KX_OK;
    });
}

// Reports the same fill level that KX_Read waits on, so a read of no more than this many bytes
// finds them at once unless another thread takes them first.
KX_STATUS KX_GetQueueStatus(KX_HANDLE ftHandle, KX_DWORD* dwRxBytes) {
    return OnOpenDevice(ftHandle, "FT_GetQueueStatus", [&](USBToSerial& device) -> KX_STATUS {
        // Checked only after the handle and the open state, so an unknown handle with a null
        // pointer answers 1, not 16.
        if (dwRxBytes == nullptr) return KX_INVALID_ARGS;
        *dwRxBytes = device.ReceiveFill();
        return KX_OK;
    });
}

// The 8-bit argument limits the latency to 0 to 255 ms.
KX_STATUS KX_SetLatencyTimer(KX_HANDLE ftHandle, uint8_t ucTimer) {
    return OnOpenDevice(ftHandle, "FT_SetLatencyTimer", [&](USBToSerial& device) -> KX_STATUS {
        device.SetLatency(ucTimer);
        return KX_OK;
    });
}

KX_STATUS KX_GetDeviceInfo(KX_HANDLE ftHandle, KX_DWORD*, KX_DWORD* lpdwID, char* pcSerialNumber,
                           char* pcDescription, void*) {
    // Returns before the library is touched, so a null handle is neither logged nor the cause of a
    // build.
    if (ftHandle == nullptr) return KX_INVALID_HANDLE;
    return OnOpenDevice(ftHandle, "FT_GetDeviceInfo", [&](USBToSerial& device) -> KX_STATUS {
        // Both texts come from the serial number and differ only in their limit: 20 ASCII
        // characters are cut to 15 here and arrive whole in the description.
        if (pcSerialNumber != nullptr)
            kxhid::CopyUtf8(device.SerialNumber(), pcSerialNumber, KX_INFO_SERIAL_BYTES);
        if (pcDescription != nullptr)
            kxhid::CopyUtf8(device.SerialNumber(), pcDescription, KX_INFO_DESCRIPTION_BYTES);
        if (lpdwID != nullptr) *lpdwID = 1;
        return KX_OK;
    });
}

// Answers with all bits set, not null, so a caller must compare with KX_INVALID_HANDLE_VALUE to
// notice the failure.
KX_HANDLE KX_W32_CreateFile(const char*, KX_DWORD, KX_DWORD, void*, KX_DWORD, KX_DWORD, void*) {
    return KX_INVALID_HANDLE_VALUE;
}

KX_STATUS KX_ReadDeviceData(KX_HANDLE ftHandle, KX_DWORD selector, KX_DWORD count,
                            void* destination) {
    return OnOpenDevice(ftHandle, "ReadDeviceData", [&](USBToSerial& device) -> KX_STATUS {
        // A null destination is allowed when no bytes are asked for.
        if (destination == nullptr && count > 0) return KX_INVALID_ARGS;
        return device.ReadDeviceData(selector, count, static_cast<std::uint8_t*>(destination))
                   ? KX_OK
                   : KX_OTHER_ERROR;
    });
}

// Stores the sizes without building the library, so it can come before the first open. Devices
// already open keep the sizes they were given, and a later Configure puts both back to 16384.
KX_STATUS KX_SetBufferSizes(KX_DWORD receiveSize, KX_DWORD sendSize) {
    return Guarded([&]() -> KX_STATUS {
        Library::Instance().SetRingSizes(receiveSize, sendSize);
        return KX_OK;
    });
}

// The two sizes are read one after the other without a lock, so a change made at the same moment
// may show in only one of them.
KX_STATUS KX_GetBufferSizes(KX_DWORD* receiveSize, KX_DWORD* sendSize) {
    const Library& library = Library::Instance();
    if (receiveSize != nullptr) *receiveSize = library.ReceiveRingSize();
    if (sendSize != nullptr) *sendSize = library.SendRingSize();
    return KX_OK;
}

// ---- Not supported ----

KX_STATUS KX_OpenEx(void*, KX_DWORD, KX_HANDLE*) { return KX_NOT_SUPPORTED; }
// Like the other calls in this group, it leaves its output parameters unwritten, logs nothing and
// does not check the handle.
KX_STATUS KX_IoCtl(KX_HANDLE, KX_DWORD, void*, KX_DWORD, void*, KX_DWORD, KX_DWORD*, void*) {
    return KX_NOT_SUPPORTED;
}
KX_STATUS KX_SetDivisor(KX_HANDLE, uint16_t) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetChars(KX_HANDLE, uint8_t, uint8_t, uint8_t, uint8_t) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetEventNotification(KX_HANDLE, KX_DWORD, void*) { return KX_NOT_SUPPORTED; }
// The count of waiting bytes is available from KX_GetQueueStatus instead.
KX_STATUS KX_GetStatus(KX_HANDLE, KX_DWORD*, KX_DWORD*, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetBreakOn(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetBreakOff(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetWaitMask(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_WaitOnMask(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetEventStatus(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_ReadEE(KX_HANDLE, KX_DWORD, uint16_t*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_WriteEE(KX_HANDLE, KX_DWORD, uint16_t) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EraseEE(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_Program(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_ProgramEx(KX_HANDLE, void*, char*, char*, char*, char*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_Read(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_ReadEx(KX_HANDLE, void*, char*, char*, char*, char*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_UASize(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_UAWrite(KX_HANDLE, uint8_t*, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_EE_UARead(KX_HANDLE, uint8_t*, KX_DWORD, KX_DWORD*) { return KX_NOT_SUPPORTED; }
// The latency can be set but not read back; pucTimer stays as the caller left it.
KX_STATUS KX_GetLatencyTimer(KX_HANDLE, uint8_t*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetBitMode(KX_HANDLE, uint8_t, uint8_t) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetBitMode(KX_HANDLE, uint8_t*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetUSBParameters(KX_HANDLE, KX_DWORD, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetDeadmanTimeout(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_StopInTask(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_RestartInTask(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_SetResetPipeRetryCount(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_ResetPort(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_CyclePort(KX_HANDLE) { return KX_NOT_SUPPORTED; }
// Releases nothing: a device opened with KX_Open stays claimed until KX_Close.
KX_STATUS KX_W32_CloseHandle(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_ReadFile(KX_HANDLE, void*, KX_DWORD, KX_DWORD*, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_WriteFile(KX_HANDLE, void*, KX_DWORD, KX_DWORD*, void*) {
    return KX_NOT_SUPPORTED;
}
KX_STATUS KX_W32_GetLastError(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_GetOverlappedResult(KX_HANDLE, void*, KX_DWORD*, int) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_CancelIo(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_ClearCommBreak(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_ClearCommError(KX_HANDLE, KX_DWORD*, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_EscapeCommFunction(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
// Unlike KX_GetModemStatus, this does not clear the caller's word, so its content must not be
// used.
KX_STATUS KX_W32_GetCommModemStatus(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_GetCommState(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_GetCommTimeouts(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
// Gives the same status as a completed KX_Purge, but here neither the device nor the rings are
// touched.
KX_STATUS KX_W32_PurgeComm(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_SetCommBreak(KX_HANDLE) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_SetCommMask(KX_HANDLE, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_GetCommMask(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_SetCommState(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_SetCommTimeouts(KX_HANDLE, void*) { return KX_NOT_SUPPORTED; }
// Ring sizes are set through KX_SetBufferSizes, before the device is opened.
KX_STATUS KX_W32_SetupComm(KX_HANDLE, KX_DWORD, KX_DWORD) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_W32_WaitCommEvent(KX_HANDLE, KX_DWORD*, void*) { return KX_NOT_SUPPORTED; }
// The count is not written; KX_ListDevices with KX_LIST_NUMBER_ONLY supplies it.
KX_STATUS KX_CreateDeviceInfoList(KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetDeviceInfoList(void*, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetDeviceInfoDetail(KX_DWORD, KX_DWORD*, KX_DWORD*, KX_DWORD*, KX_DWORD*, void*, void*,
                                 KX_HANDLE*) {
    return KX_NOT_SUPPORTED;
}
KX_STATUS KX_GetDriverVersion(KX_HANDLE, KX_DWORD*) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetLibraryVersion(KX_DWORD*) { return KX_NOT_SUPPORTED; }
// Callers need no rescan before listing, because KX_ListDevices and KX_Open each ask the manager
// for the free devices again.
KX_STATUS KX_Rescan(void) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_Reload(uint16_t, uint16_t) { return KX_NOT_SUPPORTED; }
KX_STATUS KX_GetComPortNumber(KX_HANDLE, int32_t*) { return KX_NOT_SUPPORTED; }

}  // extern "C"
