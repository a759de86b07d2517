#include "channel/tchannels.h"

#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "platform/scope_exit.h"

namespace {

// The main window's panel of the measurement state.
constexpr int kMeasurementStatePanel = 5;

}  // namespace

Tchannels::Tchannels(const ChannelServices& services) : services_(services) {
    SetActive(1);
    lastPollTick_ = services_.clock.TickCount();
}

Tchannels::~Tchannels() {
    // The channels report through hosts_, a member that goes before the base list does.
    OnChange = nullptr;
    Clear();
}

std::unique_ptr<Ttorvane0> Tchannels::NewItem() {
    const std::int32_t index = CreatingIndex();
    std::unique_ptr<LinkHost>& host = hosts_[index];
    if (!host) host = std::make_unique<LinkHost>(*this, services_.host, index);
    const ChannelServices& s = services_;
    return std::make_unique<Ttorvane0>(
        ChannelServices{s.clock, s.ports, *host, s.framework, s.choiceLists, s.programFolder,
                        s.messages, s.fastScanLibrary},
        index);
}

void Tchannels::LinkHost::ShowMainStatus(std::string_view text) {
    if (channel_ <= list_.Count())
        list_.GetChannel(channel_).DataManager().KeepStatusText(kMeasurementStatePanel,
                                                                std::string(text));
    outer_.ShowMainStatus(text);
}

Ttorvane0& Tchannels::GetChannel(std::int32_t index) {
    if (index > Count()) SetCount(index);
    if (index < 1) zlists_detail::Fail("list index 0 out of bounds");
    // Items, not GetItem: the list serves any number of channels.
    return *Items(index);
}

void Tchannels::SetActive(std::int32_t index) {
    GetChannel(index);
    activeIndex_ = index;
    ProgramChannels().CurrentChannel = index;
}

bool Tchannels::AnyExchange() const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (Items(i)->Despatcher().Mode() == LinkMode::Exchange) return true;
    return false;
}

// The 200 ms timer can fire inside a despatcher's wait, which pumps events: a poll then
// returns at once, as it does while an exchange owns a port. A slow poll (up to 1.4 s per
// channel) is followed by a gap of at least 0.1 s before the next, and the change event is
// raised at most once per poll. A channel's faults end at most that channel's run (see
// Ttorvane0::Poll); whatever leaves the change event still leaves the poll ready for the next
// tick.
void Tchannels::ChannelTimer() {
    if (pollBusy_ || pollPaused_ || AnyExchange()) return;
    if (platform::TicksSince(lastPollTick_, services_.clock.TickCount()) < kPollGapMs) return;
    pollBusy_ = true;
    const platform::ScopeExit done{[this]() noexcept {
        lastPollTick_ = services_.clock.TickCount();
        pollBusy_ = false;
    }};
    for (std::int32_t i = 1; i <= Count(); ++i) Items(i)->Poll();
    // The flags are cleared only when someone listens.
    if (OnChange && AnyChanged()) OnChange(*this);
}

bool Tchannels::AnyChanged() {
    bool any = false;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Ttorvane0& channel = *Items(i);
        if (channel.Changed() || channel.DataManager().HasChanges()) any = true;
        channel.ClearChanged();
    }
    return any;
}

bool Tchannels::AllIdle() const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (Items(i)->State() == ChannelState::Measuring) return false;
    return true;
}

void Tchannels::ClearAllResults() {
    for (std::int32_t i = 1; i <= Count(); ++i) Items(i)->ResultList().Clear();
}

void Tchannels::AbortAll() {
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Ttorvane0& channel = *Items(i);
        if (channel.State() == ChannelState::Measuring) channel.Abort();
    }
}

void Tchannels::StartAllSynchronised() {
    Ttorvane0& active = GetChannel(activeIndex_);
    // A measuring channel keeps its method: its run reads it again at every level or cycle
    // split.
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Ttorvane0& channel = *Items(i);
        if (i == activeIndex_ || channel.State() == ChannelState::Measuring) continue;
        Tmethodparameters& method = channel.GetMethodParameters();
        method.Assign(active.GetMethodParameters());
        // The copy takes the active channel's change handler with it; each channel's method
        // must stay configured for its own instrument.
        channel.Configurator().InstallHandlers(method);
    }

    // Reading channel 2 creates it when the list holds one channel only. Channel 1 would be
    // armed here when its start potential differs from channel 2's, but only a connected idle
    // channel may be armed: one without an instrument stays as it is, and one that measures
    // keeps its run. The loop below arms every idle channel anyway.
    GetChannel(2);

    // Only the channels readied here start: one that was already measuring keeps its run.
    std::vector<Ttorvane0*> ready;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Ttorvane0& channel = *Items(i);
        if (channel.State() == ChannelState::Idle && channel.PrepareRun())
            ready.push_back(&channel);
    }
    for (Ttorvane0* channel : ready) channel->StartPreparedRun(true);
}
