#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/simulated_rig.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/link_host.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"

namespace {

constexpr std::int64_t kPoints = 1'000'000;
constexpr std::uint32_t kPollMs = 200;  // the channel list's poll

std::int64_t StoredPoints(Ttorvane0& channel) {
    std::int64_t stored = 0;
    for (std::int32_t i = 1; i <= channel.ResultList().Count(); ++i)
        stored += channel.ResultList().GetResult(i).Count();
    return stored;
}

// A simulated chronoamperometry of kPoints points through the whole chain of a channel: the
// channel list's channel connected to the simulated instrument, its start translating and
// uploading the method, the run model sending a record per point, the channel list's timer
// polling every 200 ms of virtual time until the channel is idle again, the result saved.
// Items are points; the memory counters are the resident bytes the run adds per stored
// point, steady while it streams and at the peak up to its saved end.
void BM_ChannelChronoamperometry(benchmark::State& state) {
    InstallParameterSetFactories(ProgramParameterFramework());
    UsbPorts().Reset();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kelvo_bench_channel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    (void)ProgramDataHandlingOptions().Load(folder);
    ProgramDataHandlingOptions().SetMaxScanPoints(5'000'000);

    bench_support::SimulatedRig rig;
    platform::VirtualClock& clock = rig.clock;

    NullLinkHost host;
    {
        Tchannels channels(ChannelServices{clock, PortLibraries{rig.d2xx}, host,
                                           ProgramParameterFramework(), ProgramChoiceLists(),
                                           folder});
        Ttorvane0& channel = channels.GetChannel(1);
        std::vector<SlotListEntry> names;
        channel.Despatcher().Port().EnumerateDevices(names);
        channel.Despatcher().Port().SetSelectedEntry(0);
        channel.Despatcher().Port().SetOpen(true);
        if (!channel.Despatcher().TestConnection()) state.SkipWithError("no instrument");
        channel.DirectControl().SetIdleSampling(false);
        if (!channel.Despatcher().CheckSynchronized()) channel.DirectControl().Synchronize(0);
        channel.DirectControl().SetIdleSampling(true);
        channel.SetState(1);

        std::int64_t stored = 0;
        bench_support::RunMemory memory;
        for (auto _ : state) {
            state.PauseTiming();
            channel.ResultList().Clear();
            bench_support::SetChronoamperometry(channel.GetMethodParameters(), kPoints);
            memory.Begin();
            state.ResumeTiming();

            if (!channel.Start()) state.SkipWithError("start refused");
            while (channel.State() == 2) {
                clock.Advance(kPollMs);
                channels.ChannelTimer();
                // The poll that ends the run has saved the result already.
                if (channel.State() == 2) memory.AfterPoll(StoredPoints(channel));
            }

            state.PauseTiming();
            stored = StoredPoints(channel);
            memory.TakePeak(stored);
            state.ResumeTiming();
        }
        bench_support::ReportRun(state, kPoints, stored, memory);
        channel.Despatcher().Port().SetOpen(false);
    }
    ProgramChannels().Reset();
    InstrumentRecords().Reset();
    UsbPorts().Reset();
    ProgramDataHandlingOptions().Reset();
    ProgramDataLibraryState().Reset();
    ProgramChoiceLists().Reset();
    ProgramParameterFramework().Reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ChannelChronoamperometry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
