#pragma once

/*
 * kxhid: the D2XX call set, prefixed KX_, for instruments whose USB interface is an HID device
 * (vendor 0x03EB, product 0x6127). A program written for D2XX drives them through these calls
 * with the same arguments and status numbers. The library serves what a serial byte link
 * needs; every other call answers KX_NOT_SUPPORTED without looking at its arguments.
 *
 * Handles are opaque ids, looked up on every call: a closed, stale or made-up handle answers
 * KX_INVALID_HANDLE and is never dereferenced. A device held open by any process (on this
 * machine, for this user) is not listed and cannot be opened by another.
 *
 * Diagnostics: when the environment variable KXHID_TRACE_DIR names a writable folder, the
 * library writes its call log, its raw receive and send logs and its trace there.
 *
 * All calls may come from any thread; calls on different handles run in parallel.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* KX_HANDLE;
typedef uint32_t KX_STATUS;
typedef uint32_t KX_DWORD;

enum {
    KX_OK = 0,
    KX_INVALID_HANDLE = 1,
    KX_DEVICE_NOT_FOUND = 2, /* also: the device is not open (any more) */
    KX_INVALID_ARGS = 16,
    KX_NOT_SUPPORTED = 17,
    KX_OTHER_ERROR = 18
};

/* KX_ListDevices flags. */
#define KX_LIST_NUMBER_ONLY 0x80000000u
#define KX_LIST_BY_INDEX 0x40000000u
#define KX_OPEN_BY_SERIAL_NUMBER 1u
#define KX_OPEN_BY_DESCRIPTION 2u

/* KX_Purge mask. */
#define KX_PURGE_RX 1u
#define KX_PURGE_TX 2u

/* KX_SetFlowControl words. */
#define KX_FLOW_NONE 0x0000u
#define KX_FLOW_RTS_CTS 0x0100u
#define KX_FLOW_XON_XOFF 0x0400u

/* KX_GetModemStatus bits. */
#define KX_MODEM_CTS 0x10u
#define KX_MODEM_DSR 0x20u

/* Answer of KX_W32_CreateFile. */
#define KX_INVALID_HANDLE_VALUE ((KX_HANDLE)(~(uintptr_t)0))

/* Longest serial-number texts handed out, in bytes before the NUL (UTF-8, cut at a character
 * boundary). */
#define KX_LIST_SERIAL_BYTES 49
#define KX_INFO_SERIAL_BYTES 15
#define KX_INFO_DESCRIPTION_BYTES 63

/* ---- Served calls ---- */

/**
 * Lists the instruments no process holds open.
 * @param pArg1 KX_LIST_NUMBER_ONLY: a KX_DWORD* that receives the count. KX_LIST_BY_INDEX: the
 *        0-based index, cast to a pointer.
 * @param pArg2 KX_LIST_BY_INDEX: a buffer of at least 50 bytes for the serial number (at most
 *        49 bytes and a NUL); otherwise unused.
 * @param flags KX_LIST_NUMBER_ONLY, or KX_LIST_BY_INDEX with either text flag (both give the
 *        serial number).
 * @return KX_OK; KX_INVALID_ARGS for an index at or past the count or a null pointer;
 *         KX_NOT_SUPPORTED for flags with neither bit 31 nor bit 30.
 */
KX_STATUS KX_ListDevices(void* pArg1, void* pArg2, KX_DWORD flags);

/**
 * Opens the free instrument number deviceNumber (as listed now) and claims it for this process.
 * @param deviceNumber 0-based index into the list of free instruments.
 * @param pHandle receives the handle on success; untouched otherwise.
 * @return KX_OK; KX_INVALID_ARGS for an index at or past the count; KX_DEVICE_NOT_FOUND when
 *         the instrument was claimed meanwhile, the claim table is unusable or full, or the
 *         device cannot be opened (a permission problem is logged with the udev rule to install).
 */
KX_STATUS KX_Open(int deviceNumber, KX_HANDLE* pHandle);

/**
 * Releases the instrument: the claim is removed, the device reset and its worker stopped.
 * @param ftHandle a handle from KX_Open; unknown handles are ignored.
 * @return KX_OK always.
 */
KX_STATUS KX_Close(KX_HANDLE ftHandle);

/**
 * Reads received bytes. Waits, polling every 5 ms, until dwBytesToRead bytes are there or the
 * read time-out passed, then takes what is there (waiting up to the latency for a part-filled
 * request).
 * @param lpBuffer at least dwBytesToRead bytes.
 * @param lpBytesReturned receives the number of bytes taken; fewer than asked is no error.
 * @return KX_OK; KX_INVALID_HANDLE; KX_DEVICE_NOT_FOUND when the device is not open.
 */
