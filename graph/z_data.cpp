/*
 * Stores plot curves as rows of three columns (x, y, z) and tells the attached links when the data
 * change. A container works on one line list, its own or a shared one, and finds value ranges over
 * the curves that are both visible and included. Each link passes a notification on to its client
 * as a repaint. Containers can be chained as master and slave, and a change in a slave also
 * travels up to the clients of its masters. Curves, rows and columns are counted from 1.
 */
#include "graph/z_data.h"

#include <algorithm>
#include <cmath>

#include "graph/z_pars.h"
#include "platform/errors.h"

namespace {

constexpr std::int32_t kDemoCurves = 16;
constexpr std::int32_t kDemoRows = 32;
// Keeps lo and hi apart for a single small value; for large values it disappears in rounding.
constexpr long double kRangeMargin = 1e-15L;
// Share of the data span added beyond an end that has to move, so that curves don't touch the
// frame.
constexpr long double kRangeWidening = 0.05L;

// Byte length of the first n UTF-8 characters of s (a character is never cut).
std::size_t Utf8Prefix(const std::string& s, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < s.size() && chars < n; ++chars) {
        ++pos;
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos;
}

}  // namespace

TZtLine::TZtLine(std::int32_t capacity) : TZtextendedList(3, capacity) {}

void TZtLine::Assign(const TZtBaseVariableList& source) {
    // Must come first: the cast below relies on this call having refused any source that is not a
    // TZtLine.
    TZtextendedList::Assign(source);
    const auto& line = static_cast<const TZtLine&>(source);  // checked by IsAssignableFrom
    Name = line.Name;
    Tag = line.Tag;
    HeaderValues = line.HeaderValues;
}

bool TZtLine::IsAssignableFrom(const TZtBaseVariableList& source) const {
    return dynamic_cast<const TZtLine*>(&source) != nullptr;
}

void TZtLine::SetDataOption(std::int32_t i, long double v) { DataOptions[i] = v; }

void TZtLine::PutRow(std::int32_t row, long double x, long double y, long double z) {
    Put(1, row, x);
    Put(2, row, y);
    Put(3, row, z);
}

void TZtLine::CopyZToY() {
    for (std::int32_t r = 1; r <= Count(); ++r) Put(2, r, Get(3, r));
}

// The limit is three characters, not three bytes, so the result can be longer than three bytes.
std::string TZtLine::GetCode() const { return Code.substr(0, Utf8Prefix(Code, 3)); }

TZtLine* Tztlinelist::GetLine(std::int32_t i) {
    // Live curve lists (split cycles, monitor intervals) pass GetItem's 10,000 items.
    if (i < 1) return GetItem(i);  // throws "list index 0 out of bounds"
    EnsureCount(i);
    return Items(i);
}

void Tztlinelist::Assign(const Tztlinelist& source) {
    if (&source == this) return;
    // NewItem reads this value, so lines created from here on reserve no rows in advance. It stays
    // 0 after the copy.
    InitialCapacity = 0;
    SetCount(source.Count());
    for (std::int32_t i = 1; i <= source.Count(); ++i) GetItem(i)->Assign(*source.Items(i));
}

// Fewer than two curves give false, as there is nothing to compare.
bool Tztlinelist::SameLength() const {
    if (Count() < 2) return false;
    const std::int32_t rows = Items(1)->Count();
    for (std::int32_t i = 2; i <= Count(); ++i)
        if (Items(i)->Count() != rows) return false;
    return true;
}

std::unique_ptr<TZtLine> Tztlinelist::NewItem() {
    return std::make_unique<TZtLine>(InitialCapacity);
}

std::unique_ptr<Tdatalabel> Tdatalabellist::NewItem() { return std::make_unique<Tdatalabel>(); }

TZDlink::TZDlink(IDataClient* client) : client_(client) {}

TZDlink::~TZDlink() {
    if (container_ != nullptr) container_->RemoveClient(this);
}

void TZDlink::SetContainer(TZtContainer* container) {
    // Detaching before attaching keeps a link from being listed twice when the same container is
    // set again. Null only detaches.
    if (container_ != nullptr) container_->RemoveClient(this);
    container_ = container;
    if (container_ != nullptr) container_->AddClient(this);
    if (client_ != nullptr) client_->Repaint();
}

void TZDlink::ContainerChanged(TZtContainer* origin, std::int32_t kind) {
    // The pointer is dropped before the repaint, so the client no longer reaches the dying
    // container through this link, and the link's destructor won't call into it later.
    if (kind == TZtContainer::kNotifyDestroyed && origin == container_) container_ = nullptr;
    if (client_ != nullptr) client_->Repaint();
}

// lines_ is set from ownLines_, so ownLines_ must be declared before it in the class. A new
// container starts with the demo curves, not empty.
TZtContainer::TZtContainer() : ownLines_(std::make_unique<Tztlinelist>()), lines_(ownLines_.get()) {
    FillDemoData();
}

