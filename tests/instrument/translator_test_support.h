#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/fastscan_device.h"
#include "instrument/tdevice_conf.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/number_text.h"
#include "simulator/simulated_instrument.h"

namespace simulator {
inline void PrintTo(const MethodEntry& e, std::ostream* os) {
    *os << "{" << int(e.command) << "," << int(e.argument) << "," << e.value << "}";
}
}  // namespace simulator

namespace translator_test {

using Entry = simulator::MethodEntry;
using Entries = std::vector<Entry>;

// "Dconfig" bits of the translation's modes.
inline constexpr std::int32_t kGalvanostatic = 1;
inline constexpr std::int32_t kHiSpeed = 2;
inline constexpr std::int32_t kFastScan = 6;

// Records what the translator hands to the FastScan device, one line per call:
// "interval 0.0001", "start 0.5", "level 1 1 0.2" ...
class RecordingFastScanDevice : public IFastScanDevice {
public:
    void SetStart(long double v) override { Add("start", v); }
    void SetEnd(long double v) override { Add("end", v); }
    void SetStep(long double v) override { Add("step", v); }
    void SetInterval(long double s) override { Add("interval", s); }
    void SetVertex1(long double v) override { Add("vertex1", v); }
    void SetVertex2(long double v) override { Add("vertex2", v); }
    void SetScanCount(std::uint16_t n) override { Add("scans", n); }
    void SetLevelCount(std::uint16_t n) override { Add("levels", n); }
    void SetLevel(std::int32_t level, std::int32_t what, long double value) override {
        Add("level " + std::to_string(level) + " " + std::to_string(what), value);
    }

    std::vector<std::string> calls;

private:
    void Add(const std::string& what, long double value) {
        // Values in the tests are short decimals, which 15 digits show without noise.
        calls.push_back(what + " " + platform::FloatToStr(value));
    }
};

// A parameter of a method set by its dotted path from the top ("AutoCR.Max range",
// "Stages.Properties[2].SweepE.E end"); fails the test when absent.
inline Tmethodparameter& ParamAt(Tmethodparameters& top, std::string_view path) {
    Tmethodparameters* set = &top;
    Tmethodparameter* found = nullptr;
    while (true) {
        const std::size_t dot = path.find('.');
        const std::string_view name = path.substr(0, dot);
        found = nullptr;
        for (std::int32_t i = 1; set != nullptr && i <= set->Count(); ++i)
            if (set->Param(i).Working.Name == name) found = &set->Param(i);
        if (found == nullptr) {
            ADD_FAILURE() << "no parameter " << path;
            return top.Param(1);
        }
        if (dot == std::string_view::npos) return *found;
        set = found->ChildSet.get();
        path.remove_prefix(dot + 1);
    }
}

// Only "Method", "Technique", "Dconfig" and the named parameters are in use.
inline void UseOnly(Tmethodparameters& method, const std::vector<std::string_view>& names) {
    const std::set<std::string_view> used(names.begin(), names.end());
    for (std::int32_t i = 1; i <= method.Count(); ++i) {
        p_parrecord& r = method.Param(i).Working;
        r.InUse = i <= 3 || used.count(r.Name) != 0;
    }
}

inline void SetHeader(Tmethodparameters& method, std::int32_t group, std::int32_t technique,
                      std::int32_t dconfig) {
    ParamAt(method, "Method").Working.Index = group;
    ParamAt(method, "Technique").Working.Index = technique;
    ParamAt(method, "Dconfig").Working.IntValue = dconfig;
}

// Gives a list parameter that many rows.
inline void SetRowCount(Tmethodparameters& method, std::string_view path, std::int32_t rows) {
    Tmethodparameter& list = ParamAt(method, path);
    static_cast<Tdynamiclistparameters&>(*list.ChildSet).SetCount(rows);
    list.Working.Rows = rows;
}

// The whole array a translator holds, header to terminator.
inline Entries EntriesOf(const Tcomarraytranslator& translator) {
    Entries entries;
    for (std::int32_t i = 0; i <= translator.LastIndex(); ++i)
        entries.push_back({static_cast<std::uint8_t>(translator.GetEntryField(i, 1)),
                           static_cast<std::uint8_t>(translator.GetEntryField(i, 2)),
                           translator.GetEntryField(i, 3)});
    return entries;
}

// A channel's method set of the main table, its instrument record (a plain Torvane with the
// default calibration: 3000 DAC counts per volt and per current full scale) and its
// translator. Parameters are put in use by name, so each test shows exactly what it
// translates. Resets the program-wide parameter state when it goes.
class MethodUnderTest {
public:
    MethodUnderTest() {
        InstallParameterSetFactories(ProgramParameterFramework());
        conf_.SetRecord(record_);
        method_ = std::make_unique<Tmainmethodparameters>();
        translator_.SetFastScanDevice(&fastScan_);
    }
    ~MethodUnderTest() {
        method_.reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
        InstrumentRecords().Reset();
        ConversionSettings::Program().Reset();
    }