KX_STATUS KX_Read(KX_HANDLE ftHandle, void* lpBuffer, KX_DWORD dwBytesToRead,
                  KX_DWORD* lpBytesReturned);

/**
 * Queues bytes for sending; never waits for space.
 * @param lpBytesWritten receives the number of bytes accepted (as many as fit).
 * @return KX_OK; KX_INVALID_HANDLE; KX_DEVICE_NOT_FOUND when the device is not open.
 */
KX_STATUS KX_Write(KX_HANDLE ftHandle, const void* lpBuffer, KX_DWORD dwBytesToWrite,
                   KX_DWORD* lpBytesWritten);

/** @return KX_OK after sending the baud rate to the device; KX_INVALID_HANDLE; 2 not open. */
KX_STATUS KX_SetBaudRate(KX_HANDLE ftHandle, KX_DWORD dwBaudRate);

/** The device's framing is fixed: the arguments are ignored. @return KX_OK always. */
KX_STATUS KX_SetDataCharacteristics(KX_HANDLE ftHandle, uint8_t uWordLength, uint8_t uStopBits,
                                    uint8_t uParity);

/**
 * @param usFlowControl KX_FLOW_NONE or KX_FLOW_RTS_CTS are sent to the device; XON and XOFF are
 *        not used.
 * @return KX_OK (also for words other than the three named, which send nothing);
 *         KX_NOT_SUPPORTED for KX_FLOW_XON_XOFF; KX_INVALID_HANDLE; 2 not open.
 */
KX_STATUS KX_SetFlowControl(KX_HANDLE ftHandle, uint16_t usFlowControl, uint8_t uXon,
                            uint8_t uXoff);

/** Resets the device and empties both rings. @return KX_OK; KX_INVALID_HANDLE; 2 not open. */
KX_STATUS KX_ResetDevice(KX_HANDLE ftHandle);

/**
 * Resets the device and empties the rings the mask names (KX_PURGE_RX, KX_PURGE_TX).
 * @return KX_NOT_SUPPORTED after doing so (callers ignore it); KX_INVALID_HANDLE; 2 not open.
 */
KX_STATUS KX_Purge(KX_HANDLE ftHandle, KX_DWORD dwMask);

/** Line outputs. @return KX_OK; KX_INVALID_HANDLE; 2 not open. */
KX_STATUS KX_SetRts(KX_HANDLE ftHandle);
KX_STATUS KX_ClrRts(KX_HANDLE ftHandle);
KX_STATUS KX_SetDtr(KX_HANDLE ftHandle);
KX_STATUS KX_ClrDtr(KX_HANDLE ftHandle);

/**
 * Reads the device's line inputs.
 * @param lpdwModemStatus receives KX_MODEM_CTS and KX_MODEM_DSR; 0 on every failure.
 * @return KX_OK, with CTS and DSR both on when the status report of a present device cannot
 *         be read; KX_INVALID_HANDLE; 2 when the device is gone.
 */
KX_STATUS KX_GetModemStatus(KX_HANDLE ftHandle, KX_DWORD* lpdwModemStatus);

/** Milliseconds; only the read time-out is used. @return KX_OK; 1; 2 not open. */
KX_STATUS KX_SetTimeouts(KX_HANDLE ftHandle, KX_DWORD dwReadTimeout, KX_DWORD dwWriteTimeout);

/** @param dwRxBytes receives the bytes waiting to be read. @return KX_OK; 1; 2 not open. */
KX_STATUS KX_GetQueueStatus(KX_HANDLE ftHandle, KX_DWORD* dwRxBytes);

/** @param ucTimer milliseconds a part-filled read waits for more. @return KX_OK; 1; 2. */
KX_STATUS KX_SetLatencyTimer(KX_HANDLE ftHandle, uint8_t ucTimer);

/**
 * @param lpftDevice not written.
 * @param lpdwID receives 1 when not null.
 * @param pcSerialNumber when not null: at least 16 bytes; the serial number (15 bytes, NUL).
 * @param pcDescription when not null: at least 64 bytes; the serial number (63 bytes, NUL).
 * @return KX_OK; KX_INVALID_HANDLE (also for a null handle); 2 not open.
 */
KX_STATUS KX_GetDeviceInfo(KX_HANDLE ftHandle, KX_DWORD* lpftDevice, KX_DWORD* lpdwID,
                           char* pcSerialNumber, char* pcDescription, void* pvDummy);