TZtContainer::~TZtContainer() {
    // Runs while the lines still exist. Links to this container clear their pointer here, so the
    // list can then be emptied without calling RemoveClient.
    NotifyClients(this, kNotifyDestroyed);
    clients_.clear();
    if (master_ != nullptr && slave_ != nullptr) {
        // Closes the gap in the chain: with A above and B below, B becomes A's slave. The call
        // also clears this container's own master_ and slave_.
        master_->SetSlaveContainer(slave_);
    } else if (slave_ != nullptr) {
        slave_->master_ = nullptr;
    } else if (master_ != nullptr) {
        master_->SetSlaveContainer(nullptr);
    }
}

long double TZtContainer::GetValue(std::int32_t column, std::int32_t curve, std::int32_t row) {
    return GetLine(curve)->Get(column, row);
}

void TZtContainer::SetValue(std::int32_t column, std::int32_t curve, std::int32_t row,
                            long double v) {
    GetLine(curve)->Put(column, row, v);
}

void TZtContainer::AssignLine(std::int32_t i, const TZtLine& source, bool notify) {
    GetLine(i)->Assign(source);
    if (notify) Notify(kNotifyChanged);
}

void TZtContainer::AddLine(const TZtLine& source) {
    // An empty last curve is filled instead of leaving a gap: with three curves and the third
    // empty, the target is 3, otherwise 4.
    std::int32_t target = LineCount() + 1;
    if (LineCount() == 0)
        target = 1;
    else if (lines_->Items(LineCount())->Count() == 0)
        target = LineCount();
    lines_->EnsureCount(target);
    GetLine(target)->Assign(source);
    Notify(kNotifyChanged);
}

void TZtContainer::SelectLine(std::int32_t i) {
    TZtLine* line = GetLine(i);
    line->Visible = true;
    activeLine_ = i;
    pointCounter_ = 0;
    Notify(kNotifyChanged);
}

void TZtContainer::InsertLine(std::int32_t i) {
    lines_->Insert(i);
    SelectLine(i);
}

void TZtContainer::DeleteLine(std::int32_t i) {
    if (i > LineCount()) return;
    lines_->Delete(i);
    // The active curve keeps its identity: it moves down with the curves above i.
    if (activeLine_ >= i) --activeLine_;
    Notify(kNotifyChanged);
}

void TZtContainer::Clear() {
    lines_->Clear();
    labels_.Clear();
    Notify(kNotifyChanged);
}

// Adds one row to each of the first n curves, with the curve number as z. Clients are told only
// when curves have to be created, through SelectLine; otherwise the caller must notify.
void TZtContainer::AddPoints(long double x, std::uint16_t n, std::span<const long double> values) {
    // Checked before anything changes, so a short span leaves the curves as they were.
    if (values.size() < n) throw platform::RangeError();
    ++pointCounter_;
    if (LineCount() < n) SelectLine(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::array<long double, 3> row = {x, values[static_cast<std::size_t>(i - 1)],
                                                static_cast<long double>(i)};
        lines_->Items(i)->AddRow(row);
    }
}

// The values hold n y values followed by n z values: for n = 2, curve 1 takes values[0] and
// values[2], curve 2 takes values[1] and values[3].
void TZtContainer::AddPointsYZ(long double x, std::uint16_t n,
                               std::span<const long double> values) {
    if (values.size() < 2u * n) throw platform::RangeError();
    ++pointCounter_;
    if (LineCount() < n) SelectLine(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::array<long double, 3> row = {x, values[static_cast<std::size_t>(i - 1)],
                                                values[static_cast<std::size_t>(n + i - 1)]};
        lines_->Items(i)->AddRow(row);
    }
}

// Tells no client, so a series of labels can be added before one notification.
void TZtContainer::AddLabel(std::int32_t tag, const std::string& text, long double x, long double y,
                            long double z) {
    labels_.SetCount(labels_.Count() + 1);
    Tdatalabel* label = labels_.GetLabel(labels_.Count());
    label->Text = text;
    label->X = x;
    label->Y = y;
    label->Z = z;
    label->Tag = tag;
    label->HAlign = 0;
    label->VAlign = 0;
}

void TZtContainer::ClearLabels() {
    labels_.Clear();
    Notify(kNotifyChanged);
}

// A list passed in is not owned and must stay alive while the container uses it; the container's
// own list and its curves are freed. Null goes back to a new own list, or changes nothing if the
// own one is in use.
void TZtContainer::ShareLineList(Tztlinelist* list) {
    if (list != nullptr) {
        // The own list handed back is kept as it is: freeing it would leave the container
        // reading a dead list.
        if (list != ownLines_.get()) {
            ownLines_.reset();
            lines_ = list;
        }
        Notify(kNotifyChanged);
    } else if (ownLines_ == nullptr) {
        ownLines_ = std::make_unique<Tztlinelist>();
        lines_ = ownLines_.get();
    }
}

