/*
 * Holds a measured curve together with the data objects stored beside it, and turns them into one
 * file section and back. A fixed table gives each data object its type number, name, kind and the
 * place its value lives; the constructor turns each row into an item of DataObjects whose pointers
 * lead into the result itself. Writing first works out which items have something to store, then
 * appends a count, the section name and those items. Reading finds each stored item by its type
 * number and fills the curve or list that item points to. The running charge and energy sums work
 * on the same curve, row by row, and carry on from the last row already summed.
 */
#include "data/kxresultfiles_result.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/data_object_fields.h"
#include "platform/output_buffer.h"

namespace {

constexpr std::int32_t kInitialRows = 32;
constexpr char kSectionName[] = "Data Objects";

// Where the value of a default data object lives in a fresh result.
enum class Binding {
    // The result is itself a curve, so this item points back to the object that owns it.
    OwnCurve,
    AnalogLines,
    // The First... bindings keep the list, not a curve: BoundLine looks up curve 1 on each call,
    // so the list may be refilled after binding.
    FirstPretreatment,
    FirstOcp,
    InItem,
    // The item's LineList is left unset, so the reader has to consume its data without storing it.
    NoList,
    FirstRsCs,
    OscLines
};

struct DefaultDataObject {
    std::uint16_t type;
    std::string_view name;  // as stored; the writer pads to 16
    DataObjectKind kind;
    Binding binding;
};

// Row order matters: row n becomes item n, and UpdatePresentFlags addresses items by that number,
// so item 2 is type 1 and item 8 is type 7. The type numbers are what the section stores and what
// reading matches on.
constexpr std::array<DefaultDataObject, kDataObjectCount> kDefaultDataObjects = {{
    {0, "primary_data    ", DataObjectKind::DataLine, Binding::OwnCurve},
    {1, "analog_data     ", DataObjectKind::LineList, Binding::AnalogLines},
    {2, "pretreatmentdata", DataObjectKind::DataLine, Binding::FirstPretreatment},
    {3, "ocpdata         ", DataObjectKind::DataLine, Binding::FirstOcp},
    {4, "ocp             ", DataObjectKind::Extended, Binding::InItem},
    {5, "primary_datalist", DataObjectKind::LineList, Binding::NoList},
    {6, "RsCs_data", DataObjectKind::DataLine, Binding::FirstRsCs},
    {7, "osc_data        ", DataObjectKind::LineList, Binding::OscLines},
}};

// Only curve 1 decides: a list whose first curve is empty counts as empty even if later curves
// hold points.
bool FirstCurveHasPoints(const Tztlinelist& list) {
    return list.Count() >= 1 && list.Items(1)->Count() > 0;
}

}  // namespace

// A directly bound curve wins over the first curve of a list. The result is null for the other
// kinds and for an item bound to neither.
TZtLine* TD_itemrecord::BoundLine() const {
    if (Kind != DataObjectKind::DataLine) return nullptr;
    if (Line) return Line;
    return FirstLineOf ? FirstLineOf->GetLine(1) : nullptr;
}

// Searches from the end, so the last item wins if a type occurs twice; null when no item has it.
TD_resultitem* TD_resultlist::FindType(std::uint16_t type) {
    for (std::int32_t i = Count(); i >= 1; --i)
        if (Items(i)->Current.Type == type) return Items(i);
    return nullptr;
}

std::unique_ptr<TD_resultitem> TD_resultlist::NewItem() {
    return std::make_unique<TD_resultitem>();
}

TD_result::TD_result(TkxResultlist* owner) : TZtLine(kInitialRows), OwnerList(owner) {
    BindDataObjects();
    OperationalSet.RebuildIndex();
}

TD_result::~TD_result() = default;