/** @return KX_INVALID_HANDLE_VALUE always. */
KX_HANDLE KX_W32_CreateFile(const char* lpszName, KX_DWORD dwAccess, KX_DWORD dwShareMode,
                            void* lpSecurityAttributes, KX_DWORD dwCreate, KX_DWORD dwAttrsAndFlags,
                            void* hTemplate);

/* ---- Calls of our own ---- */

/**
 * Asks the device for count bytes of its own data and collects them.
 * @param selector passed to the device as it is.
 * @param destination at least count bytes.
 * @return KX_OK when all came; KX_OTHER_ERROR when the request could not be sent or 1000 ms
 *         passed without a new piece (later pieces are ignored); 1; 2 not open.
 */
KX_STATUS KX_ReadDeviceData(KX_HANDLE ftHandle, KX_DWORD selector, KX_DWORD count,
                            void* destination);

/** Ring sizes for devices opened afterwards, each at least 1024. @return KX_OK. */
KX_STATUS KX_SetBufferSizes(KX_DWORD receiveSize, KX_DWORD sendSize);

/** @return KX_OK after writing the two ring sizes (each pointer may be null). */
KX_STATUS KX_GetBufferSizes(KX_DWORD* receiveSize, KX_DWORD* sendSize);

/* ---- Not supported: each answers KX_NOT_SUPPORTED ---- */

KX_STATUS KX_OpenEx(void* pArg1, KX_DWORD flags, KX_HANDLE* pHandle);
KX_STATUS KX_IoCtl(KX_HANDLE ftHandle, KX_DWORD dwIoControlCode, void* lpInBuf, KX_DWORD nInBufSize,
                   void* lpOutBuf, KX_DWORD nOutBufSize, KX_DWORD* lpBytesReturned,
                   void* lpOverlapped);
KX_STATUS KX_SetDivisor(KX_HANDLE ftHandle, uint16_t usDivisor);
KX_STATUS KX_SetChars(KX_HANDLE ftHandle, uint8_t uEventCh, uint8_t uEventChEn, uint8_t uErrorCh,
                      uint8_t uErrorChEn);
KX_STATUS KX_SetEventNotification(KX_HANDLE ftHandle, KX_DWORD mask, void* param);
KX_STATUS KX_GetStatus(KX_HANDLE ftHandle, KX_DWORD* dwRxBytes, KX_DWORD* dwTxBytes,
                       KX_DWORD* dwEventDWord);
KX_STATUS KX_SetBreakOn(KX_HANDLE ftHandle);
KX_STATUS KX_SetBreakOff(KX_HANDLE ftHandle);
KX_STATUS KX_SetWaitMask(KX_HANDLE ftHandle, KX_DWORD mask);
KX_STATUS KX_WaitOnMask(KX_HANDLE ftHandle, KX_DWORD* mask);
KX_STATUS KX_GetEventStatus(KX_HANDLE ftHandle, KX_DWORD* dwEventDWord);
KX_STATUS KX_ReadEE(KX_HANDLE ftHandle, KX_DWORD dwWordOffset, uint16_t* lpwValue);
KX_STATUS KX_WriteEE(KX_HANDLE ftHandle, KX_DWORD dwWordOffset, uint16_t wValue);
KX_STATUS KX_EraseEE(KX_HANDLE ftHandle);
KX_STATUS KX_EE_Program(KX_HANDLE ftHandle, void* pData);
KX_STATUS KX_EE_ProgramEx(KX_HANDLE ftHandle, void* pData, char* manufacturer, char* manufacturerId,
                          char* description, char* serialNumber);
KX_STATUS KX_EE_Read(KX_HANDLE ftHandle, void* pData);
KX_STATUS KX_EE_ReadEx(KX_HANDLE ftHandle, void* pData, char* manufacturer, char* manufacturerId,
                       char* description, char* serialNumber);
KX_STATUS KX_EE_UASize(KX_HANDLE ftHandle, KX_DWORD* lpdwSize);
KX_STATUS KX_EE_UAWrite(KX_HANDLE ftHandle, uint8_t* pucData, KX_DWORD dwDataLen);
KX_STATUS KX_EE_UARead(KX_HANDLE ftHandle, uint8_t* pucData, KX_DWORD dwDataLen,
                       KX_DWORD* lpdwBytesRead);
KX_STATUS KX_GetLatencyTimer(KX_HANDLE ftHandle, uint8_t* pucTimer);
KX_STATUS KX_SetBitMode(KX_HANDLE ftHandle, uint8_t ucMask, uint8_t ucEnable);
KX_STATUS KX_GetBitMode(KX_HANDLE ftHandle, uint8_t* pucMode);
KX_STATUS KX_SetUSBParameters(KX_HANDLE ftHandle, KX_DWORD ulInTransferSize,
                              KX_DWORD ulOutTransferSize);