    void Use(const std::vector<std::string_view>& names) { UseOnly(*method_, names); }
    void Header(std::int32_t group, std::int32_t technique, std::int32_t dconfig) {
        SetHeader(*method_, group, technique, dconfig);
    }
    Tmethodparameter& At(std::string_view path) { return ParamAt(*method_, path); }
    Tmethodparameter& Top(std::string_view name) { return At(name); }
    void Set(std::string_view path, double value) { At(path).Working.Value = value; }
    void SetInt(std::string_view path, std::int32_t value) { At(path).Working.IntValue = value; }
    void SetOn(std::string_view path, bool on) { At(path).Working.Flag = on; }
    void SetChoice(std::string_view path, std::int32_t index) { At(path).Working.Index = index; }
    void SetRows(std::string_view path, std::int32_t rows) { SetRowCount(*method_, path, rows); }

    // Rebuilds the index and translates, as a start does.
    void Translate() {
        method_->RebuildIndex();
        translator_.Translate(*method_);
    }
    Entry EntryAt(std::int32_t index) const {
        return {static_cast<std::uint8_t>(translator_.GetEntryField(index, 1)),
                static_cast<std::uint8_t>(translator_.GetEntryField(index, 2)),
                translator_.GetEntryField(index, 3)};
    }
    Entries All() const { return EntriesOf(translator_); }
    // The parameters' entries: everything between the five header entries and the terminator.
    Entries Body() const {
        Entries entries;
        for (std::int32_t i = 5; i < translator_.LastIndex(); ++i) entries.push_back(EntryAt(i));
        return entries;
    }
    // The body entries with these commands, in order.
    Entries Only(std::initializer_list<int> commands) const {
        Entries entries;
        for (const Entry& e : Body())
            for (int c : commands)
                if (e.command == c) entries.push_back(e);
        return entries;
    }

    // One row of a table of translations: a fresh method with `used` in use, set up, translated
    // and compared with `expected` (the entries of `commands`, or the whole body when none).
    struct Case {
        std::string name;
        std::vector<std::string_view> used;
        std::function<void()> setup;
        std::vector<int> commands;
        Entries expected;
        std::int32_t dconfig = 0;
    };
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            method_ = std::make_unique<Tmainmethodparameters>();
            Header(0, 0, c.dconfig);
            Use(c.used);
            c.setup();
            Translate();
            Entries found;
            for (const Entry& e : Body())
                for (int command : c.commands)
                    if (e.command == command) found.push_back(e);
            EXPECT_EQ(c.commands.empty() ? Body() : found, c.expected);
        }
    }

    // The same for rows that compare the whole body.
    struct BodyCase {
        std::string name;
        std::vector<std::string_view> used;
        std::function<void()> setup;
        Entries expected;
        std::int32_t dconfig = 0;
    };
    void CheckBodies(const std::vector<BodyCase>& rows) {
        std::vector<Case> cases;
        for (const BodyCase& r : rows)
            cases.push_back({r.name, r.used, r.setup, {}, r.expected, r.dconfig});
        Check(cases);
    }

    TEnvoptionfile record_;
    Tdevice_conf conf_;
    std::unique_ptr<Tmainmethodparameters> method_;
    RecordingFastScanDevice fastScan_;
    Tcomarraytranslator translator_{conf_, record_};
};

class TranslatorTest : public testing::Test, public MethodUnderTest {};

}  // namespace translator_test
