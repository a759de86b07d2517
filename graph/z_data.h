#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/one_based_array.h"
#include "graph/z_fielddefs.h"
#include "graph/z_lists.h"
#include "platform/extended.h"

class Tdataoutlook;
class TZtContainer;

// One curve: rows of x (column 1), y (2) and z (3) as 80-bit extended values, with a name and
// the values that travel with a measurement. Owned by its Tztlinelist (or by whoever made it).
class TZtLine : public TZtextendedList {
public:
    explicit TZtLine(std::int32_t capacity = 0);

    bool Visible = true;   // the curve is shown
    bool Included = true;  // the curve counts in range computations
    // Rows are still being appended by a live run (set by the data manager): the graph
    // control neither deletes nor drags its points, as other copies of the run follow the
    // row numbers.
    bool Recording = false;
    std::string Name;
    std::string Code = "000";  // only the first 3 characters are used (GetCode)
    std::int32_t Tag = 0;      // for the curve's owner
    // Data options 1..3 of the measurement: 1 "E_correction", 2 "Area", 3 "Cap0".
    OneBasedArray<long double, 3> DataOptions{};
    // Values 1..3 carried through Assign and the curve text.
    OneBasedArray<long double, 3> HeaderValues{};

    // Table copy, then Name, Tag and HeaderValues; Visible, Included, Code and DataOptions
    // stay. The source must be a TZtLine ("varlist: different variabletypes").
    void Assign(const TZtBaseVariableList& source) override;
    // i 1..3; platform::RangeError otherwise.
    void SetDataOption(std::int32_t i, long double v);
    // Adds (x, y, z) as row Count + 1. Inline with the stores: every measured point passes
    // here, and a call would spill the three values through memory once more.
    void Append(long double x, long double y, long double z) { StoreRow(Count() + 1, x, y, z); }
    // Advances Cursor by one and writes (x, y, z) there; the count rises when the cursor
    // passes it.
    void WriteAtCursor(long double x, long double y, long double z) {
        const std::int32_t row = Cursor() + 1;
        SetCursor(row);
        StoreRow(row, x, y, z);
    }
    void CopyZToY();
    // The first 3 characters of Code.
    std::string GetCode() const;

protected:
    bool IsAssignableFrom(const TZtBaseVariableList& source) const override;

private:
    // Stores (x, y, z) in row `row` (>= 1), growing the block and raising the count as needed.
    void StoreRow(std::int32_t row, long double x, long double y, long double z) {
        if (IsInBlock(3, row)) {
            MarkWritten(row);
            platform::WriteExtended(x, ElementAt(1, row));
            platform::WriteExtended(y, ElementAt(2, row));
            platform::WriteExtended(z, ElementAt(3, row));
            return;
        }
        PutRow(row, x, y, z);
    }
    // StoreRow's path when the row lies beyond the block. Taking the values along leaves no
    // x87 value live across the call, so the fast path keeps them in registers.
    void PutRow(std::int32_t row, long double x, long double y, long double z);
};

// The curves of a container or a result list. Items are owned (see Tztbaseobjectlist).
class Tztlinelist : public Tztbaseobjectlist<TZtLine> {
public:
    std::int32_t InitialCapacity = 0;  // rows given to every curve NewItem makes
    std::string Name;

    // Curve i (1-based), any number of curves; missing curves up to i are created. Throws
    // EztlistError "list index 0 out of bounds" for i < 1.
    TZtLine* GetLine(std::int32_t i);
    // InitialCapacity := 0; the count and every curve copied from source (curve Assign);
    // Name stays.
    void Assign(const Tztlinelist& source);
    // At least 2 curves, all with the row count of curve 1.
    bool SameLength() const;

protected:
    std::unique_ptr<TZtLine> NewItem() override;
};

// A text placed in data coordinates.
class Tdatalabel {
public:
    std::string Text;
    long double X = 0;
    long double Y = 0;
    long double Z = 0;
    std::int32_t HAlign = 0;  // 0 left, 1 centre, other right
    std::int32_t VAlign = 0;  // 0 bottom, 1 baseline, other top
    std::int32_t Tag = 0;     // given by the caller (the 2-D window: the label's direction)
    // Drawn; a graph that filters the marks below its data sets it before each drawing.
    bool Shown = true;
};

class Tdatalabellist : public Tztbaseobjectlist<Tdatalabel> {
public:
    Tdatalabel* GetLabel(std::int32_t i) { return GetItem(i); }

protected:
    std::unique_ptr<Tdatalabel> NewItem() override;
};

// What a container's client (a graph) must offer: a way to be repainted.
class IDataClient {
public:
    virtual ~IDataClient() = default;
    // Invalidate only; the client redraws completely in its next paint.
    virtual void Repaint() = 0;
};

// The attachment of one client to one container. Lives as long as its client. The container
// keeps a raw pointer to the link while it is attached; the link unregisters in its destructor
// and the container tells the link (kind 2) before it dies, so neither pointer can dangle.
class TZDlink {
public:
    // client: not owned; outlives the link.
    explicit TZDlink(IDataClient* client);
    TZDlink(const TZDlink&) = delete;
    TZDlink& operator=(const TZDlink&) = delete;
    ~TZDlink();

    IDataClient* Client() const { return client_; }
    // Unregisters from the old container, registers with the new one (or none), repaints.
    void SetContainer(TZtContainer* container);
    TZtContainer* GetContainer() const { return container_; }
    // Kind 2 from the own container: forget it, then repaint. Anything else: repaint.
    void ContainerChanged(TZtContainer* origin, std::int32_t kind);

