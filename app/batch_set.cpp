/*
 * Builds a batch's parameter tree and gives its lines typed access, editing, visibility rules and
 * summary texts. A line lives in one row of the list under parameter 1: column 1 holds the kind as
 * an index, column 2 the summary text with the property set below it. Changing a kind or a
 * property leaves the shown flags and the summary as they were, so the kind rule has to be applied
 * again first and the summary built after it, because the summary reads those flags.
 */
#include "app/batch_set.h"

#include <algorithm>
#include <array>

#include "platform/number_text.h"

namespace {

constexpr std::uint8_t kBatchLineListType = 12;
constexpr std::int32_t kKindColumn = 1;
constexpr std::int32_t kPropertiesColumn = 2;
constexpr std::int32_t kMethodparsId = 61;
constexpr char kMethodFolderName[] = "Method folder";

p_parrecord Record(std::string name, std::int32_t id, ParameterKind kind) {
    p_parrecord r;
    r.Name = std::move(name);
    r.Id = id;
    r.Kind = kind;
    r.InUse = true;
    r.Visible = true;
    return r;
}

p_parrecord ActionListRecord() {
    p_parrecord r = Record("Actionlist", 1, ParameterKind::ListCount);
    r.HasChildren = true;
    r.ChildSetType = kDynamicListSetType;
    r.ListType = kBatchLineListType;
    r.Rows = 5;
    r.Units = "lines";
    return r;
}

p_parrecord MethodFolderRecord(const std::filesystem::path& programFolder) {
    p_parrecord r = Record(kMethodFolderName, 2, ParameterKind::String);
    // Forward slashes and a closing "/" are the form SetMethodFolder also stores, so a file name
    // can be appended directly.
    r.Text = (programFolder / "BatchFiles").generic_string() + "/";
    return r;
}

p_parrecord OcpValueRecord() {
    p_parrecord r = Record("OCPvalue", 3, ParameterKind::Float);
    r.Value = 10;
    r.Min = -10;
    r.Max = 10;
    r.Units = "s";
    r.Format = "0.000##";
    return r;
}

}  // namespace

std::string BatchLineLimitText() {
    return "A batch holds at most " + platform::IntToStr(kMaxBatchLines) +
           " lines; split it into two batch files";
}

Tbatchset::Tbatchset(const std::filesystem::path& programFolder) {
    ExpandInline = true;
    ListLayout = false;
    // The accessors below address these three parameters by position, so the order here must match
    // Lines() and MethodFolder().
    Param(1).Init(ActionListRecord());
    Param(2).Init(MethodFolderRecord(programFolder));
    Param(3).Init(OcpValueRecord());
}

Tdynamiclistparameters& Tbatchset::Lines() {
    // The cast is unchecked: it relies on ActionListRecord asking for kDynamicListSetType as the
    // child set.
    return static_cast<Tdynamiclistparameters&>(*Param(1).ChildSet);
}

std::int32_t Tbatchset::LineCount() { return Lines().RowCount(); }

BatchLineKind Tbatchset::LineKind(std::int32_t n) {
    const std::int32_t index = Lines().Items(kKindColumn, n).Working.Index;
    // The index is checked before the cast, so -1 or 8 reads as Empty and no value outside the
    // enumeration reaches the switch in KindShowsProperty.
    if (index < 0 || index > static_cast<std::int32_t>(BatchLineKind::LoadMethod))
        return BatchLineKind::Empty;
    return static_cast<BatchLineKind>(index);
}

void Tbatchset::SetLineKind(std::int32_t n, BatchLineKind kind) {
    Lines().Items(kKindColumn, n).Working.Index = static_cast<std::int32_t>(kind);
}

Tmethodparameter& Tbatchset::SummaryCell(std::int32_t n) {
    return Lines().Items(kPropertiesColumn, n);
}

Tmethodparameters& Tbatchset::LineProperties(std::int32_t n) { return *SummaryCell(n).ChildSet; }

const std::string& Tbatchset::MethodFolder() { return Param(2).Working.Text; }