// The records hold plain pointers to this object and its member lists, so they are valid only
// while the result stays at its address.
void TD_result::BindDataObjects() {
    DataObjects.SetCount(kDataObjectCount);
    for (std::int32_t i = 1; i <= kDataObjectCount; ++i) {
        const DefaultDataObject& row = kDefaultDataObjects[static_cast<std::size_t>(i - 1)];
        TD_itemrecord record;
        record.Type = row.type;
        record.Name = std::string(row.name);
        record.Kind = row.kind;
        switch (row.binding) {
            case Binding::OwnCurve:
                record.Line = this;
                break;
            case Binding::AnalogLines:
                record.LineList = &AnalogLines;
                break;
            case Binding::FirstPretreatment:
                record.FirstLineOf = &PretreatmentLines;
                break;
            case Binding::FirstOcp:
                record.FirstLineOf = &OcpLines;
                break;
            case Binding::InItem:
                break;
            case Binding::NoList:
                break;
            case Binding::FirstRsCs:
                record.FirstLineOf = &RsCsLines;
                break;
            case Binding::OscLines:
                record.LineList = &OscLines;
                break;
        }
        TD_resultitem& item = *DataObjects.Items(i);
        item.Default = record;
        item.ResetItem();
    }
}

// The items keep their bindings and only lose their Present flags. IntegratedRows returns to 0
// together with the sums, so the next integration starts again at row 1.
void TD_result::Clear() {
    TZtextendedList::Clear();
    Title.clear();
    Saved = false;
    PeakList.Clear();
    for (std::int32_t i = 1; i <= 3; ++i) SummaryValues[i] = 0;
    Charge = AnodicEnergy = CathodicEnergy = AnodicCharge = CathodicCharge = 0;
    IntegratedRows = 0;
    TimeColumn = false;
    RowTimes.clear();
    TableNote.clear();
    ColumnNames.clear();
    for (std::int32_t i = 1; i <= DataObjects.Count(); ++i)
        DataObjects.Items(i)->Current.Present = false;
}

void TD_result::DeleteFirst(std::int32_t n) {
    TZtLine::DeleteFirst(n);
    // The count follows the rows that moved up: with 10 rows written and 4 deleted, 6 remain; with
    // 3 written and 5 deleted it stops at 0.
    CsvRowsWritten = std::max(0, CsvRowsWritten - n);
}

void TD_result::DeletePointCurves(std::int32_t row) {
    if (row >= 1 && row <= OscLines.Count()) OscLines.Delete(row);
    MethodSet.RebuildIndex();
    // Outside a corrosion monitor the analog curves are one per analog input, not per point.
    if (MethodSet.Exists("Repeat interval") && row >= 1 && row <= AnalogLines.Count())
        AnalogLines.Delete(row);
}

void TD_result::UpdatePresentFlags() {
    auto item = [this](std::int32_t i) -> TD_itemrecord& { return DataObjects.Items(i)->Current; };
    // The main curve is stored even without rows, so a written section has at least one item.
    item(1).Present = true;
    // Items 5 and 6 are switched off on each call, so writing leaves them out, although
    // ReadDataObjects accepts their types.
    item(5).Present = false;
    item(6).Present = false;
    for (std::int32_t i : {3, 4, 7}) {
        const TZtLine* line = item(i).BoundLine();
        item(i).Present = line && line->Count() > 0;
    }
    for (std::int32_t i : {2, 8})
        item(i).Present = item(i).LineList && FirstCurveHasPoints(*item(i).LineList);
}

// Adds only the rows after IntegratedRows, so it can be called repeatedly while the curve grows.
// With column 1 at 0, 0.5, 1 and column 2 at 2, 2, -1, the rows add 1, 1 and -0.5: Charge 1.5,
// AnodicCharge 2, CathodicCharge -0.5.
void TD_result::IntegrateCharge() {
    if (IntegratedRows == 0)
        Charge = AnodicEnergy = CathodicEnergy = AnodicCharge = CathodicCharge = 0;
    const std::int32_t count = Count();
    // Row 1 has no row before it and borrows the spacing to row 2, or 1 when it stands alone;
    // later rows replace this value.
    long double dt = count >= 2 ? Get(1, 2) - Get(1, 1) : 1.0L;
    for (std::int32_t i = IntegratedRows + 1; i <= count; ++i) {
        if (i > 1) dt = Get(1, i) - Get(1, i - 1);
        const long double y = Get(2, i);
        const long double charge = y * dt;
        const long double energy = y * Get(3, i) * dt;
        // Rounded to double after each row, so later rows add up the same whether they come in one
        // call or several.
        Charge = static_cast<double>(Charge + charge);
        if (y > 0) {
            AnodicEnergy = static_cast<double>(AnodicEnergy + energy);
            AnodicCharge = static_cast<double>(AnodicCharge + charge);
        } else {
            CathodicEnergy = static_cast<double>(CathodicEnergy + energy);
            CathodicCharge = static_cast<double>(CathodicCharge + charge);
        }
    }
    IntegratedRows = count;
}

