// The defaults of a fresh record: the stored blocks (factory options, public options,
// calibration) and the identity exchanged with the instrument.

#include <algorithm>
#include <cstdint>

#include "instrument/envoptionfile.h"

using namespace envoption_layout;

namespace {

// This one text goes into the stored serial and into both halves of the identity, so the three
// agree once SetDefaults and SetIdentityDefaults have both run.
constexpr char kDefaultSerial[] = "KXA04000";
constexpr std::uint16_t kDefaultReleaseNumber = 2236;
constexpr std::uint16_t kDefaultInstrumentOptionWord = 86;

}  // namespace

// The flags are replaced before SetDefaults runs, because the calibration and public defaults read
// them to choose between instrument variants. The identity bytes are not written here; they need
// their own call to SetIdentityDefaults.
void TEnvoptionfile::Init() {
    changes_.Raise();
    flags_ = DerivedFlags{};
    flags_.HasBiStat = true;
    flags_.HasLinScan = true;
    flags_.HasCoul = true;
    flags_.HasHiSens = true;
    flags_.HasFRA = true;
    synchronized_ = false;
    noExtendedRange_ = false;
    Set(kVersion, kVersionWritten);
    SetDefaults();
}

// Works from flags_ as they stand at the call. If a flag such as IsBrisane changes later, the
// values chosen from it stay as they were until the defaults are set again.
void TEnvoptionfile::SetDefaults() {
    Set(kVersion, kVersionWritten);
    SetText(kStoredSerial, kDefaultSerial);
    SetCalibrationDefaults();
    SetFactoryOptionDefaults();
    SetPublicOptionDefaults();
}

// Gives a channel its nominal values whatever the instrument. The ADC gain is written positive, so
// a variant that needs another sign or offset has to change it after this call.
void TEnvoptionfile::SetInputChannelDefaults(const InputChannelLayout& set) {
    Set(set.biasDac, 32768);
    Set(set.adcOffset, 26843.55L);
    Set(set.adcGain, 0.0001526L);
    for (std::size_t k = 0; k < set.gain.kCount; ++k) Set(set.gain[k], 1.0L);
    Set(set.shortedGain, 0.04L);
    Set(set.hpf100, 100.0L);
    Set(set.hpf5, 5.0L);
    Set(set.lpf1M, 1000000.0L);
    Set(set.lpf100k, 100000.0L);
    Set(set.lpf10k, 10000.0L);
    Set(set.lpf1k, 1000.0L);
    Set(set.lpf10, 10.0L);
    Set(set.ldacLpf, 6000000.0L);
}

void TEnvoptionfile::SetCalibrationDefaults() {
    // Fields the defaults do not own ("Rfb", the ADC and trimmer words, the unused gaps) keep
    // their values: they are measured per instrument and must survive a reset.
    Set(kCalibrationBlockLength, kCalibrationBlockBytes);
    // Clears bytes 2 to 5 of the calibration block directly in the image, just past the start of
    // the block where the fill leaves bytes 0 and 1 alone.
    std::fill_n(image_.begin() + kCalibrationBlockOffset + 2, 4, std::uint8_t{0});

    // The negation reads back the gain that the call has just written, not the one held before the
    // reset. Repeated resets therefore give -0.0001526 each time instead of flipping the sign back
    // and forth.
    for (const InputChannelLayout* set : {&kInputChannelX, &kInputChannelY}) {
        SetInputChannelDefaults(*set);
        if (flags_.IsMirlo) {
            Set(set->adcGain, -Get(set->adcGain));
            Set(set->adcOffset, 32768.0L);
        }
    }

    // Both variants take a gain of 1 for El and Ca; other instruments get 0.4 and 8/3. The
    // quotient is written with long double operands, since integer division would yield 2 instead
    // of 2.666...
    const bool unityGains = flags_.IsBrisane || flags_.IsMirlo;
    Set(kPdacOffsetCode, 32768);
    Set(kPdacGain, 0.000125L);
    Set(kElOffset, 0.0L);
    Set(kElGain, unityGains ? 1.0L : 0.4L);
    Set(kCaOffset, 0.0L);
    Set(kCaGain, unityGains ? 1.0L : 8.0L / 3.0L);
    // The offset table's count bounds the writes to both tables, so the gain table must have at
    // least as many entries. The next loop relies on the same pairing.
    for (std::size_t r = 0; r < kCurrentRangeOffset.kCount; ++r) {
        Set(kCurrentRangeOffset[r], 0.0L);
        Set(kCurrentRangeGain[r], 1.0L);
    }
    for (std::size_t r = 0; r < kBiStatRangeOffset.kCount; ++r) {
        Set(kBiStatRangeOffset[r], 0.0L);
        Set(kBiStatRangeGain[r], 1.0L);
    }
    Set(kCfb, 3.3e-11L);
    Set(kCp, 1e-12L);
    Set(kLs10, 1e-9L);
    Set(kLs1, 1e-9L);
    Set(kLcdDac, 60000);
    Set(kC10, 1.5e-12L);
    Set(kCel, 1.5e-12L);
    Set(kBistatDGain, 6.25e-05L);
    Set(kAcDacG, 1.0L);
    Set(kBstrOffset, 0.0L);
    Set(kAcDac0, 32768);
    // The first match decides, so the order matters: a record with both IsMirlo and
    // HasPowerEdition set gets 24768, not 57380.
    if (flags_.IsMirlo)
        Set(kAcDacAc, 24768);
    else if (flags_.IsGemmelS || flags_.IsDunmere || flags_.InstrumentBit9 ||
             flags_.HasPowerEdition)
        Set(kAcDacAc, 57380);
    else
        Set(kAcDacAc, 41810);
    Set(kBistatDac, 32768);
    Set(kFastScanDacGain, 32768);
    Set(kFastScanDacOffset, 32768);
    for (std::size_t i = 0; i < kCalibrationWords1088.kCount; ++i) Set(kCalibrationWords1088[i], 0);
    Set(kFastScanCurrentOffset, 32768.0L);
    Set(kFastScanCurrentGain, 1.3L);
    Set(kFastScanPotentialOffset, 32768.0L);
    Set(kFastScanPotentialGain, 1.3L);
    for (std::size_t i = 0; i < kCalibrationReals1172.kCount; ++i)
        Set(kCalibrationReals1172[i], 0.0L);
    Set(kAcCalStageMask, 0);
    for (std::size_t i = 0; i < kAcCalStage.kCount; ++i) Set(kAcCalStage[i], 0.0L);
    for (std::size_t i = 0; i < kAcCalRange.kCount; ++i) Set(kAcCalRange[i], 0.0L);
}

