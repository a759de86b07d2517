#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/z_strans.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "tests/support/method_text_edit.h"

namespace app_test {

// The active channel's parts that the main window's rules work on: the instrument record and
// device configuration, the result list whose CurrentMethod is the method set, and the method
// configurator joined to that set. Resets every program-wide object it touches.
class ChannelFixture : public testing::Test {
protected:
    ChannelFixture() {
        InstallParameterSetFactories(ProgramParameterFramework());
        ProgramParameterFramework().MessageSink = &sink_;
        conf_.SetRecord(record_);
        // A Torvane with BiStat, LinScan, HiSens and FRA, as the instrument reports itself.
        record_.SetIdentity("KXA12345");
        record_.Set(envoption_layout::kInstrumentOptionWord, std::uint16_t{86});
        record_.DeriveFlags();
        results_ = std::make_unique<TkxResultlist>(1, clock_);
        configurator_ = std::make_unique<Tmethodconfigurator>(
            conf_, record_, ProgramParameterFramework(), ProgramChoiceLists());
        configurator_->InstallHandlers(Method());
    }
    ~ChannelFixture() override {
        Method().OnChange = nullptr;
        Method().OnMethodChanged = nullptr;
        Method().OnValidate = nullptr;
        results_.reset();
        configurator_.reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
        InstrumentRecords().Reset();
        ProgramDataLibraryState().Reset();
        ProgramDataHandlingOptions().Reset();
        ConversionSettings::Program().Reset();
        TransformValues::Program().Reset();
    }

    Tmethodparameters& Method() { return results_->CurrentMethod; }

    // Top-level parameter by name, whether in use or not.
    Tmethodparameter& Param(std::string_view name) {
        for (std::int32_t i = 1; i <= Method().Count(); ++i)
            if (Method().Param(i).Working.Name == name) return Method().Param(i);
        ADD_FAILURE() << "no parameter " << name;
        return Method().Param(1);
    }

    // Technique t of group g at the given stored access level; the index is rebuilt until the
    // in-use flags have settled (each rebuild reads the index of the one before).
    void Choose(int g, int t, int level = 2) {
        Param("Method").Working.Index = g;
        Param("Technique").Working.Index = t;
        Param("Mode").Working.Index = 0;
        Param("Dconfig").Working.IntValue = level << 14;
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) Method().RebuildIndex();
    }

    // The text of a method file as a hand edit may leave it: group 2's technique 1 with its
    // current level list cut to 2 rows, and a "Dconfig" the configuration refuses, so that its read
    // fails only as the index is rebuilt, once every value went in. The method is left chosen
    // so; the caller chooses the one it shows.
    std::string RefusedMethodText() {
        Choose(2, 1, 0);
        Param("Title").Working.Text = "from file";
        std::string text;
        Method().SaveToStream(text);
        return WithMethodValue(WithMethodValue(text, "I_Levels", "2"), "Dconfig", "-1");
    }

    platform::RecordingMessageSink sink_;
    platform::VirtualClock clock_;
    TEnvoptionfile record_;
    Tdevice_conf conf_;
    std::unique_ptr<TkxResultlist> results_;
    std::unique_ptr<Tmethodconfigurator> configurator_;
};

}  // namespace app_test
