/*
 * Moves the instrument options between a record's packed words and plain values, and passes the
 * outcome on to the instrument. Three tables tie a view field to its place in the record, so
 * reading and writing walk the same rows; fields with a rule of their own are handled beside the
 * loops. Writing compares the edited view with the filled one by exact equality, so the edited
 * view has to start as a copy of the fill, and the same conf has to serve both directions.
 */
#include "app/options_mapper.h"

#include <array>

#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/rounding.h"

namespace {

namespace layout = envoption_layout;

struct BitControl {
    bool OptionsView::*value;
    layout::WordField word;
    std::uint16_t mask;  // several bits: shown set when any is, written all alike
};

// The array size has to match the number of rows: a spare element would hold a null member
// pointer, which the loops would dereference. Mask 0x000B covers bits 0, 1 and 3 and skips bit 2,
// which belongs to the next row. A stored 0x0008 reads as set and stays 0x0008 while unedited;
// switching it off clears all three bits.
constexpr std::array<BitControl, 18> kBits = {{
    {&OptionsView::hz60, layout::kOptionWord, 1u << 0},
    {&OptionsView::audioOff, layout::kOptionWord, 1u << 1},
    {&OptionsView::edoubler, layout::kOptionWord, 1u << 3},
    {&OptionsView::brisanePlus, layout::kOptionWord, 1u << 4},
    {&OptionsView::acInput, layout::kOptionWord, 1u << 5},
    {&OptionsView::extendedRange, layout::kOptionWord, 1u << 6},
    {&OptionsView::booster, layout::kOptionWord, 1u << 7},
    {&OptionsView::tessel32, layout::kOptionWord, 1u << 9},
    {&OptionsView::type2, layout::kOptionWord, 1u << 10},
    {&OptionsView::brisane8V, layout::kOptionWord, 1u << 11},
    {&OptionsView::e50, layout::kOptionWord, 1u << 12},
    {&OptionsView::fastScan, layout::kOptionWord, 1u << 13},
    {&OptionsView::disconnectAtCompliance, layout::kAutoDisconnect, 0x000B},
    {&OptionsView::disconnectAtCurrentOverload, layout::kAutoDisconnect, 1u << 2},
    {&OptionsView::disconnectAtExt1, layout::kAutoDisconnect, 1u << 4},
    {&OptionsView::disconnectAtEovl, layout::kAutoDisconnect, 1u << 5},
    {&OptionsView::disconnectAtTemperature, layout::kAutoDisconnect, 1u << 6},
    {&OptionsView::boosterType2, layout::kOptionWord, 1u << 14},
}};

struct RealControl {
    long double OptionsView::*value;
    layout::Real48Field field;
};

constexpr std::array<RealControl, 6> kReals = {{
    {&OptionsView::maxValidAmplitude, layout::kMaxValidAmplitude},
    {&OptionsView::stabilisationTime, layout::kStabilisationMinTime},
    {&OptionsView::stabilisationCycles, layout::kStabilisationMinCycles},
    {&OptionsView::dcAcqTime, layout::kDcAcqTime},
    {&OptionsView::acquisitionTime, layout::kAcquisitionMinTime},
    {&OptionsView::acquisitionCycles, layout::kAcquisitionMinCycles},
}};

// The codes of the limits: word, to code, from code.
struct CodeControl {
    long double OptionsView::*value;
    layout::WordField word;
    std::uint16_t (Tdevice_conf::*toCode)(long double) const;
    long double (Tdevice_conf::*fromCode)(std::uint16_t) const;
};

constexpr std::array<CodeControl, 5> kCodes = {{
    {&OptionsView::maxCeCurrent, layout::kMaxCeCurrentCode, &Tdevice_conf::MaxCEcurrentToCode,
     &Tdevice_conf::CodeToMaxCEcurrent},
    {&OptionsView::maxPotential, layout::kMaxPotentialCode, &Tdevice_conf::MaxPotentialToCode,
     &Tdevice_conf::CodeToPotentialLimit},
    {&OptionsView::ext1Limit, layout::kExt1ThresholdCode, &Tdevice_conf::Ext1LimitToCode,
     &Tdevice_conf::CodeToExt1Limit},
    {&OptionsView::ceOverload, layout::kCeOverloadCode, &Tdevice_conf::CEOverloadToCode,
     &Tdevice_conf::CodeToCEOverload},
    {&OptionsView::weOverload, layout::kWeOverloadCode, &Tdevice_conf::WEOverloadToCode,
     &Tdevice_conf::CodeToWEOverload},
}};

constexpr std::uint16_t kBoosterRangeBit = 1u << 8;
constexpr std::uint16_t kBoosterType2Bit = 1u << 14;
constexpr std::uint16_t kTessel32UnitBits = 0x0007;
// Underload words are percent x 67.
constexpr long double kUnderloadPerPercent = 67;

// Reads, changes and writes back the whole word, so its other bits survive: clearing mask 0x0008
// in 0x0089 gives 0x0081. The cast drops the upper bits that ~mask gains when the mask is promoted
// to int.
void SetBits(TEnvoptionfile& record, layout::WordField word, std::uint16_t mask, bool on) {
    const std::uint16_t old = record.Get(word);
    record.Set(word, static_cast<std::uint16_t>(on ? old | mask : old & ~mask));
}

}  // namespace