void TZtContainer::SetOwnOutlook(bool on) {
    // Switching on twice keeps the present outlook; without this return it would be replaced by a
    // new one.
    if (on == OwnOutlookOn()) return;
    if (on)
        ownOutlook_ = std::make_unique<Tdataoutlook>();
    else
        ownOutlook_.reset();
}

// min and max are read as well as written: they hold the present range, which is only ever
// widened. The result is true only if an end moved. Data from 0 to 10 against a range of -1 to 8
// leave min at -1 and set max to about 10.5, which is 10 plus 5 % of the span.
bool TZtContainer::GetRange(std::int32_t column, long double& min, long double& max) const {
    if (LineCount() == 0 || (LineCount() == 1 && lines_->Items(1)->Count() == 0)) return false;
    const auto counts = [](const TZtLine& line) { return line.Visible && line.Included; };
    // Non-finite values (a failed reading) are passed over: one of them would make the whole
    // range, and every pixel computed from it, meaningless.
    bool found = false;
    long double lo = 0;
    long double hi = 0;
    for (std::int32_t i = 1; i <= LineCount(); ++i) {
        const TZtLine* line = lines_->Items(i);
        if (!counts(*line)) continue;
        for (std::int32_t r = 1; r <= line->Count(); ++r) {
            const long double v = line->Get(column, r);
            if (!std::isfinite(v)) continue;
            if (!found) {
                lo = v - kRangeMargin;
                hi = v + kRangeMargin;
                found = true;
            }
            if (v > hi) hi = v;
            if (v < lo) lo = v;
        }
    }
    // False also when no counted curve holds a finite value; min and max then stay untouched.
    if (!found || (min <= lo && max >= hi)) return false;
    const long double span = hi - lo;
    if (min > lo) min = lo - span * kRangeWidening - kRangeMargin;
    if (max < hi) max = hi + span * kRangeWidening + kRangeMargin;
    return true;
}

void TZtContainer::AddClient(TZDlink* link) { clients_.push_back(link); }

void TZtContainer::RemoveClient(TZDlink* link) { std::erase(clients_, link); }

void TZtContainer::NotifyClients(TZtContainer* origin, std::int32_t kind) {
    // A client may detach (or detach another) while it is told; tell only links still attached.
    const std::vector<TZDlink*> snapshot = clients_;
    for (TZDlink* link : snapshot)
        if (std::find(clients_.begin(), clients_.end(), link) != clients_.end())
            link->ContainerChanged(origin, kind);
    // A destruction concerns only this container's own links; the masters live on and hear of the
    // changed chain through SetSlaveContainer.
    if (kind == kNotifyDestroyed) return;
    if (master_ != nullptr && master_ != origin) master_->NotifyClients(origin, kind);
}

void TZtContainer::FillDemoData() {
    lines_->Clear();
    // Set before SetValue creates the curves, as NewItem takes the row capacity from it.
    lines_->InitialCapacity = kDemoRows;
    lines_->SetCapacity(kDemoCurves);
    for (std::int32_t i = 1; i <= kDemoCurves; ++i)
        for (std::int32_t j = 1; j <= kDemoRows; ++j) {
            SetValue(1, i, j, j);
            SetValue(2, i, j, 0);
            SetValue(3, i, j, i);
        }
}

void TZtContainer::SetSlaveContainer(TZtContainer* slave) {
    // Walks from this container up through its masters, so a slave that is this container or
    // stands above it is refused before any pointer changes. A loop would make NotifyClients and
    // this walk run without end. Null never matches and just detaches the present slave.
    for (TZtContainer* c = this; c != nullptr; c = c->master_)
        if (c == slave)
            throw ContainerChainError("container " + slave->Name +
                                      " cannot be chained below itself");
    // The old slave is released before slave_ is overwritten, or it would go on notifying this
    // container.
    if (slave_ != nullptr) slave_->master_ = nullptr;
    // The new slave leaves its old master, which would otherwise keep pointing at it.
    if (slave != nullptr && slave->master_ != nullptr) slave->master_->slave_ = nullptr;
    slave_ = slave;
    if (slave_ != nullptr) slave_->master_ = this;
    NotifyClients(this, kNotifyChanged);
}

// Curve 1 stands for the record; without curves there is none, and the result is null.
TZtBaseVariableList* TZtContainer::CurrentRecord() {
    return LineCount() > 0 ? lines_->Items(1) : nullptr;
}

TzField* TZtdata::Field(std::int32_t r, std::int32_t k) {
    // Called for its effect, not its result: it creates curve 1 in an empty container, where
    // CurrentRecord would give null.
    GetLine(1);
    return TZtContainer::Field(r, k);
}

void TZtdata::InsertRecord(std::int32_t r) { TZtContainer::InsertRecord(r); }

// The clients are told after the row is gone, so their repaint sees the shortened data.
// InsertRecord leaves telling them to the caller's DataChanged.
void TZtdata::DeleteRecord(std::int32_t r) {
    TZtContainer::DeleteRecord(r);
    DataChanged();
}

void TZtdata::DataChanged() { Notify(kNotifyChanged); }
