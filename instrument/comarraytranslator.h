#pragma once

// The command-array translator of a channel. Its jobs are split over these files:
//   comarraytranslator.cpp            the array, its header and terminator, the translation
//                                     state, point intervals, the walk and the dispatch table
//   comarraytranslator_settings.cpp   instrument and cell settings, switches and switch blocks
//   comarraytranslator_sweeps.cpp     intervals, scan levels, steps, counts, thresholds, timing
//   comarraytranslator_levels.cpp     level lists, pretreatment, the pulse builder, log timing
//   comarraytranslator_stages.cpp     mixed-mode stages with their stop conditions
//   comarraytranslator_impedance.cpp  AC amplitude, frequencies and the analyser's settings
//   comarraytranslator_upload.{h,cpp} sending the array and keeping the upload bookkeeping

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IFastScanDevice;
class TEnvoptionfile;
class Tdevice_conf;
class Tmethodparameter;
class Tmethodparameters;

// What one translation worked out about the method before it walked the parameters; the
// parameter translations read it. Kept between translations: each Translate sets every field
// again except PointInterval when no interval rule applies, and LogShift, AutoRangeLowest,
// AutoRangeHighest, DurationMinutes and SweepTime when their parameters are not in use.
struct TranslationState {
    // Galvanostatic; a mixed-mode method replaces it stage by stage, and the last stage's
    // value holds for the parameters after "Stages".
    bool CurrentControlled = false;
    bool HiSpeed = false;   // "Mode" is HiSpeed or FastScan
    bool FastScan = false;  // "Mode" is FastScan
    // Absolute current range indices (0 = 10 A ... 13 = 1 pA).
    std::uint8_t CurrentRange = 0;
    std::uint8_t HighestRange = 0;  // the largest range automatic ranging may use
    bool AutoRange = false;
    std::uint8_t AutoRangeLowest = 0;
    std::uint8_t AutoRangeHighest = 0;
    std::uint8_t PotentialRange = 0;  // gain setting of the potential input
    // The second vertex of a cyclic scan lies less than three steps from the start.
    bool VerticesSwapped = false;
    bool FrequencyFilter = false;  // impedance frequencies up to 91 Hz keep only the decades
    bool LogTiming = false;
    std::int32_t LogShift = 0;
    long double PointInterval = 0.0L;  // s
    long double SweepTime = 0.0L;      // s
    std::uint16_t DurationMinutes = 0;
    std::uint16_t FastScanFactor = 1;  // points per 2 ms in FastScan mode
};

// Turns a channel's method set (a set of the main method table) into the command array the
// instrument runs: up to 2048 entries of {command u8, argument u8, value u16 little-endian},
// five header entries, the entries of every parameter in use in table order, and the
// terminator. The codes that other units read are in instrument/method_array_codes.h. It keeps a
// copy of the array as last uploaded, so that a start with an unchanged method can skip the upload.
//
// A value that does not fit its field, a 2049th entry or a point interval of 65.5355 s or more
// stops the translation with platform::RangeError whose message names the parameter being
// translated; the array then holds what was written so far, without terminator, and the
// uploaded copy is unchanged, so callers must not upload it. So does a value the instrument
// would run otherwise than the method asks: a step below the least step of its converter, a
// point interval that rounds to no tick of its clock, a FastScan interval of no board point,
// and a mixed-mode sweep too slow to move one step per point; the message names the least (or
// most) value this instrument takes.
//
// One per channel, owned by the channel object; the device configuration, the record bound to
// it and the FastScan device outlive it. GUI thread only.
class Tcomarraytranslator {
public:
    static constexpr std::int32_t kMaxEntries = 2048;
    static constexpr std::size_t kEntryBytes = 4;
    // The most points a run can count: the instrument takes the count as 32 bits.
    static constexpr std::int64_t kMaxPointCount = 2147483647;

    // record is the instrument record bound to deviceConf.
    Tcomarraytranslator(Tdevice_conf& deviceConf, const TEnvoptionfile& record);

