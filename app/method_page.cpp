/*
 * Keeps the parameter grid, the technique tree, the access level box and the method history in
 * step with the current method of the bound result list. A choice of technique, level or history
 * entry first commits the value being typed; if that is refused, the control is put back and the
 * choice is dropped. Otherwise the method is changed or loaded, and the view is told to show it.
 * The choice rules derive unit prefixes and the analog input rows from other parameters, so they
 * run before the grid refill that shows their results. The result list and configurator can be
 * exchanged through Rebind, so the method is looked up on each use.
 */
#include "app/method_page.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "data/kxresultlist.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_tree.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/range_choice.h"
#include "parameters/set_snapshot.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kServiceItem[] = "Service";
using method_set_values::kDconfigPosition;
using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

// Channels by "Analog inputs" choice 1..10.
constexpr std::array<std::int32_t, 10> kAnalogChannels = {2, 4, 8, 16, 24, 32, 40, 48, 56, 64};

// The current parameters that show in the prefix of the chosen current range.
constexpr std::array<std::string_view, 6> kRangedCurrents = {"I start",   "I end",     "I step",
                                                             "Ivertex 1", "Ivertex 2", "Iscanrate"};
// Kept apart from the list above because these follow the range only while "DynamicVertexes" is
// switched on.
constexpr std::array<std::string_view, 2> kDynamicVertexCurrents = {"DynamicVertexes.I max",
                                                                    "DynamicVertexes.I min"};

// Techniques differ in the parameters they have, so an absent one is skipped without an error.
void SetPrefixWhenPresent(Tmethodparameters& method, std::string_view path, std::int32_t prefix) {
    if (method.Exists(path)) method.ParamByName(path).Working.Prefix = prefix;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    // The overload with an error code returns false for a missing or unreachable path instead of
    // throwing; a folder gives false too.
    return fs::is_regular_file(path, error);
}

}  // namespace

void AccessLevelBox::EnsureService() {
    // With two entries in the box the new one lands at index 2, the service level. Further calls
    // add nothing.
    if (items_.size() < 3) items_.emplace_back(kServiceItem);
}

void AccessLevelBox::Select(std::int32_t level) {
    // The bound is the current number of items, so the service level can be selected only after
    // EnsureService. The throw comes before the assignment and leaves the old selection standing.
    if (level < 0 || level >= static_cast<std::int32_t>(items_.size()))
        throw platform::RangeError("access level " + platform::IntToStr(level) +
                                   " is not in the box");
    selected_ = level;
}

bool ServiceControlsShown(std::int32_t level) { return level == kLevelService; }

void MethodHistory::Assign(std::vector<std::string> entries) {
    // Taken over as given, with no selection; the duplicate and length rules are applied in Add.
    entries_ = std::move(entries);
    selected_ = -1;
}

void MethodHistory::Add(std::string_view path) {
    std::string entry(path);
    // Entries are kept without their extension, taken as a dot and three characters: "run.kmf" has
    // 7 characters and keeps 3, "run". The size test stops the unsigned subtraction from wrapping
    // on a shorter text, which becomes empty.
    if (entry.find('.') != std::string::npos)
        entry.resize(entry.size() >= 4 ? entry.size() - 4 : 0);
    // The settings file keeps each entry on one line, without blanks at its ends ("run .kmf"
    // would come back as "run"); such a file stays out of the history.
    if (!platform::FitsIniValue(entry)) return;
    // Erasing first makes a repeated path move to the top instead of appearing twice. The cut to
    // kMaxEntries then drops entries from the bottom, the ones added longest ago unless a choice
    // has reordered them.
    std::erase(entries_, entry);
    entries_.insert(entries_.begin(), std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
    selected_ = 0;
}

void MethodHistory::MoveToTop(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(entries_.size()))
        throw platform::RangeError("method history entry " + platform::IntToStr(index) +
                                   " does not exist");
    // The two entries trade places and the others stay put: A, B, C with index 2 becomes C, B, A.
    // The check above also rejects index 0 on an empty list, so the first entry exists here.
    std::swap(entries_[0], entries_[static_cast<std::size_t>(index)]);
    selected_ = 0;
}

int HistoryEntryTextLeft(int rectLeft, int rectWidth, int textWidth) {
    if (textWidth <= rectWidth) return rectLeft;
    // Text that is too wide is aligned to the right edge, so the end of the path stays visible and
    // its beginning is cut. With left 10, width 100 and text 150 the result is -40 less the
    // margin.
    return rectLeft + rectWidth - kHistoryTextMargin - textWidth;
}

