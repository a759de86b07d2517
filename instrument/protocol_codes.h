#pragma once

#include <cstdint>

// The instrument's protocol codes that the link writes: the lead byte of each frame the host
// sends and of the instrument's answers to commands and queries, and the codes of the direct
// control. Each direct code is named after the TQVBdirectcontrol method that sends it, whose
// comment describes its parameters and answer.

namespace frame_lead {

inline constexpr std::uint8_t kTest = 'A';
inline constexpr std::uint8_t kCommandNoAck = 'B';  // no answer awaited
inline constexpr std::uint8_t kCommand = 'C';       // code and 4 parameter bytes
inline constexpr std::uint8_t kQuery = 'Q';         // code and 8 parameter bytes
inline constexpr std::uint8_t kMethod = 'M';
inline constexpr std::uint8_t kParameterBlock = 'P';
inline constexpr std::uint8_t kRun = 'R';
inline constexpr std::uint8_t kIdentity = 'J';
inline constexpr std::uint8_t kCommandAnswer = 'c';  // status byte
inline constexpr std::uint8_t kQueryAnswer = 'q';    // status byte and 8 result bytes
// Uploads into the instrument's file system: the upload frame (name, size, blocks paced by
// the handshake line, CRC) and the handshake that opens a packet transfer ('s' answers it).
inline constexpr std::uint8_t kUpload = 'U';
inline constexpr std::uint8_t kUploadVerdict = 'u';
inline constexpr std::uint8_t kPacketHandshake = 'S';
inline constexpr std::uint8_t kPacketHandshakeAnswer = 's';
// A value set during a scan: the value's code follows, high byte first.
inline constexpr std::uint8_t kSetValue = 0x81;

}  // namespace frame_lead