void TD_result::WriteDataObjects(std::string& stream) {
    platform::OutputBuffer out(stream);
    WriteDataObjects(out);
}

// The count stands in front of the items, so the flags are settled and counted before anything is
// appended.
void TD_result::WriteDataObjects(platform::OutputBuffer& out) {
    const std::uint64_t start = out.Position();  // positions count from the section's start
    // This reference is used between calls that append through out, so both must keep writing to
    // the same string.
    std::string& stream = out.Text();
    UpdatePresentFlags();
    std::int32_t present = 0;
    for (std::int32_t i = 1; i <= DataObjects.Count(); ++i)
        if (DataObjects.Items(i)->Current.Present) ++present;
    AppendIntegerField(stream, present);
    AppendNameField(stream, kSectionName);
    for (std::int32_t i = 1; i <= DataObjects.Count(); ++i) {
        TD_itemrecord& item = DataObjects.Items(i)->Current;
        if (!item.Present) continue;
        AppendIntegerField(stream, item.Type);
        AppendNameField(stream, item.Name);
        switch (item.Kind) {
            case DataObjectKind::Extended:
                AppendExtendedField(stream, item.ExtendedValue);
                break;
            case DataObjectKind::Integer:
                AppendIntegerField(stream, item.IntegerValue);
                break;
            case DataObjectKind::Boolean:
                AppendBooleanField(stream, item.BooleanValue);
                break;
            case DataObjectKind::DataLine:
                // BoundLine cannot be null here: UpdatePresentFlags marks such an item present
                // only when it has a curve.
                AppendDataLine(out, *item.BoundLine());
                break;
            case DataObjectKind::LineList:
                if (item.LineList)
                    AppendLineList(out, *item.LineList);
                else
                    AppendLineList(out, Tztlinelist());
                break;
        }
        // Taken after the value, so it is the offset of the item's end, not of its start.
        item.StreamPosition = static_cast<std::int32_t>(out.Position() - start);
    }
    Saved = true;
}

void TD_result::ReadDataObjects(std::string_view section) {
    for (std::int32_t i = 1; i <= DataObjects.Count(); ++i)
        DataObjects.Items(i)->Current.Present = false;
    DataObjectReader reader(section);
    const std::int32_t count = reader.IntegerField();
    reader.NameField();  // the section name is not checked
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::int32_t type = reader.IntegerField();
        reader.NameField();  // nor are the item names
        // The kind comes from the table and not from the section, so an unknown type has no known
        // length and cannot be skipped; reading stops with an exception. The range check comes
        // before the cast because 65536 would otherwise wrap to type 0.
        TD_resultitem* found = type >= 0 && type <= 0xFFFF
                                   ? DataObjects.FindType(static_cast<std::uint16_t>(type))
                                   : nullptr;
        if (!found) throw ETD_dataerror();
        TD_itemrecord& item = found->Current;
        item.Present = true;
        switch (item.Kind) {
            case DataObjectKind::Extended:
                item.ExtendedValue = reader.ExtendedField();
                break;
            case DataObjectKind::Integer:
                item.IntegerValue = reader.IntegerField();
                break;
            case DataObjectKind::Boolean:
                item.BooleanValue = reader.BooleanField();
                break;
            case DataObjectKind::DataLine:
                // For type 0 the bound curve is this result, so the rows go into its own curve.
                reader.DataLine(*item.BoundLine());
                break;
            case DataObjectKind::LineList:
                if (item.LineList) {
                    reader.LineList(*item.LineList);
                } else {
                    // No list takes this item; it is read all the same so that the items
                    // behind it are found.
                    Tztlinelist unused;
                    reader.LineList(unused);
                }
                break;
        }
    }
}