std::int32_t AnalogInputCount(Tmethodparameters& method) {
    if (!method.Exists("Analog inputs")) return 0;
    const std::int32_t choice = method.ParamByName("Analog inputs").Working.Index;
    // Choices count from 1 and the table from 0, so choice 3 gives 8 channels. Choice 0, a choice
    // above 10 and a missing parameter give no channels.
    if (choice < 1 || choice > static_cast<std::int32_t>(kAnalogChannels.size())) return 0;
    return kAnalogChannels[static_cast<std::size_t>(choice - 1)];
}

std::int32_t IntervalTimePrefix(std::uint16_t dconfig) {
    // Bit 4 is tested first and outranks bit 2: 6 gives -2, 2 gives -1, and 1 gives 0.
    if (dconfig & 4u) return -2;
    if ((dconfig & 2u) == 0) return 0;
    return -1;
}

void ApplyMethodChoiceRules(Tmethodparameters& method) {
    if (method.Exists("Interval time")) {
        const auto dconfig =
            static_cast<std::uint16_t>(method.Param(kDconfigPosition).Working.IntValue);
        method.ParamByName("Interval time").Working.Prefix = IntervalTimePrefix(dconfig);
    }
    if (method.Exists("Current Range")) {
        const std::int32_t range = method.ParamByName("Current Range").Working.Index;
        // Rejected before any current parameter gets a new prefix.
        if (range < 0 || range > 255)
            throw platform::RangeError("current range " + platform::IntToStr(range) +
                                       " is outside 0..255");
        const std::int32_t prefix = CurrentRangePrefix(range);
        for (std::string_view name : kRangedCurrents) SetPrefixWhenPresent(method, name, prefix);
        if (method.Exists("DynamicVertexes") && method.ParamByName("DynamicVertexes").Working.Flag)
            for (std::string_view path : kDynamicVertexCurrents)
                SetPrefixWhenPresent(method, path, prefix);
    }
    if (method.Exists("Analog inputs")) {
        if (!method.Exists("Data Options")) return;
        const std::int32_t n = AnalogInputCount(method);
        constexpr std::string_view kListPath = "Data Options.AnalogInputData";
        // The cast yields null when the child set is absent or is not a dynamic list; the rows are
        // then left alone.
        auto* list = method.Exists(kListPath) ? dynamic_cast<Tdynamiclistparameters*>(
                                                    method.ParamByName(kListPath).ChildSet.get())
                                              : nullptr;
        // Rows are rebuilt and their names written only when the count changes, so applying the
        // rules again does not overwrite existing texts.
        if (list != nullptr && list->RowCount() != n) {
            list->SetCount(n);
            method.ParamByName(kListPath).Working.Rows = n;
            // The row count has just changed, so the index is renewed before the loop looks up
            // "Id[1]" to "Id[n]" by name.
            list->RebuildIndex();
            for (std::int32_t k = 1; k <= n; ++k) {
                const std::string id = "Id[" + platform::IntToStr(k) + "]";
                if (list->Exists(id))
                    list->ParamByName(id).Working.Text = "channel " + platform::IntToStr(k);
            }
        }
    }
    method.RebuildIndex();
}

std::int32_t StoredAccessLevel(Tmethodparameters& method) {
    return DconfigAccessLevel(
        static_cast<std::uint16_t>(method.Param(kDconfigPosition).Working.IntValue));
}

IMethodPageView::~IMethodPageView() = default;

// The result list and configurator are held by address, so each must live until Rebind replaces it
// or the page is no longer used.
MethodPage::MethodPage(IMethodPageView& view, TkxResultlist& results,
                       Tmethodconfigurator& configurator, ParameterFramework& framework,
                       platform::IMessageSink& messages)
    : view_(view),
      results_(&results),
      configurator_(&configurator),
      framework_(framework),
      messages_(messages) {}

Tmethodparameters& MethodPage::Method() { return results_->CurrentMethod; }

// Only exchanges the pointers; the grid, tree and box keep showing the earlier method until
// another call refreshes them.
void MethodPage::Rebind(TkxResultlist& results, Tmethodconfigurator& configurator) {
    results_ = &results;
    configurator_ = &configurator;
}

