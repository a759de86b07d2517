#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "instrument/comarraytranslator.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "instrument/technique_catalogue.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"

namespace {

// A Torvane reporting BiStat, LinScan, HiSens and FRA, as after a connection.
constexpr std::uint16_t kTorvaneReport = 86;

// One channel's parts as the channel object joins them, with a method of the given group and
// technique configured at the service level (the most parameters in use) with their defaults.
class Channel {
public:
    Channel(int group, int technique) {
        InstallParameterSetFactories(ProgramParameterFramework());
        record_.SetIdentity("KXA12345");
        record_.Set(envoption_layout::kInstrumentOptionWord, kTorvaneReport);
        record_.DeriveFlags();
        conf_.SetRecord(record_);
        method_ = std::make_unique<Tmainmethodparameters>();
        configurator_ = std::make_unique<Tmethodconfigurator>(
            conf_, record_, ProgramParameterFramework(), ProgramChoiceLists());
        configurator_->InstallHandlers(*method_);
        method_->Param(1).Working.Index = group;
        method_->Param(2).Working.Index = technique;
        method_->Param(3).Working.IntValue = 2 << 14;
        // Each rebuild reads the index of the one before; three settle the in-use flags.
        for (int i = 0; i < 3; ++i) method_->RebuildIndex();
        configurator_->UpdateDconfig(*method_);
        method_->RebuildIndex();
    }
    ~Channel() {
        method_.reset();
        configurator_.reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
        InstrumentRecords().Reset();
    }

    Tmainmethodparameters& Method() { return *method_; }
    Tcomarraytranslator& Translator() { return translator_; }

private:
    TEnvoptionfile record_;
    Tdevice_conf conf_;
    std::unique_ptr<Tmainmethodparameters> method_;
    std::unique_ptr<Tmethodconfigurator> configurator_;
    Tcomarraytranslator translator_{conf_, record_};
};

void Label(benchmark::State& state, int group, int technique) {
    const auto& g = technique_catalogue::kGroups[static_cast<std::size_t>(group)];
    state.SetLabel(std::string(g.name) + " / " +
                   std::string(g.techniques[static_cast<std::size_t>(technique)]));
}

// One translation of the method a start sends: items are translations.
void BM_Translate(benchmark::State& state) {
    const int group = static_cast<int>(state.range(0));
    const int technique = static_cast<int>(state.range(1));
    Channel channel(group, technique);
    for (auto _ : state) {
        channel.Translator().Translate(channel.Method());
        benchmark::DoNotOptimize(channel.Translator().Changed());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = channel.Translator().LastIndex() + 1;
    Label(state, group, technique);
}

// Reference: the rebuild of the method's path index that every start runs before it
// translates.
void BM_RebuildIndexReference(benchmark::State& state) {
    const int group = static_cast<int>(state.range(0));
    const int technique = static_cast<int>(state.range(1));
    Channel channel(group, technique);
    for (auto _ : state) {
        channel.Method().RebuildIndex();
        benchmark::DoNotOptimize(channel.Method().PathIndex.data());
    }
    state.SetItemsProcessed(state.iterations());
    Label(state, group, technique);
}

// The first technique of each group, and the mixed-mode technique with its stages.
void MainMethods(benchmark::internal::Benchmark* b) {
    for (int group = 0; group < technique_catalogue::kGroupCount; ++group) b->Args({group, 0});
    b->Args({technique_catalogue::kTransients, 2});
}

BENCHMARK(BM_Translate)->Apply(MainMethods);
BENCHMARK(BM_RebuildIndexReference)->Apply(MainMethods);

}  // namespace
