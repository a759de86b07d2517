/*
 * Runs four groups of production measurements on one instrument and puts the results into the
 * group's item set. Each Run function builds a Procedure for its group number and switches the
 * cell off. Groups 1 and 4 let the instrument calibrate itself, read the constants back and copy
 * them from the record. Groups 2 and 3 set DACs, multiplexers and digital lines and store
 * converted ADC readings, with abort checks between items and closing steps that run in either
 * case.
 */
#include "service/production_procedures.h"

#include <array>
#include <string>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/real48.h"
#include "service/procedure_steps.h"
#include "service/test_window_port.h"

namespace {

using cell_bus::kItestAddress;
using itest_sequence::kReleaseLoads;

// Instrument-internal calibration routines.
constexpr std::uint16_t kPgaOffsetRoutine = 1;
constexpr std::uint16_t kPdacOffsetRoutine = 2;
constexpr std::uint16_t kPgaGain1Routine = 11;
constexpr std::uint16_t kPgaGainsRoutine = 12;
constexpr std::uint16_t kBiStatDacRoutine = 18;
constexpr std::uint16_t kAcDacOffsetRoutine = 19;
constexpr std::uint16_t kAcDacGainRoutine = 22;
constexpr std::uint16_t kTrimDacRoutine = 53;

// These models get the five Trimdac items, skip the 1:500 divider step and end the signals test
// with another SDAC 1 value.
bool HasTrimDacs(const TestModel& model) {
    return model.OptionBit9 || model.GemmelS || model.OptionBit11;
}

// The offset counts bytes from the start of the calibration block and is not checked, so two bytes
// must remain from there.
std::uint16_t BlockWord(const TEnvoptionfile& record, std::size_t offset) {
    return platform::ReadU16Le(record.CalibrationBlock().data() + offset);
}

// A Real48 takes six bytes, which is why tables of such values are read in steps of 6.
long double BlockReal(const TEnvoptionfile& record, std::size_t offset) {
    return platform::DecodeReal48(record.CalibrationBlock().data() + offset);
}

// Sets the value only; the caller writes the value column once at the end.
void WriteItem(Tmethodparameters& groupSet, std::string_view name, long double value) {
    // A name the set does not hold is passed over without an error, so a misspelt name shows only
    // as an item left unchanged.
    if (Tmethodparameter* item = FindTestItem(groupSet, name))
        item->Working.Value = static_cast<double>(value);
}

class Procedure : public ProcedureSteps {
public:
    using ProcedureSteps::ProcedureSteps;

    // The two words of a settled ADC reading; zeros when the query failed.
    void ReadSettled() {
        x_ = 0;
        y_ = 0;
        // Both words are cleared again on failure, so nothing the failed query may have written is
        // taken for a reading.
        if (!direct_.ReadAdcSettled(x_, y_)) x_ = y_ = 0;
    }
    // Every call takes a new reading and overwrites both words, so the source, the multiplexers
    // and any settling wait must come before it.
    long double VX() {
        ReadSettled();
        return calc_.CorrectAnalogIn1(0, x_);
    }
    long double VY() {
        ReadSettled();
        return calc_.CorrectAnalogIn2(0, y_);
    }
    void Mux(std::uint8_t a, std::uint8_t b) { SetItestMux(run_.channel, a, b); }
    void Routine(std::uint16_t n) { control_.RunCalibration(n, 0); }

    std::uint16_t x_ = 0;
    std::uint16_t y_ = 0;
};

}  // namespace

// The two arguments set separate halves of the board's multiplexer: a sends codes 128 to 143, b
// sends 144 to 159. For example, (12, 6) sends 140 and then 150. A value of 16 or more sends
// nothing and leaves its half as it was; callers rely on this, as in (12, 16), to change one side
// only.
void SetItestMux(Ttorvane0& channel, std::uint8_t a, std::uint8_t b) {
    TQVBdirectcontrol& direct = channel.DirectControl();
    if (a < 16) (void)direct.SendCellBusCommand(static_cast<std::uint8_t>(128 + a), kItestAddress);
    if (b < 16) (void)direct.SendCellBusCommand(static_cast<std::uint8_t>(144 + b), kItestAddress);
}