OptionsView ReadOptionsView(const TEnvoptionfile& record, const Tdevice_conf& conf,
                            const ProgramWideOptions& program) {
    OptionsView view;
    for (const BitControl& bit : kBits) view.*bit.value = (record.Get(bit.word) & bit.mask) != 0;
    view.boosterRange = (record.Get(layout::kOptionWord) & kBoosterRangeBit) != 0 ? 1 : 0;
    view.tessel32Units = record.Get(layout::kTessel32Setting) & kTessel32UnitBits;
    view.autoChargeCalc = record.GetAutoChargeCalc();
    view.mea = record.GetMEA();
    view.program = program;
    view.underloadPercent = record.Get(layout::kUnderloadCode) / kUnderloadPerPercent;
    for (const CodeControl& code : kCodes)
        view.*code.value = (conf.*code.fromCode)(record.Get(code.word));
    view.maxRepeats = record.Get(layout::kMaxRepeats);
    view.maxGainChanges = record.Get(layout::kMaxGainChanges);
    for (const RealControl& real : kReals) view.*real.value = record.Get(real.field);
    return view;
}

// The fill is not updated here, so a further write needs a fresh one: a value changed from A to B,
// written, then changed back to A would equal the old fill and leave B in the record. Nothing is
// rolled back when a later conversion throws, changes to program included.
void WriteOptionsView(const OptionsView& edited, const OptionsView& filled, TEnvoptionfile& record,
                      const Tdevice_conf& conf, ProgramWideOptions& program) {
    for (const BitControl& bit : kBits) {
        // This bit depends on booster too, so the plain rule for a row would miss a change of
        // booster alone.
        if (bit.value == &OptionsView::boosterType2) continue;
        if (edited.*bit.value != filled.*bit.value)
            SetBits(record, bit.word, bit.mask, edited.*bit.value);
    }
    // The booster's type II is a property of a booster: without one it is stored cleared.
    if (edited.boosterType2 != filled.boosterType2 || edited.booster != filled.booster)
        SetBits(record, layout::kOptionWord, kBoosterType2Bit,
                edited.boosterType2 && edited.booster);
    if (edited.boosterRange != filled.boosterRange)
        SetBits(record, layout::kOptionWord, kBoosterRangeBit, edited.boosterRange == 1);
    if (edited.tessel32Units != filled.tessel32Units) {
        // Only the low three bits are replaced: item 5 written into 0x0013 gives 0x0015.
        const std::uint16_t old = record.Get(layout::kTessel32Setting);
        record.Set(layout::kTessel32Setting,
                   static_cast<std::uint16_t>((old & ~kTessel32UnitBits) |
                                              (edited.tessel32Units & kTessel32UnitBits)));
    }
    if (edited.autoChargeCalc != filled.autoChargeCalc)
        record.SetAutoChargeCalc(edited.autoChargeCalc);
    if (edited.mea != filled.mea) record.SetMEA(edited.mea);
    if (edited.program.inches != filled.program.inches) program.inches = edited.program.inches;
    if (edited.program.acFactor != filled.program.acFactor)
        program.acFactor = edited.program.acFactor;
    // The fill is the word divided by 67, so 10 percent is stored as 670. A word of 100 shows as
    // about 1.49 and stays 100 unless the value is edited.
    if (edited.underloadPercent != filled.underloadPercent)
        record.Set(layout::kUnderloadCode,
                   platform::RoundToU16(edited.underloadPercent * kUnderloadPerPercent));
    for (const CodeControl& code : kCodes)
        if (edited.*code.value != filled.*code.value)
            record.Set(code.word, (conf.*code.toCode)(edited.*code.value));
    if (edited.maxRepeats != filled.maxRepeats)
        record.Set(layout::kMaxRepeats, platform::CheckedNarrow<std::uint16_t>(edited.maxRepeats));
    if (edited.maxGainChanges != filled.maxGainChanges)
        record.Set(layout::kMaxGainChanges,
                   platform::CheckedNarrow<std::uint16_t>(edited.maxGainChanges));
    for (const RealControl& real : kReals)
        if (edited.*real.value != filled.*real.value) record.Set(real.field, edited.*real.value);
}

void CloseOptions(const OptionsView& edited, const OptionsView& filled, TEnvoptionfile& record,
                  const Tdevice_conf& conf, ProgramWideOptions& program,
                  IOptionsInstrument& instrument) {
    // The record has to hold the new values before the instrument call, which is handed none of
    // them. If the write throws, the instrument is not called at all.
    WriteOptionsView(edited, filled, record, conf, program);
    instrument.SynchronizePublicOptions();
    // Tests the state, not a change: the defaults are sent again on each close while booster is
    // on.
    if (edited.booster) instrument.SetBoosterDefault();
}

OptionsView SetDefaultOptions(TEnvoptionfile& record, const Tdevice_conf& conf,
                              const ProgramWideOptions& program, IOptionsInstrument& instrument) {
    record.SetPublicOptionDefaults();
    record.SetFactoryOptionDefaults();
    // Read after both resets so that the view shows the defaults and can serve as the fill that
    // later edits are compared with. The program settings pass through unchanged.
    OptionsView view = ReadOptionsView(record, conf, program);
    instrument.WriteFactoryOptions();
    return view;
}
