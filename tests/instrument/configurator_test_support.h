#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/message_sink.h"

// A channel's method set, instrument record and method configurator as the channel object
// joins them, for the configurator's tests.
namespace configurator_test {

// Bits of the instrument option word that the instrument reports about itself.
inline constexpr std::uint16_t kReportsBiStat = 1u << 1;
inline constexpr std::uint16_t kReportsLinScan = 1u << 2;
inline constexpr std::uint16_t kReportsHiSens = 1u << 4;
inline constexpr std::uint16_t kReportsFra = 1u << 6;
inline constexpr std::uint16_t kReportsBit8 = 1u << 8;  // alone: GemmelS; with bit 9: Dunmere
inline constexpr std::uint16_t kReportsBit9 = 1u << 9;
inline constexpr std::uint16_t kReportsPowerEdition = 1u << 11;
inline constexpr std::uint16_t kReportsPellixE = 1u << 12;
inline constexpr std::uint16_t kReportsMirlo = 1u << 14;
// What a Torvane reports by default: BiStat, LinScan, HiSens and FRA.
inline constexpr std::uint16_t kTorvaneReport = 86;

// Bits of the option word of the record's public block.
inline constexpr std::uint16_t kOptEdoubler = 1u << 3;
inline constexpr std::uint16_t kOptPlus = 1u << 4;
inline constexpr std::uint16_t kOptExtended = 1u << 6;
inline constexpr std::uint16_t kOptBooster = 1u << 7;
inline constexpr std::uint16_t kOptTessel32 = 1u << 9;
inline constexpr std::uint16_t kOptTypeII = 1u << 10;
inline constexpr std::uint16_t kOpt8V = 1u << 11;
inline constexpr std::uint16_t kOptE50 = 1u << 12;
inline constexpr std::uint16_t kOptFastScan = 1u << 13;
inline constexpr std::uint16_t kOptBoosterTypeII = 1u << 14;

// An instrument as the link sees it after connecting: the model letter of its serial, the
// option word it reports and the options stored in its record.
struct Model {
    char letter = 'A';
    std::uint16_t reported = kTorvaneReport;
    std::uint16_t options = 0;
};

inline void ApplyModel(TEnvoptionfile& record, const Model& model) {
    record.SetIdentity(std::string("KX") + model.letter + "12345");
    record.Set(envoption_layout::kInstrumentOptionWord, model.reported);
    record.Set(envoption_layout::kOptionWord, model.options);
    record.DeriveFlags();
}

class ConfiguratorTest : public testing::Test {
protected:
    ConfiguratorTest() {
        InstallParameterSetFactories(ProgramParameterFramework());
        ProgramParameterFramework().MessageSink = &sink_;
        conf_.SetRecord(record_);
        ApplyModel(record_, Model{});
        method_ = std::make_unique<Tmainmethodparameters>();
        configurator_ = std::make_unique<Tmethodconfigurator>(
            conf_, record_, ProgramParameterFramework(), ProgramChoiceLists());
        configurator_->InstallHandlers(*method_);
    }
    ~ConfiguratorTest() override {
        method_.reset();
        configurator_.reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
        InstrumentRecords().Reset();
    }

    void UseModel(const Model& model) { ApplyModel(record_, model); }
    // Replaces the method set by a new one with the defaults, joined to the configurator.
    void NewMethod() {
        method_ = std::make_unique<Tmainmethodparameters>();
        configurator_->InstallHandlers(*method_);
    }

    // The top-level parameter of the method set with that name; fails the test when absent.
    Tmethodparameter& Param(std::string_view name) {
        for (std::int32_t i = 1; i <= method_->Count(); ++i)
            if (method_->Param(i).Working.Name == name) return method_->Param(i);
        ADD_FAILURE() << "no parameter " << name;
        return method_->Param(1);
    }
    bool InUse(std::string_view name) { return Param(name).Working.InUse; }
    // The in-use flag of every top-level parameter, in set order.
    std::vector<bool> InUseFlags() {
        std::vector<bool> inUse;
        for (std::int32_t i = 1; i <= method_->Count(); ++i)
            inUse.push_back(method_->Param(i).Working.InUse);
        return inUse;
    }
    std::uint16_t Dconfig() {
        return static_cast<std::uint16_t>(Param("Dconfig").Working.IntValue);
    }

    // Chooses technique t of group g, the mode and the method's access level, then rebuilds
    // the index until the flags have settled (each rebuild reads the index of the one before).
    void Choose(int g, int t, int mode = 0, int level = 2) {
        Param("Method").Working.Index = g;
        Param("Technique").Working.Index = t;
        Param("Mode").Working.Index = mode;
        Param("Dconfig").Working.IntValue = level << 14;
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) method_->RebuildIndex();
    }

    // The items of program-wide choice list id as one text, "|" between items.
    static std::string ListText(int id) {
        std::string text;
        for (const std::string& item : ProgramChoiceLists().List(id).Items()) {
            if (!text.empty()) text += "|";
            text += item;
        }
        return text;
    }

    platform::RecordingMessageSink sink_;
    TEnvoptionfile record_;
    Tdevice_conf conf_;
    std::unique_ptr<Tmainmethodparameters> method_;
    std::unique_ptr<Tmethodconfigurator> configurator_;
};

}  // namespace configurator_test