// Codes 0 to 24 become 160 to 184 for off and 224 to 248 for on, so code 3 sends 163 or 227.
// Higher codes send nothing.
void ItestSwitch(Ttorvane0& channel, std::uint8_t code, bool on) {
    if (code >= 25) return;
    (void)channel.DirectControl().SendCellBusCommand(
        static_cast<std::uint8_t>(160 + code + (on ? 64 : 0)), kItestAddress);
}

// The number n is an index into the mask table, not a bit position: n = 2 tests mask 0x10. The
// alarm state is queried before the range check, so an n outside 0 to 7 still talks to the
// instrument and then gives 0.
double AlarmBit(Ttorvane0& channel, std::int32_t n) {
    static constexpr std::array<std::uint8_t, 8> kBits = {0x04, 0x20, 0x10, 0x08,
                                                          0x01, 0x02, 0x80, 0x40};
    const std::uint8_t state = channel.DirectControl().ReadAlarmState();
    if (n < 0 || n > 7) return 0.0;
    return (state & kBits[static_cast<std::size_t>(n)]) != 0 ? 1.0 : 0.0;
}

// Odd inputs map to 8 to 11 and even ones to 12 to 15, so input 3 gives 9 and input 4 gives 13.
// The 0 returned outside 1 to 8 is itself a code SetItestMux would send, so callers must keep n in
// range.
std::uint8_t AnalogInputMuxCode(std::int32_t n) {
    static constexpr std::array<std::uint8_t, 8> kCodes = {8, 12, 9, 13, 10, 14, 11, 15};
    if (n < 1 || n > 8) return 0;
    return kCodes[static_cast<std::size_t>(n - 1)];
}

// The routines run in a fixed order with their loads, and only then are the results read. There is
// no abort check in here, so once the record is kept the sequence runs to its end.
void RunPgaTest(ProductionRun& run) {
    Procedure p(run, 1);
    p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
    // The instrument's routines replace its constants, and the read-back the record's.
    p.KeepRecord();
    p.Routine(kPgaOffsetRoutine);
    p.Wait(400);
    p.Routine(kPgaGain1Routine);
    p.Wait(400);
    p.Code(3, 0);
    p.Wait(300);
    p.Code(kReleaseLoads, 0);
    p.Wait(100);
    p.Routine(kPdacOffsetRoutine);
    p.Wait(400);
    p.Wait(100);
    p.Routine(kAcDacOffsetRoutine);
    p.Wait(400);
    p.Routine(kAcDacGainRoutine);
    p.Wait(400);
    if (run.model.OptionBit9 || run.model.OptionBit11) {
        p.Code(5, 0);
        p.Routine(kTrimDacRoutine);
    }
    // Replaces the load selection for the BiStat routine, whether or not the trim branch ran; the
    // loads are released after it.
    p.Code(5, 5);
    p.Routine(kBiStatDacRoutine);
    p.Wait(400);
    p.Code(kReleaseLoads, 0);
    // Must follow the last routine, because the items below are taken from the record and not from
    // the instrument directly.
    p.direct_.Synchronize(synchronize_mode::kCalibrationRead);

    const TEnvoptionfile& record = run.channel.Record();
    struct Field {
        const char* name;
        std::size_t offset;
        bool real;
    };
    // The flag tells a Real48 from a 16-bit word; a wrong flag or offset would give a wrong
    // number, not an error. Each Y constant lies 164 bytes after its X partner, as 174 after 10
    // and 284 after 120.
    static constexpr Field kFields[] = {
        {"biasdac X", 10, false},     {"biasdac Y", 174, false},  {"ADCoffset X", 12, true},
        {"ADCoffset Y", 176, true},   {"ADCgain X", 18, true},    {"ADCgain Y", 182, true},
        {"shortgain X", 120, true},   {"shortgain Y", 284, true}, {"pDAC offset", 338, false},
        {"acDAC offset", 852, false}, {"acDAC gain", 840, true},  {"BiStat offset", 868, false},
    };
    for (const Field& field : kFields)
        WriteItem(p.set_, field.name,
                  field.real ? BlockReal(record, field.offset) : BlockWord(record, field.offset));
    if (HasTrimDacs(run.model)) {
        // The five words follow each other from offset 870, so k = 1 reads 870 and k = 5 reads
        // 878.
        for (std::size_t k = 1; k <= 5; ++k)
            WriteItem(p.set_, "Trimdac[" + platform::IntToStr(static_cast<std::int64_t>(k)) + "]",
                      BlockWord(record, 870 + 2 * (k - 1)));
    }
    run.window.RefreshValueColumn();
    p.direct_.Synchronize(synchronize_mode::kCalibrationRead);
    p.Wait(100);
}

