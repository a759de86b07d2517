/*
 * Ties one channel's result list to what the window shows of it. Wire binds the list and the other
 * parts, and List throws until a list is bound. Status texts and picked points are not drawn here
 * but gathered in changes_ for the window, while runStatusTexts_ keeps the run's texts so that
 * they can be shown again later.
 */
#include "data/tmeasdata_man.h"

#include <algorithm>
#include <stdexcept>

#include "data/kxresultlist.h"
#include "data/run_journal.h"
#include "platform/number_text.h"

namespace {

// Panels 2 to 5 hold the figures and the state of the channel's run.
constexpr std::int32_t kFirstRunPanel = 2;

}  // namespace

Tmeasdata_man::Tmeasdata_man(std::int32_t channelIndex, platform::IClock& clock)
    : channelIndex_(channelIndex), clock_(clock) {}

Tmeasdata_man::~Tmeasdata_man() = default;

TkxResultlist& Tmeasdata_man::List() const {
    if (resultList_ == nullptr) throw std::logic_error("Tmeasdata_man: no result list bound");
    return *resultList_;
}

// The record and the device configuration are kept by address, so both must outlive their use
// here.
void Tmeasdata_man::Wire(const DataManagerParts& parts) {
    SetResultList(parts.resultList);
    record_ = &parts.record;
    deviceConf_ = &parts.deviceConf;
    dataCalc_ = parts.dataCalc;
    channel_ = parts.channel;
}

void Tmeasdata_man::SetResultList(TkxResultlist& list) {
    resultList_ = &list;
    currentLine_ = &list.GetResult(1);
}

// The text is kept even while another channel is shown, so ShowRunStatusTexts can bring it back;
// only the current channel's text goes on to the window.
void Tmeasdata_man::SetStatusText(std::int32_t panel, const std::string& text) {
    KeepRunText(panel, text);
    if (channel_ == nullptr || !channel_->IsCurrentChannel()) return;
    changes_.statusTexts[panel] = text;
}

void Tmeasdata_man::KeepStatusText(std::int32_t panel, const std::string& text) {
    KeepRunText(panel, text);
    // The bar shows this text already; one still waiting for the window is older.
    if (const auto waiting = changes_.statusTexts.find(panel);
        waiting != changes_.statusTexts.end())
        waiting->second = text;
}

void Tmeasdata_man::KeepRunText(std::int32_t panel, const std::string& text) {
    // Panel 3 goes to index 1; a panel outside the kept range is ignored.
    if (panel >= kFirstRunPanel && panel < kFirstRunPanel + std::ssize(runStatusTexts_))
        runStatusTexts_[static_cast<std::size_t>(panel - kFirstRunPanel)] = text;
}

void Tmeasdata_man::ShowRunStatusTexts() {
    // The readouts of panels 0 and 1 are not kept: the channel shown before wrote its own
    // there, and this one's next reading writes its own.
    for (std::int32_t panel = 0; panel < kFirstRunPanel; ++panel) changes_.statusTexts[panel] = "";
    // Empty texts are sent too, so they overwrite what another channel left in these panels.
    for (std::size_t k = 0; k < runStatusTexts_.size(); ++k)
        changes_.statusTexts[kFirstRunPanel + static_cast<std::int32_t>(k)] = runStatusTexts_[k];
}

std::int32_t Tmeasdata_man::CurrentLinePointCount() const {
    return currentLine_ != nullptr ? currentLine_->Count() : 0;
}

void Tmeasdata_man::PointPicked(std::int32_t line, std::int32_t point) {
    if (resultList_ == nullptr) return;
    // Without a channel the pick goes through, whereas SetStatusText then shows nothing.
    if (channel_ != nullptr && !channel_->IsCurrentChannel()) return;
    TkxResultlist& list = *resultList_;
    list.CurrentMethod.RebuildIndex();
    if (list.CurrentMethod.Exists("Repeat interval")) {
        // Corrosion monitor: show the interval the picked rate point was computed from.
        TD_result& current = list.GetCurrentResult();
        if (point < 1 || point > current.Count()) return;
        Tztlinelist& intervals = current.AnalogLines;
        // One interval at most stays visible; the loop hides the others, including the one picked
        // before.
        for (std::int32_t i = 1; i <= intervals.Count(); ++i)
            intervals.GetLine(i)->Visible = i == point;
        changes_.corrosionGraphTitle = platform::FormatFloat("0", current.Get(1, point)) + "s  " +
                                       platform::FormatFloat("0.00E+0", current.Get(2, point)) +
                                       "ohm";
        return;
    }
    if (signalContainer_ == nullptr) return;
    // Cleared before the range checks, so a rejected pick leaves no earlier waveform behind.
    signalContainer_->Clear();
    if (line < 1 || line > list.Count()) return;
    TD_result& result = list.GetResult(line);
    // There may be fewer waveforms than points: with 10 points and 4 waveforms, picking point 5
    // ends here.
    if (point < 1 || point > result.Count() || result.OscLines.Count() < point) return;
    signalContainer_->AssignLine(1, *result.OscLines.GetLine(point), false);
    TZtLine& copy = *signalContainer_->GetLine(1);
    if (copy.Count() > 1)
        changes_.impedanceReadout = ImpedanceReadout{line, point, result.Get(1, point),
                                                     result.Get(2, point), result.Get(3, point)};
    else
        LayOverOnePeriod(copy);
    changes_.signalViewDue = true;
}

void Tmeasdata_man::LayOverOnePeriod(TZtLine& waveform) {
    // Row k gets k/32 as its first value, so row 8 gets 0.25 and row 32 gets 1; rows past 32 keep
    // theirs.
    const std::int32_t rows = std::min<std::int32_t>(waveform.Count(), 32);
    for (std::int32_t k = 1; k <= rows; ++k) waveform.Put(1, k, k / 32.0L);
}

void Tmeasdata_man::SetSignalMonitorACMode() { changes_.signalACMode = true; }

void Tmeasdata_man::ClearCurrentLine() {
    // The qualified name calls the base class's Clear directly, even if the result's own class
    // overrides it.
    if (currentLine_ != nullptr) currentLine_->TZtBaseVariableList::Clear();
}
