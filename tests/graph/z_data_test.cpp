/*
 * Exercises the curve containers that feed a graph: rows in a curve, curves in a list, the list in
 * a container, and the typed fields that read curve 1 as records. Changes are observed through a
 * shared log: a container tells its attached links, each link asks its client to repaint, and the
 * client appends its name. Containers also form master and slave chains, along which a change
 * travels upwards. Curves, rows and columns are numbered from 1, and asking for a missing curve
 * creates it. Attaching a client already repaints it, so tests clear the log before the step they
 * measure.
 */
#include "graph/z_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graph/z_pars.h"
#include "platform/errors.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// A graph stand-in that writes "<name>" into a shared log each time it is asked to repaint.
class LoggingClient : public IDataClient {
public:
    // The log is borrowed, not owned, so it has to be declared before the clients that write to
    // it.
    LoggingClient(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void Repaint() override { log_->push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// A client with its link, attached to a container.
struct Graph {
    // The link is given the client's address first and attached in the body, when both members
    // exist. Attaching triggers a repaint, so the log holds one entry per Graph at this point.
    Graph(std::string name, std::vector<std::string>* log, TZtContainer* container)
        : client(std::move(name), log), link(&client) {
        link.SetContainer(container);
    }
    // Members are destroyed in reverse order, so the link goes first, while the client it points
    // to is still alive. Swapping these two would also initialise the link before the client.
    LoggingClient client;
    TZDlink link;
};

// A curve of `rows` rows (r, 10r, 100r).
void FillLine(TZtLine& line, std::int32_t rows) {
    // Rows are appended, so a curve that already has rows keeps them. Row 3, for example, is (3,
    // 30, 300), which lets a value be traced back to its row and column.
    for (std::int32_t r = 1; r <= rows; ++r) line.Append(r, 10.0L * r, 100.0L * r);
}

// An empty container with `curves` curves of `rows` rows each.
void Reshape(TZtContainer& data, std::int32_t curves, std::int32_t rows) {
    // A new container starts with demo curves, which must go first. GetLine then creates curve i,
    // so rows = 0 still gives the requested number of curves, all empty.
    data.LineList().Clear();
    for (std::int32_t i = 1; i <= curves; ++i) FillLine(*data.GetLine(i), rows);
}

// Covers the defaults of a new curve, the two ways of writing rows, and the 1-based option and
// header arrays.
TEST(TZtLine, NewCurveAndRowWriters) {
    TZtLine line(0);
    EXPECT_EQ(line.Columns(), 3);
    EXPECT_TRUE(line.Visible);
    EXPECT_TRUE(line.Included);
    EXPECT_EQ(line.Code, "000");
    EXPECT_EQ(line.Tag, 0);

    line.Append(1, 2, 3);
    line.Append(4, 5, 6);
    // Writing at the cursor replaces existing rows, whereas Append adds behind them. Row 1 changes
    // from (1, 2, 3) to (7, 8, 9).
    line.WriteAtCursor(7, 8, 9);  // cursor 0 -> row 1, count stays 2
    EXPECT_EQ(line.Cursor(), 1);
    EXPECT_EQ(line.Count(), 2);
    EXPECT_THAT(Column(line, 1), ElementsAre(7, 4));
    // This replaces row 2, so the write after it lands on row 3, one beyond the count, and makes
    // the curve grow.
    line.WriteAtCursor(1, 1, 1);
    line.WriteAtCursor(10, 11, 12);  // passes the count
    EXPECT_EQ(line.Count(), 3);
    EXPECT_THAT(Column(line, 3), ElementsAre(9, 1, 12));

    // Column 2 held 8, 1, 11 before this call, so the check below can tell a real copy from
    // unchanged data.
    line.CopyZToY();
    EXPECT_THAT(Column(line, 2), ElementsAre(9, 1, 12));

    // Data options and header values are numbered 1..3, as every caller names them.
    line.SetDataOption(2, 0.5L);
    line.SetDataOption(3, 7.0L);
    EXPECT_EQ(line.DataOptions[2], 0.5L);
    EXPECT_EQ(line.DataOptions[3], 7.0L);
    line.HeaderValues[3] = 9.0L;
    EXPECT_EQ(line.HeaderValues[3], 9.0L);
    // Iteration starts at the element with index 1, so the value stored at index 3 is seen in
    // third place.
    EXPECT_THAT(line.HeaderValues, ElementsAre(0, 0, 9));
    EXPECT_THROW(line.SetDataOption(0, 1), platform::RangeError);
    EXPECT_THROW(line.SetDataOption(4, 1), platform::RangeError);
    // These are the nearest indexes outside 1..3. Reading them has to throw as well, not just
    // writing through SetDataOption.
    for (std::int32_t i : {0, 4}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(static_cast<void>(line.DataOptions[i]), platform::RangeError);
        EXPECT_THROW(static_cast<void>(line.HeaderValues[i]), platform::RangeError);
    }
}

TEST(TZtLine, GetCodeKeepsThreeCharacters) {
    // The limit counts characters, not bytes: the micro sign takes two bytes in UTF-8, so its
    // three-character result is four bytes long. The literals are split after \xB5 because the
    // following A, B and C would otherwise be read as more hex digits.
    const std::pair<const char*, const char*> cases[] = {{"ABCD", "ABC"},
                                                         {"AB", "AB"},
                                                         {"", ""},
                                                         {"\xC2\xB5"
                                                          "ABC",
                                                          "\xC2\xB5"
                                                          "AB"}};
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        TZtLine line;
        line.Code = code;
        EXPECT_EQ(line.GetCode(), expected);
    }
}

// Code, Visible, Included and DataOptions belong to the target and survive the assignment. The
// source gets values different from the defaults so that an accidental copy would show.
TEST(TZtLine, AssignCopiesRowsNameTagAndHeaderValuesOnly) {
    TZtLine source;
    FillLine(source, 3);
    source.Name = "scan 1";
    source.Tag = 7;
    source.HeaderValues = {1, 2, 3};
    source.Code = "XYZ";
    source.Visible = false;
    source.DataOptions = {4, 5, 6};

    TZtLine target;
    // Set before Assign and different from the source's default of true, to show that the target
    // keeps its own flag.
    target.Included = false;
    target.Assign(source);
    EXPECT_THAT(Column(target, 2), ElementsAre(10, 20, 30));
    EXPECT_EQ(target.Name, "scan 1");
    EXPECT_EQ(target.Tag, 7);
    EXPECT_THAT(target.HeaderValues, ElementsAre(1, 2, 3));
    EXPECT_EQ(target.Code, "000");
    EXPECT_TRUE(target.Visible);
    EXPECT_FALSE(target.Included);
    EXPECT_THAT(target.DataOptions, ElementsAre(0, 0, 0));

    // This list has three columns like a curve, yet it is refused: a matching width is not enough,
    // the source has to be a curve.
    const TZtextendedList plain(3, 1);
    EXPECT_THAT([&] { target.Assign(plain); },
                ThrowsMessage<EztlistError>(StrEq("varlist: different variabletypes")));
}

TEST(Tztlinelist, GetLineAssignAndSameLength) {
    Tztlinelist list;
    // Must be set before GetLine, because the capacity is given to curves as they are created.
    // Asking for curve 3 of an empty list creates curves 1 and 2 too.
    list.InitialCapacity = 50;
    EXPECT_EQ(list.GetLine(3)->Capacity(), 50);
    EXPECT_EQ(list.Count(), 3);

    struct Case {
        std::vector<std::int32_t> rows;
        bool same;
    };
    // At least two curves are needed for a true result, so an empty list and a single curve give
    // false. Two curves without rows do count as equally long.
    const Case cases[] = {
        {{}, false}, {{4}, false}, {{4, 4}, true}, {{4, 4, 3}, false}, {{0, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        Tztlinelist lines;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            FillLine(*lines.GetLine(static_cast<std::int32_t>(i + 1)), c.rows[i]);
        EXPECT_EQ(lines.SameLength(), c.same);
    }

    Tztlinelist source;
    source.Name = "source";
    FillLine(*source.GetLine(1), 2);
    FillLine(*source.GetLine(2), 5);
    source.GetLine(2)->Name = "second";
    list.Name = "target";
    list.Assign(source);
    // The list had three curves and a capacity of 50. After Assign it has the source's two curves
    // and a capacity of 0, but keeps its own name.
    EXPECT_EQ(list.InitialCapacity, 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetLine(2)->Count(), 5);
    EXPECT_EQ(list.GetLine(2)->Name, "second");
    EXPECT_EQ(list.Name, "target");
}

// Pins the start state that other tests rely on: 16 curves of 32 rows, where row j of curve i is
// (j, 0, i). ActiveLine 0 means that no curve is selected.
TEST(TZtdata, NewContainerHoldsSixteenFlatDemoCurves) {
    TZtdata data;
    EXPECT_EQ(data.Name, "noname");
    EXPECT_EQ(data.LineCount(), 16);
    EXPECT_EQ(data.LineList().InitialCapacity, 32);
    EXPECT_EQ(data.CurrentRecord(), data.GetLine(1));
    EXPECT_EQ(data.ActiveLine(), 0);
    EXPECT_EQ(data.ZMode, 0);
    EXPECT_EQ(data.ZConstant, 0.0L);
    EXPECT_EQ(data.PointCounter(), 0);
    EXPECT_EQ(data.MasterContainer(), nullptr);
    EXPECT_EQ(data.SlaveContainer(), nullptr);
    EXPECT_EQ(data.LabelList().Count(), 0);
    EXPECT_FALSE(data.ExternalLines());
    EXPECT_FALSE(data.OwnOutlookOn());
    for (std::int32_t i = 1; i <= 16; ++i) {
        SCOPED_TRACE(i);
        const TZtLine& line = *data.GetLine(i);
        ASSERT_EQ(line.Count(), 32);
        for (std::int32_t j = 1; j <= 32; ++j) {
            EXPECT_EQ(line.Get(1, j), j);
            EXPECT_EQ(line.Get(2, j), 0);
            EXPECT_EQ(line.Get(3, j), i);
        }
    }
}

// Reading is not free of side effects here: a curve number beyond the count adds the curves up to
// it.
TEST(TZtdata, GetValueCreatesMissingCurves) {
    TZtdata data;
    Reshape(data, 3, 2);
    // Row 0 returns 1e-12 instead of throwing, but curves 4 and 5 are created all the same.
    EXPECT_EQ(data.GetValue(2, 5, 0), 1e-12L);
    EXPECT_EQ(data.LineCount(), 5);
    EXPECT_EQ(data.GetLine(4)->Count(), 0);
    // Curve 5 exists by now but is empty, so row 1 is beyond its end and throws, unlike row 0.
    EXPECT_THAT([&] { data.GetValue(2, 5, 1); },
                ThrowsMessage<EztlistError>(StrEq(" varlist : reading beyond max element")));
    // Writing extends the curve: curve 2 had two rows and has four after row 4 is set.
    data.SetValue(3, 2, 4, 7.25L);
    EXPECT_EQ(data.GetValue(3, 2, 4), 7.25L);
    EXPECT_EQ(data.GetLine(2)->Count(), 4);
}

// The new curve reuses the last one if that has no rows and is added behind it otherwise. With
// rows {3, 0} the copy goes into curve 2, with {3, 1} into a new curve 3.
TEST(TZtdata, AddLineFillsAnEmptyLastCurve) {
    TZtLine source;
    FillLine(source, 2);
    source.Name = "new";
    struct Case {
        const char* name;
        std::vector<std::int32_t> rows;  // rows of the curves before
        std::int32_t target;
        std::int32_t lineCount;
    };
    const Case cases[] = {
        {"no curves", {}, 1, 1},
        {"last curve empty", {3, 0}, 2, 2},
        {"last curve filled", {3, 1}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtdata data;
        data.LineList().Clear();
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            FillLine(*data.GetLine(static_cast<std::int32_t>(i + 1)), c.rows[i]);
        std::vector<std::string> log;
        Graph graph("g", &log, &data);
        log.clear();
        data.AddLine(source);
        EXPECT_EQ(data.LineCount(), c.lineCount);
        EXPECT_EQ(data.GetLine(c.target)->Name, "new");
        EXPECT_EQ(data.GetLine(c.target)->Count(), 2);
        // One repaint per added curve, whether it was reused or newly created.
        EXPECT_THAT(log, ElementsAre("g"));
    }
}

TEST(TZtdata, AssignLineCopiesIntoCurveIAndNotifiesOnlyWhenAsked) {
    TZtLine source;
    FillLine(source, 2);
    source.Name = "copy";
    TZtdata data;
    Reshape(data, 2, 4);
    std::vector<std::string> log;
    Graph graph("g", &log, &data);
    log.clear();

    // Curve 4 does not exist yet: curves 3 and 4 are made, curve 4 takes the copy.
    data.AssignLine(4, source, false);
    // Creating the missing curves has to stay as quiet as the copy itself when no notification is
    // asked for.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(data.LineCount(), 4);
    EXPECT_EQ(data.GetLine(3)->Count(), 0);
    EXPECT_EQ(data.GetLine(4)->Name, "copy");
    EXPECT_THAT(Column(*data.GetLine(4), 2), ElementsAre(10, 20));

    data.AssignLine(1, source, true);
    EXPECT_THAT(log, ElementsAre("g"));
    // The curve had four rows and now has two, so the copy replaces the old rows instead of adding
    // to them.
    EXPECT_THAT(Column(*data.GetLine(1), 1), ElementsAre(1, 2));
    EXPECT_EQ(data.GetLine(2)->Count(), 4);
}

// A measurement adds one row to several curves per call, and a repaint each time would be costly
// to the log checks here: the first call selects the last curve and repaints, the later ones leave
// that to the caller.
TEST(TZtdata, AddPointsSelectsTheLastCurveOnce) {
    TZtdata data;
    Reshape(data, 2, 0);
    std::vector<std::string> log;
    Graph graph("g", &log, &data);
    log.clear();

    const std::array<long double, 4> y = {1, 2, 3, 4};
    data.AddPoints(0.5L, 4, y);
    // Two curves existed and four values arrive, so curves 3 and 4 are made and the last one
    // becomes active.
    EXPECT_EQ(data.LineCount(), 4);
    EXPECT_EQ(data.ActiveLine(), 4);
    // The call that makes the selection leaves the counter at 0, and the next one raises it to 1.
    EXPECT_EQ(data.PointCounter(), 0);
    EXPECT_THAT(log, ElementsAre("g"));  // from the selection only
    for (std::int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(data.GetLine(i)->Count(), 1);
        EXPECT_EQ(data.GetValue(1, i, 1), 0.5L);
        EXPECT_EQ(data.GetValue(2, i, 1), i);
        // With AddPoints the y value is stored in the z column as well.
        EXPECT_EQ(data.GetValue(3, i, 1), i);
    }
    data.AddPoints(0.75L, 4, y);
    EXPECT_EQ(data.PointCounter(), 1);
    EXPECT_EQ(log.size(), 1u);  // no notification of its own

    // The values come in two blocks, first the y of each curve and then the z. With two curves,
    // curve 2 takes element 2 as y (20) and element 4 as z (200).
    const std::array<long double, 4> yz = {10, 20, 100, 200};
    data.AddPointsYZ(1.0L, 2, yz);
    EXPECT_EQ(data.GetValue(2, 2, 3), 20);
    EXPECT_EQ(data.GetValue(3, 2, 3), 200);
    // Curve 3 was not part of that call and keeps its two rows, so curves can differ in length.
    EXPECT_EQ(data.GetLine(3)->Count(), 2);

    // Five curves need five values and three y/z pairs need six, but both arrays hold four. The
    // check comes before any curve is made, as the unchanged line count shows.
    EXPECT_THROW(data.AddPoints(0, 5, y), platform::RangeError);
    EXPECT_THROW(data.AddPointsYZ(0, 3, yz), platform::RangeError);
    EXPECT_EQ(data.LineCount(), 4);
}

// The active number has to follow its curve when curves below it disappear. Deleting the active
// curve itself selects the one before, and 0 once curve 1 was the active one.
TEST(TZtdata, DeleteLineKeepsTheActiveCurve) {
    struct Case {
        std::int32_t active;
        std::int32_t deleted;
        std::int32_t activeAfter;
        std::int32_t linesAfter;
    };
    const Case cases[] = {
        {3, 3, 2, 4},  // the active curve itself
        {3, 1, 2, 4},  // below the active curve: it moves down with it
        {3, 4, 3, 4},  // above: unchanged
        {3, 6, 3, 5},  // beyond LineCount: nothing happens
        {1, 1, 0, 4}, {0, 2, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " delete " << c.deleted);
        TZtdata data;
        Reshape(data, 5, 1);
        // Each curve is named after its original number, so it can be recognised after the others
        // have moved.
        for (std::int32_t i = 1; i <= 5; ++i) data.GetLine(i)->Name = std::to_string(i);
        // Active 0 stands for no selection, which is the start state. SelectLine cannot be used
        // for it, as it throws for 0.
        if (c.active > 0) data.SelectLine(c.active);
        data.DeleteLine(c.deleted);
        EXPECT_EQ(data.ActiveLine(), c.activeAfter);
        EXPECT_EQ(data.LineCount(), c.linesAfter);
        if (c.active > 0 && c.active != c.deleted) {
            EXPECT_EQ(data.GetLine(c.activeAfter)->Name, std::to_string(c.active));
        }
    }
    // Number 0 throws, whereas a number beyond the line count is silently ignored.
    TZtdata data;
    EXPECT_THAT([&] { data.DeleteLine(0); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :cannot delete item")));
}

TEST(TZtdata, SelectAndInsertLine) {
    TZtdata data;
    Reshape(data, 2, 1);
    // A hidden curve becomes visible when it is selected.
    data.GetLine(2)->Visible = false;
    data.SelectLine(2);
    EXPECT_TRUE(data.GetLine(2)->Visible);
    data.GetLine(1)->Name = "first";
    // The new curve takes place 1, becomes the active one and pushes the former first curve to
    // place 2.
    data.InsertLine(1);
    EXPECT_EQ(data.LineCount(), 3);
    EXPECT_EQ(data.ActiveLine(), 1);
    EXPECT_EQ(data.GetLine(2)->Name, "first");
    EXPECT_THAT([&] { data.SelectLine(0); },
                ThrowsMessage<EztlistError>(StrEq("list index 0 out of bounds")));
    // The failed selection must leave the previous one in force.
    EXPECT_EQ(data.ActiveLine(), 1);
}

TEST(TZtdata, ClientsAreToldInOrderAndUpTheMasterChain) {
    std::vector<std::string> log;
    TZtdata a, b, c;
    // Builds the chain a -> b -> c, with a as the topmost master.
    a.SetSlaveContainer(&b);
    b.SetSlaveContainer(&c);
    Graph a1("a1", &log, &a), b1("b1", &log, &b), c1("c1", &log, &c), c2("c2", &log, &c);
    log.clear();

    // A container's own clients come first, in the order they were attached, followed by those of
    // its master and so on to the top.
    c.Notify(TZtContainer::kNotifyChanged);
    EXPECT_THAT(log, ElementsAre("c1", "c2", "b1", "a1"));
    log.clear();
    // A change travels upwards only, so the clients of the slave c hear nothing of it.
    b.Clear();
    EXPECT_THAT(log, ElementsAre("b1", "a1"));
    log.clear();
    a.ClearLabels();
    EXPECT_THAT(log, ElementsAre("a1"));

    // Kind 2 never travels up; a link only forgets its own container.
    log.clear();
    // The first argument names the container that is going away. It is b, not the c that these
    // links are attached to, so they keep their container although their clients are repainted.
    c.NotifyClients(&b, TZtContainer::kNotifyDestroyed);
    EXPECT_THAT(log, ElementsAre("c1", "c2"));
    EXPECT_EQ(c1.link.GetContainer(), &c);
}

// The containers are held by pointers so that the middle, the last and the first of a chain can be
// destroyed in turn while the others live on.
TEST(TZtdata, DestroyingAContainerRepairsTheChain) {
    std::vector<std::string> log;
    auto a = std::make_unique<TZtdata>();
    auto b = std::make_unique<TZtdata>();
    auto c = std::make_unique<TZtdata>();
    a->SetSlaveContainer(b.get());
    b->SetSlaveContainer(c.get());
    Graph a1("a1", &log, a.get()), b1("b1", &log, b.get());
    log.clear();

    b.reset();                                  // A -> B -> C becomes A -> C
    EXPECT_THAT(log, ElementsAre("b1", "a1"));  // B's clients told kind 2; then A rechained
    // The link outlives its container here, so its pointer has to be cleared for the link's own
    // destructor.
    EXPECT_EQ(b1.link.GetContainer(), nullptr);
    EXPECT_EQ(a->SlaveContainer(), c.get());
    EXPECT_EQ(c->MasterContainer(), a.get());

    c.reset();  // the last one: A keeps no slave
    EXPECT_EQ(a->SlaveContainer(), nullptr);

    auto d = std::make_unique<TZtdata>();
    a->SetSlaveContainer(d.get());
    a.reset();  // the first one: D keeps no master
    EXPECT_EQ(d->MasterContainer(), nullptr);
    EXPECT_EQ(a1.link.GetContainer(), nullptr);
}

// A slave has one master at a time. Taking it over must clear the former master's pointer, or that
// pointer would dangle once the slave is destroyed.
TEST(TZtdata, ChainingASlaveTwiceLeavesNoDanglingMaster) {
    TZtdata a, b;
    auto s = std::make_unique<TZtdata>();
    a.SetSlaveContainer(s.get());
    b.SetSlaveContainer(s.get());
    EXPECT_EQ(a.SlaveContainer(), nullptr);
    EXPECT_EQ(s->MasterContainer(), &b);
    s.reset();
    EXPECT_EQ(b.SlaveContainer(), nullptr);
    EXPECT_EQ(a.SlaveContainer(), nullptr);

    TZtdata c, d;
    c.SetSlaveContainer(&d);
    // Chaining a container to itself or to its own master would close a loop with no top where
    // upward notification could end. Both attempts throw and leave the chain as it was.
    EXPECT_THROW(c.SetSlaveContainer(&c), ContainerChainError);
    EXPECT_THROW(d.SetSlaveContainer(&c), ContainerChainError);
    EXPECT_EQ(c.SlaveContainer(), &d);
    EXPECT_EQ(d.SlaveContainer(), nullptr);
    c.SetSlaveContainer(nullptr);
    EXPECT_EQ(d.MasterContainer(), nullptr);
}

TEST(TZDlink, AttachmentOutlivesNeitherSide) {
    std::vector<std::string> log;
    TZtdata first, second;
    {
        Graph g("g", &log, &first);
        EXPECT_THAT(log, ElementsAre("g"));  // repainted on attaching
        EXPECT_THAT(first.ClientList(), ElementsAre(&g.link));
        // Moving to another container takes the link out of the first one's client list, so it is
        // never registered in both.
        g.link.SetContainer(&second);
        EXPECT_TRUE(first.ClientList().empty());
        EXPECT_THAT(second.ClientList(), ElementsAre(&g.link));
    }
    EXPECT_TRUE(second.ClientList().empty());  // the link unregistered when it died

    LoggingClient client("c", &log);
    TZDlink link(&client);
    {
        // The reverse order of lifetimes: the container dies in this block while the link goes on
        // living. The link is emptied and its client repainted once.
        TZtdata doomed;
        link.SetContainer(&doomed);
        log.clear();
    }
    EXPECT_EQ(link.GetContainer(), nullptr);
    EXPECT_THAT(log, ElementsAre("c"));
}

TEST(TZtdata, SharedLineListSurvivesTheContainer) {
    // Declared outside the block so that it outlives the container that borrows it.
    Tztlinelist shared;
    FillLine(*shared.GetLine(1), 4);
    std::vector<std::string> log;
    {
        TZtdata data;
        Graph g("g", &log, &data);
        log.clear();
        data.ShareLineList(&shared);
        EXPECT_TRUE(data.ExternalLines());
        EXPECT_EQ(data.LineCount(), 1);
        EXPECT_THAT(log, ElementsAre("g"));
        data.ShareLineList(nullptr);  // back to an own, empty list; no notification
        EXPECT_FALSE(data.ExternalLines());
        EXPECT_EQ(data.LineCount(), 0);
        EXPECT_THAT(log, ElementsAre("g"));
        // Repeats the return while the container already has its own list. After that it borrows
        // the list again and dies in that state, so the checks below show that it does not free
        // what it borrowed.
        data.ShareLineList(nullptr);
        data.ShareLineList(&shared);
    }
    EXPECT_EQ(shared.Count(), 1);
    EXPECT_EQ(shared.GetLine(1)->Count(), 4);

    // Sharing the container's own list keeps it: there is nothing to free.
    TZtdata own;
    Graph g("own", &log, &own);
    log.clear();
    own.ShareLineList(&own.LineList());
    EXPECT_FALSE(own.ExternalLines());
    EXPECT_EQ(own.LineCount(), 16);
    EXPECT_EQ(own.GetValue(3, 16, 32), 16);
    // The lists stay the same, but clients are still notified as for a foreign list.
    EXPECT_THAT(log, ElementsAre("own"));
}

TEST(TZtdata, GetRangeWidensOnlyTheExceededSide) {
    struct Case {
        const char* name;
        long double min, max;
        bool result;
        long double minAfter, maxAfter;
    };
    // y runs from 2 to 10: the span 8 widens by 0.4 on each moved side.
    const Case cases[] = {
        {"inside the data", 5, 6, true, 1.6L, 10.4L},
        {"around the data", 0, 20, false, 0, 20},
        {"only max exceeded", 0, 6, true, 0, 10.4L},
        {"only min exceeded", 5, 20, true, 1.6L, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtdata data;
        data.LineList().Clear();
        TZtLine& curve = *data.GetLine(1);
        // The extremes 2 and 10 sit in the middle, so taking the first and last row as limits
        // would fail.
        for (long double y : {5.0L, 2.0L, 10.0L, 7.0L}) curve.Append(0, y, 0);
        FillLine(*data.GetLine(2), 3);  // y up to 30, hidden
        data.GetLine(2)->Visible = false;
        FillLine(*data.GetLine(3), 3);  // y up to 30, excluded
        data.GetLine(3)->Included = false;
        long double min = c.min, max = c.max;
        EXPECT_EQ(data.GetRange(2, min, max), c.result);
        // The 1e-15 margins are far below double's resolution at these magnitudes.
        EXPECT_NEAR(static_cast<double>(min), static_cast<double>(c.minAfter), 1e-12);
        EXPECT_NEAR(static_cast<double>(max), static_cast<double>(c.maxAfter), 1e-12);
    }

    TZtdata empty;
    Reshape(empty, 2, 0);
    long double min = 5, max = 6;
    EXPECT_FALSE(empty.GetRange(2, min, max));
    // Now there are rows, but one curve is hidden and the other excluded, which has to count as no
    // data.
    Reshape(empty, 2, 3);
    empty.GetLine(1)->Visible = false;
    empty.GetLine(2)->Included = false;
    EXPECT_FALSE(empty.GetRange(2, min, max));
    // Without usable data the caller's limits must come back untouched.
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 6);
}

TEST(TZtdata, LabelsAndOwnOutlook) {
    TZtdata data;
    std::vector<std::string> log;
    Graph g("g", &log, &data);
    log.clear();
    data.AddLabel(1, "first", 1, 2, 3);
    // Marks the first label, to show that adding another one leaves its alignment alone.
    data.LabelList().GetLabel(1)->HAlign = 2;
    data.AddLabel(5, "second", 4, 5, 6);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(data.LabelList().GetLabel(1)->HAlign, 2);
    EXPECT_EQ(data.LabelList().GetLabel(1)->Text, "first");

    // A spare label comes back with its old alignment, which AddLabel resets.
    data.LabelList().GetLabel(2)->VAlign = 2;
    // Lowering the count takes the second label off the list but keeps the object for reuse, so
    // the alignment set just before is still in it.
    data.LabelList().SetCount(1);
    data.AddLabel(9, "third", 7, 8, 9);
    const Tdatalabel& third = *data.LabelList().GetLabel(2);
    EXPECT_EQ(third.Text, "third");
    EXPECT_EQ(third.Tag, 9);
    EXPECT_EQ(third.Z, 9);
    EXPECT_EQ(third.VAlign, 0);
    EXPECT_EQ(third.HAlign, 0);

    data.ClearLabels();
    EXPECT_EQ(data.LabelList().Count(), 0);
    // Adding labels was quiet, so this single entry comes from clearing them.
    EXPECT_THAT(log, ElementsAre("g"));

    data.SetOwnOutlook(true);
    // The outlook object exists only while the option is on, so this is asserted before the
    // pointer is used.
    ASSERT_TRUE(data.OwnOutlookOn());
    EXPECT_EQ(data.OwnOutlook()->linestyle, 1);
    data.SetOwnOutlook(false);
    EXPECT_EQ(data.OwnOutlook(), nullptr);
}

// Records the layout hook so the offset update can be checked.
class LayoutProbe : public TzBaseFields {
public:
    // Holds one entry per hook call, in order: true if offsets or sizes moved, false for a mere
    // change of name.
    std::vector<bool> calls;
    void RecordLayoutChanged(bool changed) override { calls.push_back(changed); }
};

// Offsets are running sums of the type sizes: float 10, integer 4, boolean 1 and string 48 bytes.
// That gives 0, 10, 14 and 15, and a record of 15 + 48 = 63 bytes.
TEST(TzFieldlist, OffsetsFollowTheFieldTypes) {
    LayoutProbe fields;
    TzFieldlist& list = fields.fieldcollection();
    EXPECT_EQ(list.Owner(), &fields);
    TzField* f0 = list.Add();
    list.Add()->SetFieldtype(TzDatatype::ztInteger);
    list.Add()->SetFieldtype(TzDatatype::ztBoolean);
    list.Add()->SetFieldtype(TzDatatype::ztString);
    EXPECT_EQ(f0->Fieldname(), "col0");
    EXPECT_EQ(list.Items(3)->Fieldname(), "col3");
    EXPECT_EQ(f0->FloatFormat, "0.####");
    std::vector<std::int32_t> offsets;
    for (std::int32_t i = 0; i < list.Count(); ++i) offsets.push_back(list.Items(i)->Offset());
    EXPECT_THAT(offsets, ElementsAre(0, 10, 14, 15));
    EXPECT_EQ(list.RecordSize(), 63);

    // Starts afresh so that only the three setter calls below are counted.
    fields.calls.clear();
    f0->SetFieldtype(TzDatatype::ztInteger);
    // The first field shrinks from 10 to 4 bytes, so the last one moves from 15 to 4 + 4 + 1 = 9.
    EXPECT_EQ(list.Items(3)->Offset(), 9);
    f0->SetFieldname("col0");   // same name: not marked changed
    f0->SetFieldname("other");  // a new name runs the update, layout unchanged
    EXPECT_THAT(fields.calls, ElementsAre(true, false));

    f0->SetFieldname("");
    // An empty field name falls back to the class name for display.
    EXPECT_EQ(f0->DisplayName(), "TzField");
    // Fields in the list are numbered from 0, so 4 is one past the last of four.
    EXPECT_THROW(list.Items(4), platform::RangeError);
    EXPECT_THROW(FieldTypeSize(static_cast<TzDatatype>(9)), EzBaseError);

    f0->Fieldsize = 12;
    f0->FloatFormat = "0.00";
    LayoutProbe copy;
    copy.Setfieldcollection(list);
    EXPECT_EQ(copy.fieldcollection().Items(0)->Fieldsize, 12);
    EXPECT_EQ(copy.fieldcollection().Items(0)->FloatFormat, "0.00");
    EXPECT_EQ(copy.fieldcollection().Items(1)->Fieldname(), "col1");
    EXPECT_EQ(copy.fieldcollection().Count(), 4);
    // The first field counts with the 4 bytes of its type. Its Fieldsize of 12 is copied but does
    // not enter the record size.
    EXPECT_EQ(copy.fieldcollection().RecordSize(), 57);  // 4 + 4 + 1 + 48
    EXPECT_EQ(copy.fieldcollection().Items(0)->Fieldtype(), TzDatatype::ztInteger);
}

TEST(TZtdata, FieldsReadCurveOneByRecordAndCheckEveryAccess) {
    TZtdata data;
    // New fields are 10-byte floats, so three of them cover the three columns of a curve row
    // exactly.
    for (int i = 0; i < 3; ++i) data.fieldcollection().Add();
    EXPECT_EQ(data.Field(5, 1)->AsFloat(), 5);  // demo row 5 of curve 1: (5, 0, 1)
    EXPECT_EQ(data.Field(5, 3)->AsFloat(), 1);
    // Field writes go straight into curve 1: field 2 of record 5 is column 2 of row 5.
    data.Field(5, 2)->SetAsFloat(-2.5L);
    EXPECT_EQ(data.GetValue(2, 1, 5), -2.5L);

    struct Case {
        std::int32_t r, k;
        const char* message;
    };
    // Both cases are one past the end, as there are three fields and 32 demo records.
    const Case cases[] = {
        {1, 4, "Field index too large"},
        {33, 1, "Record index too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THAT([&] { data.Field(c.r, c.k); }, ThrowsMessage<EzBaseError>(StrEq(c.message)));
    }
    EXPECT_THROW(data.Field(0, 1), platform::RangeError);

    // A field bound to the last record does not read it once the record is gone.
    TzField* last = data.Field(32, 1);
    // The field pointer stays valid, but its record number now exceeds the 31 records left. The
    // check therefore has to happen at each access, not just when Field binds it.
    data.DeleteRecord(32);
    EXPECT_THAT([&] { last->AsFloat(); },
                ThrowsMessage<EzBaseError>(StrEq("Record index too large")));

    // A fourth float would lie beyond the 30-byte row of a curve.
    data.fieldcollection().Add();
    EXPECT_THAT([&] { data.Field(1, 4); },
                ThrowsMessage<EzBaseError>(StrEq("field col3 does not fit a record of 30 bytes")));

    // Clearing removes the curves, so there is no current record at all, which is reported
    // differently from a record number that is too large.
    data.Clear();
    EXPECT_EQ(data.CurrentRecord(), nullptr);
    EXPECT_THAT([&] { last->AsFloat(); }, ThrowsMessage<EzBaseError>(StrEq("No data available")));
    EXPECT_THAT([&] { data.Field(1, 1); },  // makes curve 1 again, with no records
                ThrowsMessage<EzBaseError>(StrEq("Record index too large")));

    TzBaseFields bare;
    EXPECT_THAT([&] { bare.Field(1, 1); }, ThrowsMessage<EzBaseError>(StrEq("No data available")));
}

// The inserted row is filled with zeros and pushes the demo row with x = 1 to place 2. Deleting it
// brings that row back to place 1.
TEST(TZtdata, InsertRecordIsQuietDeleteRecordNotifies) {
    TZtdata data;
    std::vector<std::string> log;
    Graph g("g", &log, &data);
    log.clear();
    data.InsertRecord(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(data.GetLine(1)->Count(), 33);
    EXPECT_EQ(data.GetValue(1, 1, 1), 0);
    EXPECT_EQ(data.GetValue(1, 1, 2), 1);
    data.DeleteRecord(1);
    EXPECT_THAT(log, ElementsAre("g"));
    EXPECT_EQ(data.GetValue(1, 1, 1), 1);
}

TEST(TzField, ValuesOfEveryTypeRoundTripInTheRecord) {
    // Integer, boolean and string fields over an extended table of 7 columns (70-byte rows).
    struct Table : TzBaseFields {
        // The fields need 4 + 1 + 48 = 53 bytes, more than the 30 of a curve row, so a wider table
        // is used. As a member it is constructed before the constructor body hands out its
        // address.
        TZtextendedList rows{7, 2};
        Table() { SetCurrentRecord(&rows); }
    } table;
    // Field refuses a record number beyond the count, so the rows must exist before the first
    // access.
    table.rows.SetCount(2);
    auto& list = table.fieldcollection();
    list.Add()->SetFieldtype(TzDatatype::ztInteger);
    list.Add()->SetFieldtype(TzDatatype::ztBoolean);
    list.Add()->SetFieldtype(TzDatatype::ztString);
    table.Field(2, 1)->SetAsInteger(-123456);
    table.Field(2, 2)->SetAsBoolean(true);
    // The string is longer than the field on purpose: of 60 characters 47 are kept, one less than
    // the 48 bytes the field occupies.
    table.Field(2, 3)->SetAsString(std::string(60, 'x'));
    EXPECT_EQ(table.Field(2, 1)->AsInteger(), -123456);
    EXPECT_TRUE(table.Field(2, 2)->AsBoolean());
    EXPECT_EQ(table.Field(2, 3)->AsString(), std::string(47, 'x'));
    // Record 1 still reads 0, so the writes above reached record 2 alone.
    EXPECT_EQ(table.Field(1, 1)->AsInteger(), 0);
}

}  // namespace