// Settings carry over from one step to the next and each step changes only what differs, so moving
// a step alters what the later items measure.
void RunSignalsTest(ProductionRun& run) {
    Procedure p(run, 2);
    TQVBdirectcontrol& d = p.direct_;
    p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
    WithClosing(
        [&] {
            (void)d.SetPdac(52767);
            (void)d.SetInputMuxX(3);  // the pDAC
            p.Wait(100);
            const long double a = p.VX();
            p.Mux(12, 6);
            (void)d.SetInputMuxX(2);  // external
            p.Wait(100);
            // Read while the pDAC still holds the value a was taken at, so the two gains describe
            // one output seen over two routes. A b of -2.5 gives a Meas gain of 1.
            const long double b = p.VX();
            (void)d.SetPdac(32768);
            p.StoreValue("Meas gain", -b / 2.5L);
            p.Store("Apply gain", a / b);

            (void)d.SetSdac(1, 32768);
            (void)d.SetSdac(8, 0);
            (void)d.SetAcDivider(0);
            (void)d.SetMdac(65535);
            p.Mux(10, 6);
            p.Wait(100);
            // Kept as the baseline for "DAC fine", which is measured later at the same SDAC 1
            // value.
            const long double c = -p.VX();
            p.Store("AcDAC LO", c);
            (void)d.SetSdac(1, 48768);
            p.Wait(100);
            p.Store("AcDAC HI", -p.VX());
            (void)d.SetSdac(1, 32768);
            (void)d.SetSdac(8, 65535);
            p.Wait(100);
            // Only the effect of moving SDAC 8 from 0 to 65535 remains: with c = 0.01 and a
            // reading of -0.03, the item is 0.03 - 0.01 = 0.02.
            p.Store("DAC fine", -p.VX() - c);
            (void)d.SetSdac(8, 0);
            (void)d.SetSdac(1, 48768);
            (void)d.SetMdac(32768);
            // The SDACs are set as for "AcDAC HI" again, so the two items differ only in the mDAC
            // value, 32768 here against 65535 there.
            p.Wait(100);
            p.Store("mDAC", -p.VX());
            (void)d.SetMdac(65535);
            (void)d.SetAcDivider(1);  // 1:32
            p.Store("AC DIV 32", -p.VX());
            if (!HasTrimDacs(run.model)) {
                (void)d.SetAcDivider(2);  // 1:500
                p.Wait(100);
                p.Store("AC DIV 500", -p.VX());
            }
            (void)d.SetAcDivider(3);  // ground
            p.Wait(100);
            p.Store("AC DIV gnd", -p.VX());

            (void)d.SetAcDivider(0);
            (void)d.SetSdac(1, 32768);
            (void)d.SetAcMux(3);  // external AC
            p.Mux(12, 4);
            (void)d.SetInputMuxX(0);  // AC
            p.Wait(100);
            p.Store("AC in", p.VX());
        },
        // The DACs and switches back as the instrument measures, also after Abort.
        [&] {
            (void)d.SetSdac(1, HasTrimDacs(run.model) ? 57380 : 41819);
            // Overrides the value sent just before, so it has to come second.
            if (run.model.Mirlo) (void)d.SetSdac(1, 32768);
            (void)d.SetInputMuxX(1);
            (void)d.SetAcMux(2);  // DDS
            (void)d.SetAcDivider(3);
            (void)d.SetMdac(0);
            run.window.RefreshValueColumn();
        });
}