KX_STATUS KX_SetDeadmanTimeout(KX_HANDLE ftHandle, KX_DWORD ulDeadmanTimeout);
KX_STATUS KX_StopInTask(KX_HANDLE ftHandle);
KX_STATUS KX_RestartInTask(KX_HANDLE ftHandle);
KX_STATUS KX_SetResetPipeRetryCount(KX_HANDLE ftHandle, KX_DWORD dwCount);
KX_STATUS KX_ResetPort(KX_HANDLE ftHandle);
KX_STATUS KX_CyclePort(KX_HANDLE ftHandle);
KX_STATUS KX_W32_CloseHandle(KX_HANDLE ftHandle);
KX_STATUS KX_W32_ReadFile(KX_HANDLE ftHandle, void* lpBuffer, KX_DWORD nBufferSize,
                          KX_DWORD* lpBytesReturned, void* lpOverlapped);
KX_STATUS KX_W32_WriteFile(KX_HANDLE ftHandle, void* lpBuffer, KX_DWORD nBufferSize,
                           KX_DWORD* lpBytesWritten, void* lpOverlapped);
KX_STATUS KX_W32_GetLastError(KX_HANDLE ftHandle);
KX_STATUS KX_W32_GetOverlappedResult(KX_HANDLE ftHandle, void* lpOverlapped,
                                     KX_DWORD* lpdwBytesTransferred, int bWait);
KX_STATUS KX_W32_CancelIo(KX_HANDLE ftHandle);
KX_STATUS KX_W32_ClearCommBreak(KX_HANDLE ftHandle);
KX_STATUS KX_W32_ClearCommError(KX_HANDLE ftHandle, KX_DWORD* lpdwErrors, void* lpftComstat);
KX_STATUS KX_W32_EscapeCommFunction(KX_HANDLE ftHandle, KX_DWORD dwFunc);
KX_STATUS KX_W32_GetCommModemStatus(KX_HANDLE ftHandle, KX_DWORD* lpdwModemStatus);
KX_STATUS KX_W32_GetCommState(KX_HANDLE ftHandle, void* lpftDcb);
KX_STATUS KX_W32_GetCommTimeouts(KX_HANDLE ftHandle, void* pTimeouts);
KX_STATUS KX_W32_PurgeComm(KX_HANDLE ftHandle, KX_DWORD dwMask);
KX_STATUS KX_W32_SetCommBreak(KX_HANDLE ftHandle);
KX_STATUS KX_W32_SetCommMask(KX_HANDLE ftHandle, KX_DWORD ulEventMask);
KX_STATUS KX_W32_GetCommMask(KX_HANDLE ftHandle, KX_DWORD* lpdwEventMask);
KX_STATUS KX_W32_SetCommState(KX_HANDLE ftHandle, void* lpftDcb);
KX_STATUS KX_W32_SetCommTimeouts(KX_HANDLE ftHandle, void* pTimeouts);
KX_STATUS KX_W32_SetupComm(KX_HANDLE ftHandle, KX_DWORD dwReadBufferSize,
                           KX_DWORD dwWriteBufferSize);
KX_STATUS KX_W32_WaitCommEvent(KX_HANDLE ftHandle, KX_DWORD* pulEvent, void* lpOverlapped);
KX_STATUS KX_CreateDeviceInfoList(KX_DWORD* lpdwNumDevs);
KX_STATUS KX_GetDeviceInfoList(void* pDest, KX_DWORD* lpdwNumDevs);
KX_STATUS KX_GetDeviceInfoDetail(KX_DWORD dwIndex, KX_DWORD* lpdwFlags, KX_DWORD* lpdwType,
                                 KX_DWORD* lpdwID, KX_DWORD* lpdwLocId, void* lpSerialNumber,
                                 void* lpDescription, KX_HANDLE* pftHandle);
KX_STATUS KX_GetDriverVersion(KX_HANDLE ftHandle, KX_DWORD* lpdwVersion);
KX_STATUS KX_GetLibraryVersion(KX_DWORD* lpdwVersion);
KX_STATUS KX_Rescan(void);
KX_STATUS KX_Reload(uint16_t wVid, uint16_t wPid);
KX_STATUS KX_GetComPortNumber(KX_HANDLE ftHandle, int32_t* lplComPortNumber);

#ifdef __cplusplus
}
#endif
