/*
 * Runs a channel list against a simulated instrument for the benchmarks. The constructor prepares
 * the program-wide objects and makes the list, Connect opens the port and leaves the channel idle,
 * and each Poll then carries a started run forward. Because those objects are shared by the whole
 * process and reset at the end, rigs should not overlap in time.
 */
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/simulated_rig.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "instrument/comdespatcher.h"
#include "instrument/link_host.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "tests/support/channel_program_state.h"

namespace bench_support {

// The channel list of the program with channel 1 connected to a simulated instrument in
// virtual time, its program folder and data library in a temporary folder; every
// program-wide object is reset when it goes.
class ChannelRig {
public:
    // The process id in the folder name keeps benchmarks running side by side out of each other's
    // files.
    explicit ChannelRig(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() /
                  ("kelvo_bench_" + name + "_" + std::to_string(::getpid()))) {
        InstallParameterSetFactories(ProgramParameterFramework());
        UsbPorts().Reset();
        std::filesystem::create_directories(folder_);
        (void)ProgramDataHandlingOptions().Load(folder_);
        channels_ = std::make_unique<Tchannels>(ChannelServices{rig.clock, PortLibraries{rig.d2xx},
                                                                host_, ProgramParameterFramework(),
                                                                ProgramChoiceLists(), folder_});
    }
    ChannelRig(const ChannelRig&) = delete;
    ChannelRig& operator=(const ChannelRig&) = delete;
    ~ChannelRig() {
        Channel().Despatcher().Port().SetOpen(false);
        // The list goes before the program-wide state is reset and its folder removed, so no
        // channel outlives what it was given.
        channels_.reset();
        ResetChannelProgramState();
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    Tchannels& Channels() { return *channels_; }
    Ttorvane0& Channel() { return channels_->GetChannel(1); }
    const std::filesystem::path& Folder() const { return folder_; }

    // The connect steps; false when the instrument does not answer.
    bool Connect() {
        Ttorvane0& channel = Channel();
        std::vector<SlotListEntry> names;
        channel.Despatcher().Port().EnumerateDevices(names);
        channel.Despatcher().Port().SetSelectedEntry(0);
        channel.Despatcher().Port().SetOpen(true);
        // On failure the port stays open until the destructor closes it, and the channel's state
        // is not set.
        if (!channel.Despatcher().TestConnection()) return false;
        channel.DirectControl().SetIdleSampling(false);
        if (!channel.Despatcher().CheckSynchronized()) channel.DirectControl().Synchronize(0);
        channel.DirectControl().SetIdleSampling(true);
        channel.SetState(ChannelState::Idle);
        return true;
    }

    // One tick of the channel list's 200 ms timer.
    void Poll() {
        // Virtual time moves only here during polling, so the clock advances before the timer
        // looks at it. An hour of a run takes 18,000 polls.
        rig.clock.Advance(kPollMs);
        channels_->ChannelTimer();
    }

    // Adds up every result in the list, numbered from 1, so points of earlier runs count too
    // unless the list is cleared first.
    std::int64_t StoredPoints() {
        std::int64_t stored = 0;
        for (std::int32_t i = 1; i <= Channel().ResultList().Count(); ++i)
            stored += Channel().ResultList().GetResult(i).Count();
        return stored;
    }

    static constexpr std::uint32_t kPollMs = 200;
    SimulatedRig rig;

private:
    std::filesystem::path folder_;
    NullLinkHost host_;
    std::unique_ptr<Tchannels> channels_;
};

}  // namespace bench_support