void TEnvoptionfile::SetFactoryOptionDefaults() {
    Set(kFactoryBlockLength, kFactoryBlockBytes);
    Set(DWordField(24), 0);
    Set(kFilterChoice, 0);
    Set(kDdsNp, 32);
    Set(kLfNp, 1024);
    Set(kSynthNp, 1024);
    Set(kDdsLimit, 32.0L);
    Set(kAcMaxRate, 100000.0L);
    Set(kGainTargetX, 0.3L);
    Set(kGainTargetY, 0.3L);
    Set(kGainFreqLimit, 50000.0L);
    Set(kHpf5AutoSwitch, 100.0L);
    Set(kHpf100AutoSwitch, 5000.0L);
    Set(kLpf100kAutoSwitch, 10000.0L);
    Set(kLpf10kAutoSwitch, 1000.0L);
    Set(kLpf1kAutoSwitch, 100.0L);
    Set(kLpf10AutoSwitch, 0.5L);
    Set(kHardwareConfig, 0);
    Set(kFactoryWord104, 1);
    Set(kFactoryWord106, 0);
    Set(kDcMaxRate, 100000);
    Set(kIrqMax, 1000);
    Set(kPlotOnline, 1000);
    Set(kDefaultRateDivisor, 2);
}

void TEnvoptionfile::SetPublicOptionDefaults() {
    Set(kPublicBlockLength, kPublicBlockBytes);
    Set(DWordField(120), 0);
    Set(kPublicWord124, 0);
    Set(kMaxRepeats, 5);
    Set(kMaxGainChanges, 5);
    Set(kMaxValidAmplitude, 0.02L);
    Set(kStabilisationMinTime, 0.2L);
    Set(kStabilisationMinCycles, 0.1L);
    Set(kDcAcqTime, 0.04L);
    Set(kPublicReal154, 0.001L);
    Set(kPublicReal160, 0.1L);
    Set(kAcquisitionMinTime, 0.4L);
    Set(kAcquisitionMinCycles, 1.0L);
    Set(kOptionWord, 0);
    Set(kUserOptionWord, 60000);
    Set(kMaxCeCurrentCode, 65535);
    Set(kUnderloadCode, 335);
    Set(kMaxPotentialCode, 65535);
    // The one public default that depends on the instrument: 28200 is three quarters of the usual
    // 37600.
    Set(kCeOverloadCode, flags_.IsBrisane ? 28200 : 37600);
    Set(kWeOverloadCode, 24576);
    Set(kExt1ThresholdCode, 32768);
    Set(kTessel32Setting, 0);
    Set(kAutoDisconnect, 0);
}

// Each half is zeroed before its fields are written; filling afterwards would wipe the serial and
// the words just set. Bytes without a default of their own stay zero.
void TEnvoptionfile::SetIdentityDefaults() {
    std::ranges::fill(IdentitySent(), std::uint8_t{0});
    SetText(kIdentitySerial, kDefaultSerial);
    Set(kChecksumCopy, 0);
    Set(kUsbSerialKind, 0);
    Set(kReleaseNumber, kDefaultReleaseNumber);
    Set(kIdentityByte16, 2);
    std::ranges::fill(IdentityReceived(), std::uint8_t{0});
    SetText(kInstrumentSerial, kDefaultSerial);
    Set(kInstrumentOptionWord, kDefaultInstrumentOptionWord);
}