    // The channel's FastScan device, or none; not owned. Called only in FastScan mode.
    void SetFastScanDevice(IFastScanDevice* device) { fastScanDevice_ = device; }
    IFastScanDevice* FastScanDevice() const { return fastScanDevice_; }

    // Rebuilds the array from the set, whose path index must be current. Throws
    // platform::RangeError as the class comment says.
    void Translate(Tmethodparameters& set);
    // True when an entry 0..LastIndex differs from the uploaded copy, and always in FastScan
    // mode (the board must be prepared for every run).
    bool Changed() const;
    // The bytes the upload frame sends: ByteLength() bytes, terminator included.
    std::span<const std::uint8_t> Data() const;
    // (LastIndex + 1) * 4.
    std::uint16_t ByteLength() const;
    // The array as it stands becomes the uploaded copy. Call only after the instrument
    // acknowledged the upload.
    void MarkUploaded();
    // The next Changed answers true whatever the array holds.
    void ForceUpload();
    // Field 0: index itself; 1 command; 2 argument; 3 value; any other field 0. index is
    // 0-based; outside 0..2047 throws platform::RangeError.
    std::uint16_t GetEntryField(std::int32_t index, std::int32_t field) const;
    // What the last translation found the instrument will run otherwise than the method says
    // (a step it rounds to a whole number of its converter's counts): one sentence each, the
    // set value and the value run in the grid's number text. The method keeps its values.
    const std::vector<std::string>& Notices() const { return notices_; }
    // Index of the last entry written, -1 when none.
    std::int32_t LastIndex() const { return lastIndex_; }
    const TranslationState& State() const { return state_; }

    // Appends one entry. Throws platform::RangeError for a 2049th entry, a command or
    // argument outside 0..255 or a value outside 0..65535.
    void AddEntry(std::int64_t command, std::int64_t argument, std::int64_t value);
    // Appends the entries of one top-level parameter; ids without a translation add none.
    void TranslateParameter(Tmethodparameter& parameter);

    // Point-interval code (count, unit) with unit 0 = 125 ns, 1 = 10 us, 3 = 1 ms, for the
    // mode of the last translation: a fixed 2 ms in FastScan mode, the fine form in HiSpeed
    // mode. Throws platform::RangeError when the count does not fit 16 bits.
    void EncodeInterval(long double seconds, std::uint16_t& count, std::uint8_t& unit) const;
    static void EncodeIntervalFine(long double seconds, std::uint16_t& count, std::uint8_t& unit);

    // Points the instrument's logarithmic spacing needs to cover duration (s) starting at
    // interval (s), each interval growing by about 2^-shift plus 10 us, up to 0.5 s. Throws
    // platform::RangeError when the count passes 2^31 - 1, and for a shift outside 0..62, an
    // interval that is not positive or a duration that is not a number.
    static std::int64_t LogPointCount(std::int32_t shift, long double duration,
                                      long double interval);
    // log10(f) lies within 0.01 of an integer; false for f <= 0.
    static bool IsDecade(long double hz);

private:
    using Handler = void (Tcomarraytranslator::*)(Tmethodparameter&);
    struct Dispatch {
        std::int32_t id;
        Handler handler;
    };
    static const Dispatch kDispatch[];

    void ComputeState(Tmethodparameters& set);
    // Refuses an "E step" or "I step" smaller than the least step the converter makes, and
    // notes one the converter rounds.
    void RequireSteps(Tmethodparameters& set);
    // Notes that parameter's value runs as taken, unless the grid shows both alike.
    void NoteRoundedStep(const Tmethodparameter& parameter, long double taken,
                         std::string_view converter, long double perCount);
    std::uint16_t ConfigurationWord(Tmethodparameters& set);
    void ComputePointInterval(Tmethodparameters& set);
    void Write(std::int32_t index, std::uint8_t command, std::uint8_t argument,
               std::uint16_t value);
    IFastScanDevice* ActiveFastScanDevice() const;
    // The row count of a list parameter. Rows are numbered in the 8-bit argument, so a list of
    // more than 255 rows throws platform::RangeError before any row is read.
    static std::int32_t ListRows(const Tmethodparameter& p);
    long double CurrentFraction(long double amperes) const;