// Codes of the acknowledged commands ('C' frames).
namespace direct_command {

inline constexpr std::uint8_t kResetQvbIcs = 2;
inline constexpr std::uint8_t kSetBaudRate = 3;
inline constexpr std::uint8_t kSetSdac = 16;
inline constexpr std::uint8_t kSetPdac = 17;
inline constexpr std::uint8_t kResetPdacAddress = 18;
inline constexpr std::uint8_t kSetPdacFilterOff = 19;
inline constexpr std::uint8_t kSetMdac = 20;
inline constexpr std::uint8_t kSetDdsFrequency = 21;
inline constexpr std::uint8_t kSetDdsOff = 22;
inline constexpr std::uint8_t kSetAcMux = 23;
inline constexpr std::uint8_t kSetInputMuxX = 24;
inline constexpr std::uint8_t kSetInputMuxY = 25;
inline constexpr std::uint8_t kSetCouplingMuxX = 26;
inline constexpr std::uint8_t kSetCouplingMuxY = 27;
inline constexpr std::uint8_t kSetExtInputX = 28;
inline constexpr std::uint8_t kSetExtInputY = 29;
inline constexpr std::uint8_t kSetAdcSource = 30;
inline constexpr std::uint8_t kSetLowPassX = 31;
inline constexpr std::uint8_t kSetLowPassY = 32;
inline constexpr std::uint8_t kSetLowPassCloseX = 33;
inline constexpr std::uint8_t kSetLowPassCloseY = 34;
inline constexpr std::uint8_t kSetDigitalOut1 = 37;
inline constexpr std::uint8_t kSetDigitalOut2 = 38;
inline constexpr std::uint8_t kSetDigitalOut3 = 39;
inline constexpr std::uint8_t kSetLcdBacklight = 40;
inline constexpr std::uint8_t kSetAudio = 41;
inline constexpr std::uint8_t kDischargeX = 42;
inline constexpr std::uint8_t kDischargeY = 43;
inline constexpr std::uint8_t kPlayTone = 44;
inline constexpr std::uint8_t kSetAcDivider = 45;
inline constexpr std::uint8_t kSetIcsPower = 46;
inline constexpr std::uint8_t kSetPdacFilter = 47;
inline constexpr std::uint8_t kSetDigitalOutputs = 48;
inline constexpr std::uint8_t kSetMuxChannel = 49;
inline constexpr std::uint8_t kItestLoadsOff = 51;
inline constexpr std::uint8_t kSetIdleSampling = 52;
inline constexpr std::uint8_t kSetCurrentInterruptActive = 54;
inline constexpr std::uint8_t kSetPgaFastMode = 56;
inline constexpr std::uint8_t kSendItestCode = 57;
inline constexpr std::uint8_t kSetPodUsed = 58;
inline constexpr std::uint8_t kSetFastAc = 59;
inline constexpr std::uint8_t kSetCaHighGain = 60;
inline constexpr std::uint8_t kSet3MHz = 63;
inline constexpr std::uint8_t kSetCurrentRange = 64;
inline constexpr std::uint8_t kSetRfbLocal = 65;
inline constexpr std::uint8_t kSetCellRelay = 66;
inline constexpr std::uint8_t kSetPstatMode = 67;
inline constexpr std::uint8_t kSetStability = 68;
inline constexpr std::uint8_t kSetDummyCell = 69;
inline constexpr std::uint8_t kSetFourElectrodeMode = 70;
inline constexpr std::uint8_t kSetWeCeRelay = 71;
inline constexpr std::uint8_t kSelectInternalDummy = 72;
inline constexpr std::uint8_t kSetWe2On = 73;
inline constexpr std::uint8_t kSetWe2VsWe1 = 74;
inline constexpr std::uint8_t kSetWe2CurrentRange = 75;
inline constexpr std::uint8_t kResetAlarms = 76;
inline constexpr std::uint8_t kEnableAlarms = 77;
inline constexpr std::uint8_t kSetSdac2 = 78;
inline constexpr std::uint8_t kSetCaHiPowerRelay = 79;
inline constexpr std::uint8_t kSetCaDoublePRelay = 80;
inline constexpr std::uint8_t kSetCfFilter = 82;
inline constexpr std::uint8_t kSetBipotPower = 83;
inline constexpr std::uint8_t kSetCalStick = 84;
inline constexpr std::uint8_t kSetIstatInputs = 85;
inline constexpr std::uint8_t kSetOstrelElectrometer = 86;
inline constexpr std::uint8_t kSetPgaFineOffset = 87;
inline constexpr std::uint8_t kSetOstrelStabResistor = 88;
inline constexpr std::uint8_t kSetIcs60StabResistor = 89;
inline constexpr std::uint8_t kSetPdacHires = 90;
inline constexpr std::uint8_t kSetId = 101;
inline constexpr std::uint8_t kSetFastPifMode = 117;
inline constexpr std::uint8_t kSetCpuClock = 118;
inline constexpr std::uint8_t kSetBusyLine = 120;
inline constexpr std::uint8_t kSpiTransferByte = 130;
inline constexpr std::uint8_t kSpiTransferWord = 131;
inline constexpr std::uint8_t kSetClockScale = 132;
inline constexpr std::uint8_t kSetTimerValue = 133;
inline constexpr std::uint8_t kSetTimerMode = 134;
inline constexpr std::uint8_t kSetTimerGate = 135;
inline constexpr std::uint8_t kSetTimerInternalClock = 136;
inline constexpr std::uint8_t kSetTimerOutputExternal = 137;
inline constexpr std::uint8_t kSetClockTime = 140;
inline constexpr std::uint8_t kSetClockDate = 141;
inline constexpr std::uint8_t kReboot = 143;
inline constexpr std::uint8_t kSetIdle = 144;
inline constexpr std::uint8_t kWriteConfigByte = 145;
inline constexpr std::uint8_t kSaveConfig = 147;
inline constexpr std::uint8_t kSetScreensaver = 148;
inline constexpr std::uint8_t kSetLcdOn = 170;
inline constexpr std::uint8_t kClearLcd = 172;
inline constexpr std::uint8_t kSetLcdCursor = 173;
inline constexpr std::uint8_t kSetLcdCursorVisible = 174;
inline constexpr std::uint8_t kSetLcdInverse = 175;
inline constexpr std::uint8_t kSetLcdTextSize = 176;
inline constexpr std::uint8_t kLcdWriteChar = 177;
inline constexpr std::uint8_t kScrollLcd = 178;
inline constexpr std::uint8_t kSetLcdWrap = 179;
inline constexpr std::uint8_t kLcdDrawChar = 180;
inline constexpr std::uint8_t kLcdDrawLine = 181;
inline constexpr std::uint8_t kLcdDrawBox = 182;
inline constexpr std::uint8_t kLcdDrawBlock = 183;
inline constexpr std::uint8_t kLcdDrawPixel = 184;
inline constexpr std::uint8_t kLcdFillArea = 185;
inline constexpr std::uint8_t kLcdTest = 186;
inline constexpr std::uint8_t kLcdAnimate = 187;
inline constexpr std::uint8_t kSendCom2Char = 190;
inline constexpr std::uint8_t kSetHiSpeedShunt = 192;
inline constexpr std::uint8_t kWriteMemoryByte = 200;
inline constexpr std::uint8_t kSetPortBit = 201;
inline constexpr std::uint8_t kKillPower = 203;
inline constexpr std::uint8_t kSetEGain10 = 204;
inline constexpr std::uint8_t kSetPeripheralPort = 205;
inline constexpr std::uint8_t kQuitFirmware = 255;

}  // namespace direct_command