void Tbatchset::SetMethodFolder(std::string_view folder) {
    std::string text(folder);
    std::replace(text.begin(), text.end(), '\\', '/');
    while (!text.empty() && text.back() == '/') text.pop_back();
    Param(2).Working.Text = text + "/";
}

void Tbatchset::AddLine() { InsertLine(LineCount() + 1); }

void Tbatchset::InsertLine(std::int32_t before) {
    // Tested before the list is touched, so at 161 lines the throw leaves both the rows and the
    // stored count unchanged.
    if (LineCount() >= kMaxBatchLines) throw BatchError(BatchLineLimitText());
    Lines().InsertRow(before);
    // The list parameter keeps its own row count beside the child set's rows; it is copied after
    // every insertion or deletion so that the two agree.
    Param(1).Working.Rows = LineCount();
}

void Tbatchset::DeleteLine(std::int32_t n) {
    if (LineCount() <= 1) return;
    Lines().DeleteRow(n);
    Param(1).Working.Rows = LineCount();
}

// Works on the record's Id, not its position in the set. No id is shown for two kinds, so
// switching a line's kind swaps one group of properties for another.
bool KindShowsProperty(BatchLineKind kind, std::int32_t id) {
    switch (kind) {
        case BatchLineKind::Empty:
        case BatchLineKind::LoopEnd:
            return false;
        case BatchLineKind::DefineMethod:
            return id == kMethodparsId;
        case BatchLineKind::ExecuteMethod:
            return id == 2 || id == 3 || id == 10 || id == 51;
        case BatchLineKind::Loop:
            return id == 6 || id == 7 || id == 11;
        case BatchLineKind::DirectCommand:
            return id == 8 || id == 9 || (id >= 21 && id <= 26) || id == 38 || id == 39;
        case BatchLineKind::EditMethod:
            return id >= 31 && id <= 33;
        case BatchLineKind::LoadMethod:
            return id == 1;
    }
    return false;
}

void ApplyLineKind(BatchLineKind kind, Tmethodparameters& properties) {
    for (std::int32_t i = 1; i <= properties.Count(); ++i) {
        // A reference, so the flag is set in the parameter itself; the values of hidden properties
        // stay and reappear when the kind is switched back.
        p_parrecord& r = properties.Param(i).Working;
        r.Visible = KindShowsProperty(kind, r.Id);
    }
}

// The first shown property that has something to say decides the text, so the order of the set
// matters. A boolean that is off is passed over, and one that is on gives its bare name; others
// give name, value and unit, as in "Wait=5s".
std::string LineSummary(Tmethodparameters& properties) {
    for (std::int32_t i = 1; i <= properties.Count(); ++i) {
        Tmethodparameter& property = properties.Param(i);
        const p_parrecord& r = property.Working;
        if (!r.Visible) continue;
        const bool isBoolean = r.Kind == ParameterKind::Boolean;
        if (isBoolean && !r.Flag) continue;
        // A method is named by the display text of its first parameter; without a filled child set
        // it falls through to the name=value form.
        if (r.Id == kMethodparsId && property.ChildSet && property.ChildSet->Count() > 0)
            return property.ChildSet->Param(1).GetDisplayText();
        std::string summary = property.ShortName();
        if (!isBoolean) summary += "=" + property.GetDisplayText() + property.UnitText();
        return summary;
    }
    return {};
}

void RefreshAllLines(Tbatchset& batch) {
    for (std::int32_t n = 1; n <= batch.LineCount(); ++n) {
        Tmethodparameters& properties = batch.LineProperties(n);
        ApplyLineKind(batch.LineKind(n), properties);
        batch.SummaryCell(n).Working.Text = LineSummary(properties);
    }
}

std::string MethodFolderFieldText(Tbatchset& batch) {
    std::string text = batch.MethodFolder();
    // Only the local copy loses the slash; the stored folder keeps it, and SetMethodFolder adds it
    // again when the field's text comes back.
    if (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}
