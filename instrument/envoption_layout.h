#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"

// Byte positions in the instrument record image. The image is the 1680 stored bytes (the file
// "torvane.kos" and the blocks uploaded to the instrument) followed by the 20-byte identity
// sent to the instrument and the 20-byte identity received from it; the link reads and
// writes the identities at these offsets. All fields are little-endian and unaligned.
namespace envoption_layout {

inline constexpr std::size_t kStoredBytes = 1680;
inline constexpr std::size_t kIdentityBytes = 20;
inline constexpr std::size_t kIdentitySentOffset = 1680;
inline constexpr std::size_t kIdentityReceivedOffset = 1700;
inline constexpr std::size_t kImageBytes = 1720;

inline constexpr std::size_t kFactoryBlockOffset = 22;
inline constexpr std::size_t kFactoryBlockBytes = 96;
inline constexpr std::size_t kPublicBlockOffset = 118;
inline constexpr std::size_t kPublicBlockBytes = 80;
inline constexpr std::size_t kCalibrationBlockOffset = 198;
inline constexpr std::size_t kCalibrationBlockBytes = 1480;

static_assert(kFactoryBlockOffset + kFactoryBlockBytes == kPublicBlockOffset);
static_assert(kPublicBlockOffset + kPublicBlockBytes == kCalibrationBlockOffset);
static_assert(kCalibrationBlockOffset + kCalibrationBlockBytes + 2 == kStoredBytes);
static_assert(kStoredBytes + 2 * kIdentityBytes == kImageBytes);

// A field of Width bytes at a byte offset of the image. Constructing one that does not lie
// inside the image fails to compile in a constant expression and throws platform::RangeError
// at run time, so a typo in a layout constant cannot reach the bytes.
template <std::size_t Width>
class Field {
public:
    constexpr explicit Field(std::size_t offset) : offset_(offset) {
        if (offset > kImageBytes || Width > kImageBytes - offset) throw platform::RangeError();
    }
    constexpr std::size_t Offset() const { return offset_; }
    static constexpr std::size_t kWidth = Width;

private:
    std::size_t offset_;
};

using ByteField = Field<1>;
using WordField = Field<2>;    // u16
using DWordField = Field<4>;   // u32
using Real48Field = Field<6>;  // Real48, read and written as long double
using SerialField = Field<8>;  // 8 characters, no terminator

// Count fields of Width bytes, one after the other. operator[] is 0-based and throws
// platform::RangeError for an index of Count or more.
template <std::size_t Width, std::size_t Count>
class FieldArray {
public:
    constexpr explicit FieldArray(std::size_t offset) : offset_(offset) {
        if (offset > kImageBytes || Width * Count > kImageBytes - offset)
            throw platform::RangeError();
    }
    constexpr Field<Width> operator[](std::size_t index) const {
        if (index >= Count) throw platform::RangeError();
        return Field<Width>(offset_ + index * Width);
    }
    constexpr std::size_t Offset() const { return offset_; }
    static constexpr std::size_t kCount = Count;

private:
    std::size_t offset_;
};

// --- Header of the stored part ---
inline constexpr WordField kVersion{2};
// The record version this program writes into kVersion.
inline constexpr std::uint16_t kVersionWritten = 2;
inline constexpr DWordField kChecksum{4};  // CRC-16 of the three blocks, high word zero
inline constexpr SerialField kStoredSerial{8};

// --- Block 1, factory options ---
inline constexpr WordField kFactoryBlockLength{22};
inline constexpr WordField kFilterChoice{28};  // low byte LPF choice, high byte coupling
inline constexpr WordField kDdsNp{30};
inline constexpr WordField kLfNp{32};
inline constexpr WordField kSynthNp{34};
inline constexpr Real48Field kDdsLimit{36};   // Hz
inline constexpr Real48Field kAcMaxRate{42};  // per second
inline constexpr Real48Field kGainTargetX{48};
inline constexpr Real48Field kGainTargetY{54};
inline constexpr Real48Field kGainFreqLimit{60};     // Hz
inline constexpr Real48Field kHpf5AutoSwitch{66};    // Hz
inline constexpr Real48Field kHpf100AutoSwitch{72};  // Hz
inline constexpr Real48Field kLpf100kAutoSwitch{78};
inline constexpr Real48Field kLpf10kAutoSwitch{84};
inline constexpr Real48Field kLpf1kAutoSwitch{90};
inline constexpr Real48Field kLpf10AutoSwitch{96};
inline constexpr WordField kHardwareConfig{102};  // 0 BiStat, 1 Linear Scan, 2 Coulometer,
                                                  // 3 Edoubler, 4 BrisanePlus
inline constexpr WordField kFactoryWord104{104};
inline constexpr WordField kFactoryWord106{106};
inline constexpr DWordField kDcMaxRate{108};  // samples per second
inline constexpr WordField kIrqMax{112};
inline constexpr WordField kPlotOnline{114};
inline constexpr WordField kDefaultRateDivisor{116};  // default rate = 100000 / divisor

// --- Block 2, public options ---
inline constexpr WordField kPublicBlockLength{118};
inline constexpr WordField kPublicWord124{124};
inline constexpr WordField kMaxRepeats{126};
inline constexpr WordField kMaxGainChanges{128};
inline constexpr Real48Field kMaxValidAmplitude{130};     // V
inline constexpr Real48Field kStabilisationMinTime{136};  // s
inline constexpr Real48Field kStabilisationMinCycles{142};
inline constexpr Real48Field kDcAcqTime{148};  // s
inline constexpr Real48Field kPublicReal154{154};
inline constexpr Real48Field kPublicReal160{160};
inline constexpr Real48Field kAcquisitionMinTime{166};  // s
inline constexpr Real48Field kAcquisitionMinCycles{172};
inline constexpr WordField kOptionWord{178};
inline constexpr WordField kUserOptionWord{180};  // bit 0 auto charge calculation, bit 1 MEA
inline constexpr WordField kMaxCeCurrentCode{182};
inline constexpr WordField kUnderloadCode{184};  // percent x 67
inline constexpr WordField kMaxPotentialCode{186};
inline constexpr WordField kCeOverloadCode{188};
inline constexpr WordField kWeOverloadCode{190};
inline constexpr WordField kExt1ThresholdCode{192};
inline constexpr WordField kTessel32Setting{194};  // bits 0..2
inline constexpr WordField kAutoDisconnect{196};

// --- Block 3, calibration ---

// One input channel set of the analog front end (X = current input, Y = potential input).
struct InputChannelLayout {
    WordField biasDac;
    Real48Field adcOffset;   // ADC zero in counts
    Real48Field adcGain;     // volts per count
    FieldArray<6, 16> gain;  // stage corrections; entry k is amplifier gain 2^k
    Real48Field shortedGain;
    Real48Field hpf100;
    Real48Field hpf5;
    Real48Field lpf1M;
    Real48Field lpf100k;
    Real48Field lpf10k;
    Real48Field lpf1k;
    Real48Field lpf10;
    Real48Field ldacLpf;
};
inline constexpr std::size_t kInputChannelBytes = 164;

constexpr InputChannelLayout InputChannelAt(std::size_t base) {
    return InputChannelLayout{WordField(base),         Real48Field(base + 2),
                              Real48Field(base + 8),   FieldArray<6, 16>(base + 14),
                              Real48Field(base + 110), Real48Field(base + 116),
                              Real48Field(base + 122), Real48Field(base + 128),
                              Real48Field(base + 134), Real48Field(base + 140),
                              Real48Field(base + 146), Real48Field(base + 152),
                              Real48Field(base + 158)};
}

inline constexpr WordField kCalibrationBlockLength{198};
inline constexpr InputChannelLayout kInputChannelX = InputChannelAt(208);
inline constexpr InputChannelLayout kInputChannelY = InputChannelAt(372);
inline constexpr WordField kPdacOffsetCode{536};
inline constexpr Real48Field kPdacGain{538};
inline constexpr Real48Field kElOffset{544};
inline constexpr Real48Field kElGain{550};
inline constexpr Real48Field kCaOffset{556};
inline constexpr Real48Field kCaGain{562};
// Absolute current range index 0 = 10 A ... 13 = 1 pA.
inline constexpr FieldArray<6, 14> kCurrentRangeOffset{568};
inline constexpr FieldArray<6, 14> kCurrentRangeGain{652};
// Second working electrode range index 0 = 10 mA ... 10 = 1 pA.
inline constexpr FieldArray<6, 11> kBiStatRangeOffset{856};
inline constexpr FieldArray<6, 11> kBiStatRangeGain{922};
inline constexpr Real48Field kCfb{988};
inline constexpr Real48Field kCp{994};
inline constexpr Real48Field kLs10{1000};
inline constexpr Real48Field kLs1{1006};
inline constexpr Real48Field kRfb{1012};
inline constexpr WordField kLcdDac{1018};
inline constexpr Real48Field kC10{1020};
inline constexpr Real48Field kCel{1026};
inline constexpr Real48Field kBistatDGain{1032};
inline constexpr Real48Field kAcDacG{1038};
inline constexpr Real48Field kBstrOffset{1044};  // added to the range offsets with a booster
inline constexpr WordField kAcDac0{1050};
inline constexpr WordField kAcDacAc{1052};
inline constexpr FieldArray<2, 4> kAdcTrim{1058};  // "ADC1A", "ADC1B", "ADC2A", "ADC2B"
inline constexpr WordField kBistatDac{1066};
inline constexpr FieldArray<2, 8> kTrimDac{1068};  // "trimdac1" .. "trimdac8"
inline constexpr WordField kFastScanDacGain{1084};
inline constexpr WordField kFastScanDacOffset{1086};
inline constexpr FieldArray<2, 30> kCalibrationWords1088{1088};
inline constexpr Real48Field kFastScanCurrentOffset{1148};
inline constexpr Real48Field kFastScanCurrentGain{1154};
inline constexpr Real48Field kFastScanPotentialOffset{1160};
inline constexpr Real48Field kFastScanPotentialGain{1166};
inline constexpr FieldArray<6, 2> kCalibrationReals1172{1172};
inline constexpr WordField kAcCalStageMask{1184};
inline constexpr std::size_t kAcCalStages = 5;  // "11", "88", "81", "18", "Fast"
inline constexpr std::size_t kAcCalParts = 2;   // "res", "Im"
inline constexpr std::size_t kAcCalStageCoefficients = 5;
inline constexpr FieldArray<6, 50> kAcCalStage{1186};
inline constexpr std::size_t kAcCalRanges = 8;  // 10 A .. 1 uA
inline constexpr FieldArray<6, 32> kAcCalRange{1486};

// "AC cal" coefficient of a stage (0..4), part (0..1) and coefficient (0..4), all 0-based.
constexpr Real48Field AcCalStageField(std::size_t stage, std::size_t part,
                                      std::size_t coefficient) {
    if (part >= kAcCalParts || coefficient >= kAcCalStageCoefficients) throw platform::RangeError();
    return kAcCalStage[(stage * kAcCalParts + part) * kAcCalStageCoefficients + coefficient];
}
// "AC cal" coefficient of a current range (0..7) and the two inner indices (0..1 each).
constexpr Real48Field AcCalRangeField(std::size_t range, std::size_t i, std::size_t j) {
    if (i >= 2 || j >= 2) throw platform::RangeError();
    return kAcCalRange[(range * 2 + i) * 2 + j];
}

// --- Identity sent to the instrument ---
inline constexpr SerialField kIdentitySerial{1680};
inline constexpr DWordField kChecksumCopy{1688};
inline constexpr WordField kUsbSerialKind{1692};  // bit 0: 3rd char "B"/"b", bit 2: "b"
inline constexpr WordField kReleaseNumber{1694};  // release x 1000
inline constexpr ByteField kIdentityByte16{1696};

// --- Identity received from the instrument ---
inline constexpr SerialField kInstrumentSerial{1700};
inline constexpr DWordField kInstrumentChecksum{1708};
inline constexpr WordField kInstrumentOptionWord{1718};

static_assert(kInputChannelY.biasDac.Offset() - kInputChannelX.biasDac.Offset() ==
              kInputChannelBytes);
static_assert(kInputChannelX.ldacLpf.Offset() + 6 == kInputChannelY.biasDac.Offset());
static_assert(kInputChannelY.ldacLpf.Offset() + 6 == kPdacOffsetCode.Offset());
static_assert(kAcCalStage.Offset() + 6 * 50 == kAcCalRange.Offset());
static_assert(kAcCalRange.Offset() + 6 * 32 == kStoredBytes - 2);

}  // namespace envoption_layout