// Codes of the queries ('Q' frames): answered in one 9-byte record up to 202, by a block from
// 210 on.
namespace direct_query {

inline constexpr std::uint8_t kReadIcs = 2;
inline constexpr std::uint8_t kReadChannelNumber = 3;
inline constexpr std::uint8_t kReadHardwareInfo = 4;
inline constexpr std::uint8_t kReadHiresBytes = 6;
inline constexpr std::uint8_t kReadAdc = 16;
inline constexpr std::uint8_t kReadDigitalIn1 = 17;
inline constexpr std::uint8_t kReadDigitalIn2 = 18;
inline constexpr std::uint8_t kSample = 19;
inline constexpr std::uint8_t kSendPeripheralCommand = 20;
inline constexpr std::uint8_t kSendPeripheralCommandData = 21;
inline constexpr std::uint8_t kSendCellBusCommand = 22;
inline constexpr std::uint8_t kSendCellBusCommandData = 23;
inline constexpr std::uint8_t kReadAdcAveraged = 24;
inline constexpr std::uint8_t kReadTrimDacs = 25;
inline constexpr std::uint8_t kReadInternalBooster = 26;
inline constexpr std::uint8_t kReadTrimValuesHigh = 27;
inline constexpr std::uint8_t kReadPgaOffsets = 28;
inline constexpr std::uint8_t kReadTrimValuesLow = 29;
inline constexpr std::uint8_t kReadTessel32Raw = 31;
inline constexpr std::uint8_t kReadBackplaneEepromByte = 32;
inline constexpr std::uint8_t kWriteBackplaneEepromByte = 33;
inline constexpr std::uint8_t kWriteBackplaneEepromFirstHalf = 41;
inline constexpr std::uint8_t kWriteBackplaneEepromSecondHalf = 42;
inline constexpr std::uint8_t kReadAlarmState = 64;
inline constexpr std::uint8_t kReadOccurredAlarms = 65;
inline constexpr std::uint8_t kReadShutoffCause = 66;
inline constexpr std::uint8_t kReadBoosterStatus = 111;
inline constexpr std::uint8_t kReadBoosterConfig = 112;
inline constexpr std::uint8_t kReadCpuClock = 116;
inline constexpr std::uint8_t kReadSerialNumber = 120;
inline constexpr std::uint8_t kReadClockTime = 121;
inline constexpr std::uint8_t kReadClockDate = 122;
inline constexpr std::uint8_t kReadDiskSpace = 123;
inline constexpr std::uint8_t kReadMemoryInfo = 124;
inline constexpr std::uint8_t kReadHeapInfo = 125;
inline constexpr std::uint8_t kReadConfigByte = 126;
inline constexpr std::uint8_t kReadMemoryByte = 200;
inline constexpr std::uint8_t kReadPortBit = 201;
inline constexpr std::uint8_t kReadSoftwareVersion = 202;
inline constexpr std::uint8_t kReadDirectory = 210;
inline constexpr std::uint8_t kReadSettings = 211;
inline constexpr std::uint8_t kReadCalibration = 212;
inline constexpr std::uint8_t kReadFactoryOptions = 214;
inline constexpr std::uint8_t kReadPublicOptions = 215;
inline constexpr std::uint8_t kReadSignalTrace = 216;
inline constexpr std::uint8_t kReadTessel32Currents = 217;
inline constexpr std::uint8_t kReadCurrentInterrupt = 218;
inline constexpr std::uint8_t kReadBackplaneEeprom = 219;

}  // namespace direct_query

// The test module's address on the cell bus (TQVBdirectcontrol::SendCellBusCommand): board 0's,
// which the service procedures use; board n's modules answer at 32 * n above board 0's.
namespace cell_bus {

inline constexpr std::uint8_t kItestAddress = 2;

}  // namespace cell_bus

// Sequences of the test board's load selection (TQVBdirectcontrol::SendItestCode) that every
// procedure uses: all loads released, or the present load kept.
namespace itest_sequence {

inline constexpr int kReleaseLoads = 255;
inline constexpr int kKeepLoad = -1;

}  // namespace itest_sequence