    // comarraytranslator_settings.cpp
    void PlainValue(Tmethodparameter& p);
    void NonZeroValue(Tmethodparameter& p);
    void SwitchOnOff(Tmethodparameter& p);
    void SwitchOnOnly(Tmethodparameter& p);
    void CurrentRangeValue(Tmethodparameter& p);
    void Title(Tmethodparameter& p);
    void Itest(Tmethodparameter& p);
    void Aux(Tmethodparameter& p);
    void NoiseReduction(Tmethodparameter& p);
    void CurrentStripping(Tmethodparameter& p);
    void Anout2(Tmethodparameter& p);
    void Alpha(Tmethodparameter& p);
    void Mux(Tmethodparameter& p);
    void DualCurrentRange(Tmethodparameter& p);
    void AutoCurrentRange(Tmethodparameter& p);
    void CellAfterMeasurement(Tmethodparameter& p);
    void Tessel32Channels(Tmethodparameter& p);
    void Safety(Tmethodparameter& p);
    void BiStat(Tmethodparameter& p);
    void IrFeedback(Tmethodparameter& p);
    void Tessel32Offsets(Tmethodparameter& p);

    // comarraytranslator_sweeps.cpp
    void IntervalBlock(Tmethodparameter& p);
    void IntervalTime(Tmethodparameter& p);
    void WriteInterval(long double seconds);
    // Start, end and vertex levels of a scan.
    void ScanLevel(Tmethodparameter& p);
    void PotentialStep(Tmethodparameter& p);
    void CurrentStep(Tmethodparameter& p);
    void ScanCount(Tmethodparameter& p);
    void RunTime(Tmethodparameter& p);
    void PotentialThresholds(Tmethodparameter& p);
    void CurrentThresholds(Tmethodparameter& p);
    void CurrentVertex(Tmethodparameter& p);
    // The scan's threshold block: on, then the ADC codes of the upper and lower threshold.
    void WriteThresholds(std::uint16_t upper, std::uint16_t lower);
    void PulseTime(Tmethodparameter& p);
    void PulseAmplitude(Tmethodparameter& p);
    void ThresholdHoldoff(Tmethodparameter& p);
    void DataReduction(Tmethodparameter& p);
    void OpenCircuitMonitor(Tmethodparameter& p);
    void StopWhenStable(Tmethodparameter& p);
    void RepeatInterval(Tmethodparameter& p);

    // comarraytranslator_levels.cpp
    void Levels(Tmethodparameter& p);
    void Pretreatment(Tmethodparameter& p);
    void PulseDefinition(Tmethodparameter& p);
    void LogarithmicTiming(Tmethodparameter& p);

    // comarraytranslator_stages.cpp
    void Stages(Tmethodparameter& p);
    void Stage(Tmethodparameters& stages, std::int32_t i);
    class StageWriter;
    std::uint16_t RateCode(std::uint16_t code) const;

    // comarraytranslator_impedance.cpp
    void AcAmplitude(Tmethodparameter& p);
    void SingleFrequency(Tmethodparameter& p);
    void FixedGains(Tmethodparameter& p);
    void FrequencyList(Tmethodparameter& p);
    void WriteFrequency(std::uint8_t command, std::int32_t argument, long double hz);

    Tdevice_conf& deviceConf_;                   // not owned; the channel's
    const TEnvoptionfile& record_;               // not owned; the record bound to deviceConf_
    IFastScanDevice* fastScanDevice_ = nullptr;  // not owned
    std::int32_t lastIndex_ = -1;
    TranslationState state_;
    std::vector<std::string> notices_;
    std::array<std::uint8_t, kMaxEntries * kEntryBytes> current_{};
    std::array<std::uint8_t, kMaxEntries * kEntryBytes> uploaded_{};
};