void MethodPage::TechniqueChosen(std::uint16_t techniqueWord) {
    if (!view_.CommitGridEdit()) {
        // The tree goes back to the technique the method still has.
        configurator_->SelectTechniqueNode(view_.TechniqueTree());
        return;
    }
    Tmethodparameters& method = Method();
    // The word carries the method group in its high byte and the technique in its low byte: 0x0203
    // sets 2 and 3.
    method.Param(kMethodPosition).Working.Index = techniqueWord >> 8;
    method.Param(kTechniquePosition).Working.Index = techniqueWord & 0xFF;
    // The rules called next ask which parameters exist, so the index has to match the new choice
    // first.
    method.RebuildIndex();
    MethodChoiceChanged();
}

bool MethodPage::TreeKeyDown(bool isEndKey, bool ctrlDown) {
    if (!isEndKey || !ctrlDown) return false;
    // The entry must be in the box before the level is chosen, or Select would throw. The key
    // counts as handled even when a refused grid edit stops the change of level.
    accessBox_.EnsureService();
    AccessLevelChosen(kLevelService);
    return true;
}

void MethodPage::AccessLevelChosen(std::int32_t level) {
    if (!view_.CommitGridEdit()) {
        view_.AccessBoxChanged();  // the box shows the level the method still has
        return;
    }
    // Select comes first because it throws on a level not in the box, before the configurator or
    // the method is touched.
    accessBox_.Select(level);
    configurator_->SetAccessLevel(level, Method());
    Method().RebuildIndex();
    view_.RefillGrid();
    view_.ShowServiceControls(ServiceControlsShown(level));
    view_.ApplyLevelToBatchEditor(level);
    view_.AccessBoxChanged();
}

void MethodPage::ApplyLoadedAccessLevel() {
    // A stored level above the service level is capped, so Select finds an entry for it once
    // EnsureService has run.
    const std::int32_t level = std::min(StoredAccessLevel(Method()), kLevelService);
    if (level == kLevelService) accessBox_.EnsureService();
    accessBox_.Select(level);
    framework_.AccessLevel = level;
    view_.ShowServiceControls(ServiceControlsShown(level));
    view_.AccessBoxChanged();
}

void MethodPage::MethodChoiceChanged() {
    ApplyMethodChoiceRules(Method());
    view_.RefillGrid();
}

void MethodPage::MethodLoaded() {
    // The grid is filled here and again by the last step, because the choice rules may alter
    // prefixes and rows after the first fill.
    ShowLoadedMethod();
    ApplyLoadedAccessLevel();
    MethodChoiceChanged();
}

void MethodPage::ReloadStoredMethod(const fs::path& methodFile) {
    // A missing file is no error: the present method simply stays.
    if (!FileExists(methodFile)) return;
    LoadWhole([&] {
        Method().LoadMethodFile(methodFile);
        Method().RebuildIndex();
    });
    ShowLoadedMethod();
    ApplyLoadedAccessLevel();
}

void MethodPage::LoadMethodFile(const std::filesystem::path& path) {
    LoadWhole([&] { Method().LoadMethodFile(path); });
}

void MethodPage::LoadWhole(const std::function<void()>& load) { LoadAllOrNothing(Method(), load); }

void MethodPage::HistoryEntryChosen(std::int32_t index) {
    // Covers -1, the value for no selection, which MoveToTop would answer with an exception.
    if (index < 0 || index >= static_cast<std::int32_t>(history_.Entries().size())) return;
    const std::string text = history_.Entries()[static_cast<std::size_t>(index)];
    if (text.empty()) return;
    // A value still typed into the grid belongs to the method that is about to be replaced.
    if (!view_.CommitGridEdit()) {
        view_.HistoryChanged();
        return;
    }
    // Entries carry no extension, so both are tried; when both files exist, the method file wins
    // over the data file.
    if (FileExists(text + ".kmf")) {
        LoadMethodFile(text + ".kmf");
    } else if (FileExists(text + ".kdf")) {
        LoadWhole([&] { results_->LoadMethodFromDataFile(text + ".kdf"); });
    } else {
        messages_.ShowMessage(platform::MessageKind::Information, "file not available");
        return;
    }
    ShowLoadedMethod();
    // Reached only after a load that did not throw, so a failed one leaves the order of the
    // history unchanged.
    history_.MoveToTop(index);
    view_.HistoryChanged();
    ApplyLoadedAccessLevel();
    MethodChoiceChanged();
}

void MethodPage::AddToHistory(std::string_view path) {
    history_.Add(path);
    view_.HistoryChanged();
    MethodChoiceChanged();
}

void MethodPage::ShowLoadedMethod() {
    view_.RefillGrid();
    configurator_->SelectTechniqueNode(view_.TechniqueTree());
}