    // Set by the client for its own use; the container's notifications never call it.
    std::function<void()> OnChange;

private:
    IDataClient* client_;                // not owned
    TZtContainer* container_ = nullptr;  // not owned; clears itself on kind 2
};

// Raised when a container chain would loop back on itself.
class ContainerChainError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A data container: curves, labels and the clients attached to it, told of every change.
// Containers chain master to slave: a change in a slave also reaches the master's clients.
// Links and chain neighbours are not owned; each is told before the container dies.
// GUI thread only; notifications run synchronously inside the changing call.
class TZtContainer : public TzBaseFields {
public:
    static constexpr std::int32_t kNotifyDestroyed = 2;
    static constexpr std::int32_t kNotifyChanged = 3;

    // Makes 16 flat demo curves of 32 points (FillDemoData).
    TZtContainer();
    ~TZtContainer() override;

    std::string Name = "noname";
    // How the point cursor reads z: 0 column 3, 1 the curve number, 2 ZConstant.
    std::int32_t ZMode = 0;
    long double ZConstant = 0;

    // Curves, 1-based. The list is owned unless ExternalLines.
    Tztlinelist& LineList() const { return *lines_; }
    Tdatalabellist& LabelList() { return labels_; }
    bool ExternalLines() const { return ownLines_ == nullptr; }
    const std::vector<TZDlink*>& ClientList() const { return clients_; }
    TZtContainer* MasterContainer() const { return master_; }
    TZtContainer* SlaveContainer() const { return slave_; }
    bool OwnOutlookOn() const { return ownOutlook_ != nullptr; }
    // Present while OwnOutlookOn; owned by the container.
    Tdataoutlook* OwnOutlook() const { return ownOutlook_.get(); }
    std::int32_t ActiveLine() const { return activeLine_; }
    std::int32_t PointCounter() const { return pointCounter_; }

    std::int32_t LineCount() const { return lines_->Count(); }
    // Curve i; missing curves are created.
    TZtLine* GetLine(std::int32_t i) { return lines_->GetLine(i); }
    // Get(column, row) of curve `curve`: 1e-12 for row < 1.
    long double GetValue(std::int32_t column, std::int32_t curve, std::int32_t row);
    void SetValue(std::int32_t column, std::int32_t curve, std::int32_t row, long double v);
    void AssignLine(std::int32_t i, const TZtLine& source, bool notify);
    // Copies source into curve 1 of an empty container, into the last curve when it has no
    // rows, else into a new curve.
    void AddLine(const TZtLine& source);
    // Creates curves up to i, makes curve i visible and active, restarts PointCounter.
    void SelectLine(std::int32_t i);
    void InsertLine(std::int32_t i);
    // Frees curve i (and every spare curve) when i <= LineCount; ActiveLine follows the curve
    // it named. A larger i does nothing.
    void DeleteLine(std::int32_t i);
    void Clear();
    // Appends (x, values[i-1], i) to curves 1..n, selecting curve n first when there are fewer
    // curves. values must hold n values (platform::RangeError). No notification of its own.
    void AddPoints(long double x, std::uint16_t n, std::span<const long double> values);
    // As AddPoints with (x, values[i-1], values[n+i-1]); values must hold 2n values.
    void AddPointsYZ(long double x, std::uint16_t n, std::span<const long double> values);
    void AddLabel(std::int32_t tag, const std::string& text, long double x, long double y,
                  long double z);
    void ClearLabels();
    // A list: use it instead of the own curves (never freed here; its owner keeps it alive
    // until the container is unshared or gone); the container's own list stays its own. None:
    // go back to an own, empty list when the curves were shared. Notifies unless given none.
    void ShareLineList(Tztlinelist* list);
    void SetOwnOutlook(bool on);
    // Widens [min, max] to the data of `column` over the visible, included curves; true when
    // it changed them.
    bool GetRange(std::int32_t column, long double& min, long double& max) const;

    void AddClient(TZDlink* link);
    void RemoveClient(TZDlink* link);
    // Tells every client (kind 2 destroyed, 3 changed); other kinds also go up the master chain.
    void NotifyClients(TZtContainer* origin, std::int32_t kind);
    void Notify(std::int32_t kind) { NotifyClients(this, kind); }
    void FillDemoData();

    // Chains `slave` (or none) below this container. The old slave and the new slave's old
    // master forget their links. Throws ContainerChainError when slave is this container or
    // one of its masters.
    void SetSlaveContainer(TZtContainer* slave);

    // Curve 1 when there is one; none otherwise.
    TZtBaseVariableList* CurrentRecord() override;

private:
    std::unique_ptr<Tztlinelist> ownLines_;  // null while the curves are shared
    Tztlinelist* lines_;                     // the own list or the shared one
    Tdatalabellist labels_;
    std::vector<TZDlink*> clients_;  // not owned, in attachment order
    TZtContainer* master_ = nullptr;
    TZtContainer* slave_ = nullptr;
    std::unique_ptr<Tdataoutlook> ownOutlook_;
    std::int32_t activeLine_ = 0;
    std::int32_t pointCounter_ = 0;
};

// The container placed on windows.
class TZtdata : public TZtContainer {
public:
    // Makes curve 1 (when missing) the current record, then binds field k to record r.
    TzField* Field(std::int32_t r, std::int32_t k) override;
    // A zero record at r, without notification.
    void InsertRecord(std::int32_t r) override;
    // Removes record r, then DataChanged.
    void DeleteRecord(std::int32_t r) override;
    // Notification 3.
    void DataChanged() override;
};