// Tests the outputs first, then the digital inputs, then the analog inputs. GemmelS takes a
// shorter path without the busy line, analog output 2, digital input 2 and analog inputs 3 to 8.
void RunPeripheralsTest(ProductionRun& run) {
    Procedure p(run, 3);
    TQVBdirectcontrol& d = p.direct_;
    const bool gemmelS = run.model.GemmelS;
    // The ITEST board reads the outputs through a divider of 2.5 with inverted sign.
    const auto output = [&p] { return -2.5L * p.VY(); };
    WithClosing(
        [&] {
            p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
            (void)d.SetInputMuxX(2);
            (void)d.SetInputMuxY(2);
            p.Mux(0, 7);
            // A Y reading of -2.0 V is stored as 5.0 V.
            p.Store("+5V", output());

            struct DigitalOut {
                std::uint8_t a, b;
                bool (TQVBdirectcontrol::*set)(bool);
                const char* lo;
                const char* hi;
            };
            // The 16 in the first and third rows keeps the second multiplexer half at 7, set by
            // the step before, so the order of the rows matters.
            const DigitalOut outputs[] = {
                {1, 16, &TQVBdirectcontrol::SetDigitalOut1, "Digout 1 LO", "Digout 1 HI"},
                {2, 7, &TQVBdirectcontrol::SetDigitalOut2, "Digout 2 LO", "Digout 2 HI"},
                {3, 16, &TQVBdirectcontrol::SetDigitalOut3, "Digout 3 LO", "Digout 3 HI"},
            };
            for (const DigitalOut& out : outputs) {
                p.Mux(out.a, out.b);
                (void)(d.*out.set)(false);
                p.Store(out.lo, output());
                (void)(d.*out.set)(true);
                p.Store(out.hi, output());
            }
            if (!gemmelS) {
                (void)d.SetBusyLine(1);  // line low
                p.Mux(4, 16);
                p.Store("Busy LO", output());
                (void)d.SetBusyLine(0);
                p.Store("Busy HI", output());
                (void)d.SetSdac(4, 0);
            }
            p.Mux(8, 16);
            p.Store("AnOut 1 LO", output());
            (void)d.SetSdac(4, 65535);
            p.Store("AnOut 1 HI", output());
            (void)d.SetSdac(4, 0);
            if (!gemmelS) {
                (void)d.SetSdac(5, 0);
                p.Mux(9, 16);
                p.Store("AnOut 2 LO", output());
                (void)d.SetSdac(5, 65535);
                p.Store("AnOut 2 HI", output());
                (void)d.SetSdac(5, 0);
            }
            p.Mux(11, 16);
            // Scaled like the outputs but with the sign kept: a reading of -0.004 V is stored as
            // -0.01 V.
            p.Store("Agnd", 2.5L * p.VY());

            const auto flag = [](std::uint8_t in) { return in != 0 ? 1.0L : 0.0L; };
            // Digital output 2 now serves as the signal source for the inputs. The first
            // multiplexer half stays at 2 for both of them, and only the second half moves from 1
            // to 2.
            p.Mux(2, 1);
            (void)d.SetDigitalOut2(false);
            p.Store("Digin 1 LO", flag(d.ReadDigitalIn1()));
            (void)d.SetDigitalOut2(true);
            p.Store("Digin 1 HI", flag(d.ReadDigitalIn1()));
            p.Mux(16, 2);
            if (!gemmelS) {
                (void)d.SetDigitalOut2(false);
                p.Store("Digin 2 LO", flag(d.ReadDigitalIn2()));
                (void)d.SetDigitalOut2(true);
                p.Store("Digin 2 HI", flag(d.ReadDigitalIn2()));
                p.control_.SetTestSignal(1.0L);
            }

            const std::int32_t lastInput = gemmelS ? 2 : 8;
            for (std::int32_t n = 1; n <= lastInput; ++n) {
                const std::string input = "An in " + platform::IntToStr(n);
                // Odd inputs are taken from the first ADC word and even ones from the second, each
                // with its own conversion. Every call reads anew, so it serves both the LO and the
                // HI level.
                const auto volts = [&p, n] {
                    p.ReadSettled();
                    return n % 2 == 1 ? p.calc_.AnalogIn1ToVolts(p.x_)
                                      : p.calc_.AnalogIn2ToVolts(p.y_);
                };
                // Inputs are selected in pairs: 1 gives 1, 3 gives 2, 7 gives 4. An even input
                // uses the selection made for the odd one before it, so the loop must run upwards
                // without gaps.
                if (n % 2 == 1)
                    p.control_.SelectAnalogInput(static_cast<std::uint8_t>((n + 1) / 2));
                p.Mux(n == 1 ? 13 : 11, AnalogInputMuxCode(n));
                p.Wait(n == 4 ? 200 : 100);
                p.StoreValue(input + " LO", volts());
                // The alarm is read while the LO level is still applied to input 1, and Abort is
                // looked at only after both values are stored.
                if (n == 1 && !gemmelS) p.StoreValue("An in alarm-", AlarmBit(run.channel, 2));
                p.AbortCheck();
                // Changes only the source side to the HI level; the input chosen for LO stays
                // connected.
                p.Mux(12, 16);
                p.Wait(100);
                p.StoreValue(input + " HI", volts());
                if (n == 1 && !gemmelS) p.StoreValue("An in alarm+", AlarmBit(run.channel, 2));
                p.AbortCheck();
            }
        },
        [&] {
            // The analog outputs at 0 V, as a whole run leaves them and Abort may not.
            (void)d.SetSdac(4, 0);
            if (!gemmelS) (void)d.SetSdac(5, 0);
            // The loop leaves the last pair selected and both input multiplexers are still at 2,
            // so all three are set back here.
            p.control_.SelectAnalogInput(0);
            (void)d.SetInputMuxX(1);
            (void)d.SetInputMuxY(1);
            // Replaces the 1.0 set before the analog inputs; GemmelS is sent neither value.
            if (!gemmelS) p.control_.SetTestSignal(4.0L);
            run.window.RefreshValueColumn();
        });
}

// A single routine determines all the gains, and the rest only copies them from the record, so the
// read-back must stand between the two.
void RunLogdacTest(ProductionRun& run) {
    Procedure p(run, 4);
    p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
    p.KeepRecord();
    p.Routine(kPgaGainsRoutine);
    p.Wait(400);
    p.direct_.Synchronize(synchronize_mode::kCalibrationRead);
    const TEnvoptionfile& record = run.channel.Record();
    std::int64_t gain = 1;
    // The gain doubles before use, so the names run from gain2 to gain16384. The X values lie at
    // offsets 30 to 108 and the Y values at 194 to 272, six bytes apart.
    for (std::size_t k = 1; k <= 14; ++k) {
        gain *= 2;
        const std::string name = "gain" + platform::IntToStr(gain);
        WriteItem(p.set_, name + " X", BlockReal(record, 30 + 6 * (k - 1)));
        WriteItem(p.set_, name + " Y", BlockReal(record, 194 + 6 * (k - 1)));
    }
    run.window.RefreshValueColumn();
}
