/*
 * Builds the service window from a table of control rows and runs a row's action when its control
 * is used. BuildTabs indexes the table by tab, group and control name, and BuildRow makes the
 * widgets, kept per row in widgets_. Connect ties them to Use, which collects the input, calls the
 * row's action on the active channel and passes the output to Show. The settings read-back takes
 * the opposite way: it decodes the instrument's block and sets controls by name with their signals
 * blocked. Link text and errors arrive through the Add and ShowLinkStatus methods, which filter by
 * channel.
 */
#include "service/ui/mainunit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "channel/tchannels.h"
#include "graph/ui/number_keys.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/scope_exit.h"
#include "service/service_form_watcher.h"
#include "service/settings_block.h"
#include "service/terminal_text.h"
#include "service/trimmer_values.h"
#include "service/ui/backplane_group.h"
#include "service/ui/fastscan_tab.h"
#include "service/ui/identity_tab.h"
#include "service/ui/serial_outputs_tab.h"
#include "service/ui/service_tab_kit.h"

namespace {

// The tabs are built in this order. BuildTabs puts the hidden config page in front of Gemmel, and
// AddPages later inserts one more tab right after that page.
constexpr ServiceTab kTabOrder[] = {
    ServiceTab::Interface, ServiceTab::FilesCommands, ServiceTab::Micropc,
    ServiceTab::Pga,       ServiceTab::Signals,       ServiceTab::Ibs,
    ServiceTab::Alarms,    ServiceTab::Gemmel,        ServiceTab::Trimmers};

// The group boxes of a tab per row of the page's grid.
constexpr int kGroupColumns = 4;

// The trimmer fields of the "Trimmers" tab, per group, in the order shown.
struct TrimmerGroup {
    // Serves both as the title of the box on the tab and as the first half of the key in
    // trimmerFields_, so a change here must also be made where the fields are looked up by name.
    const char* group;
    std::vector<const char*> fields;
};
const std::vector<TrimmerGroup>& TrimmerGroups() {
    static const std::vector<TrimmerGroup> groups = {
        {"ics50 trimmers", {"Bipot", "Emeter", "CF1/10", "pDAClo", "pDACgain", "pDAChi"}},
        {"qvb4x trimmers", {"Bipot", "Emeter", "shunt", "CF1/10", "pDAC", "pDACgain", "pDAChi"}},
        {"Ramsk trimmers", {"CF", "Emeter", "gain1", "gain10"}},
        {"Ostrel modules", {"shunt", "Eref_Ostrel"}},
        {"Dunmere trimmers", {"Emeter", "Shunt"}},
    };
    return groups;
}

std::string Dec(std::int64_t value) { return platform::IntToStr(value); }

// The trimmer words 1..7 of the calibration block (offsets 870, 872, ..., 882).
constexpr std::size_t kTrimmerWordsOffset = 870;

}  // namespace

// The order of the build calls matters: AddPages needs configPage_ and tabGrids_, which BuildTabs
// fills. hookChannel_ takes the index that is active at construction, whereas ActiveChannel asks
// for the index at each call.
TForm1::TForm1(Tchannels& channels, platform::IClock& clock, platform::IMessageSink& messages,
               QWidget* parent)
    : QMainWindow(parent),
      channels_(channels),
      hookChannel_(channels.ActiveIndex()),
      clock_(clock),
      messages_(messages) {
    setObjectName("Form1");
    setWindowTitle("Test programma Torvane vs 11");
    // Held as a callable so that the file dialog can be replaced. UploadClicked treats an empty
    // callable like a cancelled dialog.
    ChooseUploadFile = [this] {
        return QFileDialog::getOpenFileName(this, "upload file", QDir::homePath());
    };
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    pages_ = new QTabWidget(central);
    pages_->setObjectName("PageControl1");
    auto* split = new QSplitter(Qt::Vertical, central);
    split->addWidget(pages_);
    layout->addWidget(split);
    setCentralWidget(central);
    BuildControlBar();
    BuildTabs();
    AddPages();
    split->addWidget(BuildBottomPanel());
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    // Panels are numbered from 1 for callers and in their object names, but stored from 0, so
    // panel 3 is statusPanels_[2]. The fourth gets the stretch and takes the width the others
    // leave.
    for (int i = 1; i <= 4; ++i) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setMinimumWidth(160);
        statusBar()->addWidget(panel, i == 4 ? 1 : 0);
        statusPanels_.push_back(panel);
    }
    // Many desktops take Alt+F2 for themselves; Alt+Shift+F2 reaches the tab there.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_F2), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F2)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &TForm1::ShowConfigTab);
    }
    // Fits a laptop screen of 1366 x 768 with its title bar.
    resize(1280, 700);
}

TForm1::~TForm1() = default;

// The active index is looked up at each call, so a command goes to the channel that is active at
// that moment. Code that needs one channel through several steps should keep the reference, as
// ReadBackSettings does for its link.
Ttorvane0& TForm1::ActiveChannel() { return channels_.GetChannel(channels_.ActiveIndex()); }

void TForm1::BuildControlBar() {
    auto* bar = addToolBar("control bar");
    bar->setObjectName("ToolBar1");
    auto* connectButton = bar->addAction("Connect");
    connectButton->setCheckable(true);
    firmware_ = bar->addAction("Firmware");
    firmware_->setCheckable(true);
    upgradeware_ = bar->addAction("Upgradeware");
    upgradeware_->setCheckable(true);
    // Connected to triggered and not to toggled: the handlers end with setChecked(false), which
    // emits toggled but not triggered, so the reset does not start the handler again.
    connect(firmware_, &QAction::triggered, this, [this] { FirmwareClicked(); });
    connect(upgradeware_, &QAction::triggered, this, [this] { UpgradewareClicked(); });

    auto* modes = addToolBar("modes");
    modes->setObjectName("ToolBar2");
    for (const char* mode : {"safe", "intern", "KxStat", "BiStat", "external", "DC", "AC"})
        modes->addAction(mode)->setCheckable(true);
    modes->setEnabled(false);

    auto* readBack = addToolBar("readback");
    readBack->setObjectName("ToolBar3");
    QAction* read = readBack->addAction("readback settings");
    read->setObjectName("ToolButton9");
    connect(read, &QAction::triggered, this, [this] { ReadBackSettings(); });
}

QWidget* TForm1::BuildBottomPanel() {
    auto* received = new QGroupBox("Received", this);
    auto* split = new QSplitter(Qt::Horizontal, received);
    auto* row = new QHBoxLayout(received);
    row->addWidget(split);

    auto* terminalBox = new QGroupBox("Terminal", split);
    auto* terminalLayout = new QVBoxLayout(terminalBox);
    terminal_ = new QPlainTextEdit(terminalBox);
    terminal_->setObjectName("Memo1");
    terminal_->setReadOnly(true);
    terminal_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Key presses reach eventFilter before the read-only editor sees them and go out over the
    // link. Typing itself therefore puts nothing in the terminal; text is added by
    // AddReceivedText.
    terminal_->installEventFilter(this);
    terminalLayout->addWidget(terminal_);
    auto* clearTerminal = new QPushButton("clear", terminalBox);
    terminalLayout->addWidget(clearTerminal);
    connect(clearTerminal, &QPushButton::clicked, terminal_, &QPlainTextEdit::clear);

    auto* messageBox = new QGroupBox("Messages", split);
    auto* messageLayout = new QVBoxLayout(messageBox);
    memo_ = new QPlainTextEdit(messageBox);
    memo_->setObjectName("Memo2");
    memo_->setReadOnly(true);
    messageLayout->addWidget(memo_);
    auto* clearMemo = new QPushButton("clear", messageBox);
    messageLayout->addWidget(clearMemo);
    connect(clearMemo, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
    // Both boxes already have the splitter as parent; adding them here fixes their order, Terminal
    // on the left and Messages on the right.
    split->addWidget(terminalBox);
    split->addWidget(messageBox);
    return received;
}

// The pages that are widgets of their own: the identity on the hidden "config" tab, the
// "Serial outputs" tab after it, the FastScan and high-resolution groups on "PGA" and the
// backplane memory on "Gemmel".
void TForm1::AddPages() {
    // Relies on the layout that BuildTabs gave configPage_.
    configPage_->layout()->addWidget(new IdentityTab(channels_, messages_, configPage_));
    // Its groups need more height than the window leaves the tabs; they scroll as the other
    // tabs do instead of being squeezed.
    auto* serialScroll = new QScrollArea(pages_);
    serialScroll->setWidgetResizable(true);
    // The page is created without a parent because setWidget makes the scroll area its owner.
    serialScroll->setWidget(new SerialOutputsTab(channels_, messages_));
    // The position is worked out from the config page, which keeps its index while hidden, so the
    // new tab lands between it and Gemmel.
    AddTab(serialScroll, "Serial outputs", pages_->indexOf(configPage_) + 1);
    // Three groups side by side: a cell of the tab's grid would widen its column.
    AddGroup(ServiceTab::Pga, new FastScanTab(channels_, messages_, clock_), true);
    AddGroup(ServiceTab::Gemmel, new BackplaneGroup(channels_, messages_));
}

// Row addresses serve as keys in widgets_ and as values in rowsByKey_, and BuildTab walks the
// table again. ServiceControlTable must therefore return the same unmoved rows at each call for as
// long as the window lives.
void TForm1::BuildTabs() {
    for (const ServiceControlRow& row : ServiceControlTable())
        rowsByKey_[{row.tab, row.group, row.control}] = &row;
    for (const ServiceTab tab : kTabOrder) {
        // The config page gets its place in the tab bar now and stays hidden until ShowConfigTab.
        // Hiding leaves the index valid, so the pages after it need no renumbering.
        if (tab == ServiceTab::Gemmel) {
            configPage_ = new QWidget(pages_);
            configPage_->setObjectName("configPage");
            new QVBoxLayout(configPage_);
            pages_->addTab(configPage_, "config");
            pages_->setTabVisible(pages_->indexOf(configPage_), false);
        }
        pages_->addTab(BuildTab(tab), Text(ServiceTabCaption(tab)));
    }
}

QWidget* TForm1::BuildTab(ServiceTab tab) {
    auto* scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* grid = new QGridLayout(page);
    std::map<std::string, QGroupBox*> boxes;
    int placed = 0;
    // Returns the box with this title, making it at first use. A new box takes the next cell, row
    // by row: with placed at 5 and four columns it goes to row 1, column 1. Rows sharing a group
    // name thus meet in one box even when they are apart in the table.
    auto boxFor = [&](const std::string& title) {
        const auto found = boxes.find(title);
        if (found != boxes.end()) return found->second;
        auto* box = new QGroupBox(Text(title), page);
        new QVBoxLayout(box);
        grid->addWidget(box, placed / kGroupColumns, placed % kGroupColumns, Qt::AlignTop);
        ++placed;
        boxes[title] = box;
        return box;
    };
    if (tab == ServiceTab::Trimmers) {
        auto* note = new QLabel("Connect Testcell1 before starting trimcalibrations !", page);
        // Row 100 lies below the stretching row 99, so the note stays at the bottom of the page
        // under the boxes.
        grid->addWidget(note, 100, 0, 1, kGroupColumns);
    }
    for (const ServiceControlRow& row : ServiceControlTable()) {
        if (row.tab != tab) continue;
        // A radio group of the tab itself is a box of its own.
        const bool ownBox = row.group.empty() && row.kind == ControlKind::Choice;
        QGroupBox* box = boxFor(ownBox ? row.control : row.group);
        QWidget* widget = BuildRow(row, box);
        // BuildRow returns a QGroupBox for a Choice row, which is what makes the cast below valid.
        if (ownBox) {
            // The outer box already carries the radio group's caption.
            auto* choice = static_cast<QGroupBox*>(widget);
            choice->setTitle(QString());
            choice->setFlat(true);
        }
        box->layout()->addWidget(widget);
        // Connected after BuildRow has set the start values, so filling a spin box while building
        // does not send a command to the instrument.
        Connect(row);
    }
    if (tab == ServiceTab::FilesCommands) {
        auto* upload = new QPushButton("upload file", page);
        upload->setObjectName("uploadFile");
        boxFor("Remote PC")->layout()->addWidget(upload);
        connect(upload, &QPushButton::clicked, this, [this] { UploadClicked(); });
    }
    if (tab == ServiceTab::Trimmers) {
        // boxFor finds a box made from the table if one has the same title, so trimmer fields and
        // table controls of a group share it.
        for (const TrimmerGroup& group : TrimmerGroups())
            AddTrimmerFields(tab, group.group, boxFor(group.group));
        trimmerList_ = new QListWidget(page);
        trimmerList_->setObjectName("trimmerList");
        boxFor("")->layout()->addWidget(trimmerList_);
    }
    grid->setRowStretch(99, 1);
    // Keeps the grid and the number of cells used, so that AddGroup can go on placing groups where
    // this loop stopped.
    tabGrids_[tab] = {grid, placed};
    scroll->setWidget(page);
    return scroll;
}

// Makes the widgets for one row and notes them in its RowWidgets. Members that do not apply to the
// row's kind stay null or empty, and that is how StateOf, SetState, Connect and ControlWidget tell
// the kinds apart. Check and Choice return early; the other kinds share a holder with fields,
// selector, button and result labels from top to bottom.
QWidget* TForm1::BuildRow(const ServiceControlRow& row, QWidget* parent) {
    RowWidgets& w = widgets_[&row];
    const QString caption = Text(row.control);
    const QString name = Text(row.group + "/" + row.control);
    switch (row.kind) {
        case ControlKind::Check: {
            w.check = new QCheckBox(caption, parent);
            w.check->setObjectName(name);
            w.check->setChecked(row.start != 0);
            return w.check;
        }
        case ControlKind::Choice: {
            auto* box = new QGroupBox(caption, parent);
            box->setObjectName(name);
            auto* layout = new QVBoxLayout(box);
            w.choice = new QButtonGroup(box);
            for (std::size_t i = 0; i < row.items.size(); ++i) {
                auto* item = new QRadioButton(Text(row.items[i]), box);
                // The button's id is the item's index, so checkedId() gives the state directly and
                // SetState can find the button by it. With nothing selected the id is -1, which is
                // how a choice with an action starts.
                w.choice->addButton(item, static_cast<int>(i));
                layout->addWidget(item);
            }
            // A choice that only holds a state starts on its first item.
            if (!row.act && !row.items.empty()) w.choice->button(0)->setChecked(true);
            return box;
        }
        default:
            break;
    }
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Next free row of the holder's grid; the parts below are optional and each one used moves it
    // on.
    int line = 0;
    for (const EditField& edit : row.edits) {
        layout->addWidget(new QLabel(Text(edit.caption), holder), line, 0);
        auto* field = new QLineEdit(Text(edit.text), holder);
        field->setObjectName(Text(edit.caption));
        // Fields meant for characters are left out, since a comma typed there must stay a comma.
        if (!edit.characters) TypeCommasAsPoints(*field);
        layout->addWidget(field, line++, 1);
        w.edits.push_back(field);
    }
    // row.start depends on the kind: the value of a spin box here, the selected index of a combo
    // box below, and on or off for a check box above.
    if (row.kind == ControlKind::UpDown) {
        layout->addWidget(new QLabel(caption, holder), line, 0);
        w.spin = new QSpinBox(holder);
        w.spin->setRange(row.low, row.high);
        w.spin->setValue(row.start);
        w.spin->setAccessibleName(caption);
        TypeCommasAsPoints(*w.spin);
        layout->addWidget(w.spin, line++, 1);
    } else if (row.kind == ControlKind::CheckList) {
        w.items = new QListWidget(holder);
        for (const std::string& text : row.items) {
            auto* item = new QListWidgetItem(Text(text), w.items);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // Limits the list to about 20 pixels per item plus 8 for the frame, so eight items give at
        // most 168 pixels.
        w.items->setMaximumHeight(static_cast<int>(row.items.size()) * 20 + 8);
        layout->addWidget(w.items, line++, 0, 1, 2);
    } else if (!row.items.empty()) {
        w.list = new QComboBox(holder);
        for (const std::string& text : row.items) w.list->addItem(Text(text));
        w.list->setCurrentIndex(row.start);
        layout->addWidget(w.list, line++, 0, 1, 2);
    }
    // Button and CheckList rows get a push button. Its label is row.button, or the control's name
    // if that is empty, while its object name is the control's name in both cases.
    if (row.kind != ControlKind::UpDown || row.act == nullptr) {
        if (row.kind == ControlKind::Button || row.kind == ControlKind::CheckList) {
            w.button = new QPushButton(row.button.empty() ? caption : Text(row.button), holder);
            w.button->setObjectName(caption);
            layout->addWidget(w.button, line++, 0, 1, 2);
        }
    }
    // Labels are stored in the order of row.shows, and Show fills them by position, so an action
    // must return its texts in that same order.
    for (const std::string& shown : row.shows) {
        layout->addWidget(new QLabel(Text(shown), holder), line, 0);
        auto* value = new QLabel(holder);
        value->setObjectName(Text(shown));
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(80);
        layout->addWidget(value, line++, 1);
        w.shown.push_back(value);
    }
    return holder;
}

// Makes the empty fields of one trimmer group and registers them under group and field. The object
// name alone does not identify a field, since "Emeter", for example, occurs in several groups;
// lookups go through trimmerFields_.
void TForm1::AddTrimmerFields(ServiceTab, const std::string& group, QGroupBox* box) {
    for (const TrimmerGroup& g : TrimmerGroups()) {
        if (g.group != group) continue;
        auto* holder = new QWidget(box);
        auto* layout = new QGridLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        int line = 0;
        for (const char* field : g.fields) {
            layout->addWidget(new QLabel(field, holder), line, 0);
            auto* edit = new QLineEdit(holder);
            edit->setObjectName(field);
            layout->addWidget(edit, line++, 1);
            trimmerFields_[{group, field}] = edit;
        }
        box->layout()->addWidget(holder);
    }
}

// Picks the one signal that starts the row's action. A row with a button acts on the button, so
// its fields, check list and combo box are just read at that moment. A row without an action stays
// unconnected and can still supply its state to another row through linked.
void TForm1::Connect(const ServiceControlRow& row) {
    if (!row.act) return;
    RowWidgets& w = widgets_[&row];
    // The handlers outlive this call and keep the pointer to the table row, not a copy, because
    // widgets_ is searched by that address.
    const ServiceControlRow* r = &row;
    if (w.check != nullptr)
        connect(w.check, &QCheckBox::clicked, this, [this, r] { Use(*r); });
    else if (w.choice != nullptr)
        connect(w.choice, &QButtonGroup::idClicked, this, [this, r] { Use(*r); });
    else if (w.button != nullptr)
        connect(w.button, &QPushButton::clicked, this, [this, r] { Use(*r); });
    else if (w.spin != nullptr)
        connect(w.spin, &QSpinBox::valueChanged, this, [this, r] { Use(*r); });
}

// Gives the row's state as one number: 1 or 0 for a check box, the item index for a choice or
// combo box, the value for a spin box. A choice with nothing selected gives -1, and a row without
// such a widget gives 0.
int TForm1::StateOf(const ServiceControlRow& row) const {
    const auto found = widgets_.find(&row);
    if (found == widgets_.end()) return 0;
    const RowWidgets& w = found->second;
    if (w.check != nullptr) return w.check->isChecked() ? 1 : 0;
    if (w.choice != nullptr) return w.choice->checkedId();
    if (w.list != nullptr) return w.list->currentIndex();
    if (w.spin != nullptr) return w.spin->value();
    return 0;
}

// Sets a control without running its action. The blockers matter most for the spin box, whose
// valueChanged also fires on changes made by code; without them a read-back would send the value
// straight to the instrument again.
void TForm1::SetState(const ServiceControlRow& row, int state) {
    RowWidgets& w = widgets_[&row];
    if (w.check != nullptr) {
        const QSignalBlocker block(w.check);
        w.check->setChecked(state != 0);
    } else if (w.choice != nullptr) {
        // An index without a button, such as -1, leaves the present selection as it is.
        if (QAbstractButton* button = w.choice->button(state)) {
            const QSignalBlocker block(w.choice);
            button->setChecked(true);
        }
    } else if (w.list != nullptr) {
        const QSignalBlocker block(w.list);
        w.list->setCurrentIndex(state);
    } else if (w.spin != nullptr) {
        const QSignalBlocker block(w.spin);
        w.spin->setValue(state);
    }
}

// Runs one row from the click to the shown result: gather the input, give the notice, call the
// action, show its output and tell the watcher. An exception from the action is reported and
// leaves the result labels as they were.
void TForm1::Use(const ServiceControlRow& row) {
    const RowWidgets& w = widgets_[&row];
    ControlInput input;
    input.state = StateOf(row);
    for (const QLineEdit* edit : w.edits) input.edits.push_back(edit->text().toStdString());
    if (w.items != nullptr)
        for (int i = 0; i < w.items->count(); ++i)
            input.items.push_back(w.items->item(i)->checkState() == Qt::Checked);
    // A linked control is sought in the same tab and group as the row. If no row has that name,
    // input.linked keeps its default.
    if (!row.linked.empty()) {
        const auto linked = rowsByKey_.find({row.tab, row.group, row.linked});
        if (linked != rowsByKey_.end()) input.linked = StateOf(*linked->second);
    }
    // A row with a notice shows it twice, both times before the action sends anything.
    for (int i = 0; i < 2 && !row.notice.empty(); ++i)
        messages_.ShowMessage(platform::MessageKind::Information, row.notice);
    try {
        Ttorvane0& channel = ActiveChannel();
        ServiceTargets targets{channel.DirectControl(), channel.InstrumentControl(),
                               channel.Despatcher(), clock_};
        Show(row, row.act(targets, input));
    } catch (const std::exception& error) {
        Report(error);
    }
    // Also after an error: the commands before it may have gone out.
    if (row.cell && watcher_ != nullptr) watcher_->CellMayHaveChanged();
}

void TForm1::SetWatcher(std::unique_ptr<IServiceFormWatcher> watcher) {
    // Replaces and destroys any earlier watcher. Null is allowed, as both places that call the
    // watcher check for it.
    watcher_ = std::move(watcher);
}

// Puts an action's output into the row's widgets. Lists are matched by position up to the shorter
// length, so surplus values are dropped and widgets without a value keep their old content. An
// absent optional leaves its part untouched.
void TForm1::Show(const ServiceControlRow& row, const ControlOutput& out) {
    RowWidgets& w = widgets_[&row];
    for (std::size_t i = 0; i < out.shown.size() && i < w.shown.size(); ++i)
        w.shown[i]->setText(Text(out.shown[i]));
    if (out.items && w.items != nullptr)
        for (int i = 0; i < w.items->count() && static_cast<std::size_t>(i) < out.items->size();
             ++i)
            w.items->item(i)->setCheckState(
                (*out.items)[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    if (out.edits)
        for (std::size_t i = 0; i < out.edits->size() && i < w.edits.size(); ++i)
            w.edits[i]->setText(Text((*out.edits)[i]));
    // Goes through SetState, so changing the linked control here does not run that control's own
    // action.
    if (out.linkedState) {
        const auto linked = rowsByKey_.find({row.tab, row.group, row.linked});
        if (linked != rowsByKey_.end()) SetState(*linked->second, *out.linkedState);
    }
    if (out.trimmers) ShowTrimmers(*out.trimmers);
}

// Spreads the values read over the fields of several tabs. The groups "signals" and "Gemmel"
// belong to table rows and are set through SetEditText; other group names are looked up among the
// trimmer fields, and a pair without a field is skipped.
void TForm1::ShowTrimmers(const TrimmerReadBack& values) {
    const bool bit11 = ActiveChannel().Record().Flags().HasPowerEdition;
    // The leading :: is needed because inside the class the plain name TrimmerField means the
    // lookup method, which hides the type.
    for (const ::TrimmerField& field : DistributeTrimmerValues(values, bit11)) {
        const std::string value = Dec(field.value);
        if (field.group == "signals")
            SetEditText(ServiceTab::Signals, "qvb 40 TrimDAC", field.field, 0, value);
        else if (field.group == "Gemmel")
            SetEditText(ServiceTab::Gemmel, "TrimDAC", field.field, 0, value);
        else if (QLineEdit* edit = TrimmerField(field.group, field.field))
            edit->setText(Text(value));
    }
    if (trimmerList_ != nullptr) {
        trimmerList_->clear();
        for (const std::string& line : TrimmerListLines(values)) trimmerList_->addItem(Text(line));
    }
}

// Like the other setters by name, does nothing when the table has no such row. A misspelt name
// therefore gives no error, just a control that stays as it was.
void TForm1::SetCheck(ServiceTab tab, const std::string& group, const std::string& control,
                      bool on) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found != rowsByKey_.end()) SetState(*found->second, on ? 1 : 0);
}

void TForm1::SetChoice(ServiceTab tab, const std::string& group, const std::string& control,
                       int index) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found != rowsByKey_.end()) SetState(*found->second, index);
}

// Borrows Show with an output in which just the items are filled in, so the row's labels and
// fields stay as they are.
void TForm1::SetItems(ServiceTab tab, const std::string& group, const std::string& control,
                      const std::vector<bool>& items) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found == rowsByKey_.end()) return;
    ControlOutput out;
    out.items = items;
    Show(*found->second, out);
}

void TForm1::SetEditText(ServiceTab tab, const std::string& group, const std::string& control,
                         std::size_t index, const std::string& text) {
    if (QLineEdit* edit = ControlEdit(tab, group, control, index)) {
        const QSignalBlocker block(edit);
        edit->setText(Text(text));
    }
}

// Brings the controls in line with the instrument. ReadSettings has to succeed first because
// ShowSettings decodes the block it leaves in the direct control; on refusal or failure the
// controls keep what they showed.
void TForm1::ReadBackSettings() {
    try {
        Ttorvane0& channel = ActiveChannel();
        // The read-back takes the link out of the scan mode, which would end the run's records.
        if (channel.State() == ChannelState::Measuring) {
            messages_.ShowMessage(platform::MessageKind::Warning,
                                  "The channel is measuring: read its settings back when the "
                                  "run has ended.");
            return;
        }
        if (!channel.DirectControl().ReadSettings()) {
            messages_.ShowMessage(platform::MessageKind::Error,
                                  "The instrument did not answer the settings query with its "
                                  "whole block, so nothing was read back: check the link and "
                                  "press \"readback settings\" again.");
            return;
        }
        // In the exchange mode the link sends nothing and the channel list's poll pauses, so a
        // control set below cannot reach the instrument even if its handler ran.
        Tdespatch& link = channel.Despatcher();
        link.SetMode(LinkMode::Exchange);
        // A named guard, so it lives to the end of the try block and puts the link back to Ready
        // even when showing the settings throws. It sets Ready whatever the mode was before.
        const platform::ScopeExit ready([&link] { link.SetMode(LinkMode::Ready); });
        ShowSettings();
        ShowCalibrationTrimmers();
    } catch (const std::exception& error) {
        Report(error);
    }
}

// Decodes the stored block and sets the controls by tab, group and name; it does not query the
// instrument. The names must match the control table to the letter, since an unknown one is
// skipped silently. In the two-element fields, index 0 is X and index 1 is Y.
void TForm1::ShowSettings() {
    const ServiceSettings s = DecodeSettingsBlock(ActiveChannel().DirectControl().SettingsBlock());
    using T = ServiceTab;
    for (std::size_t i = 0; i < 8; ++i) {
        SetEditText(T::Signals, "sDAC 1", "Set", i, Dec(s.sdac1[i]));
        SetEditText(T::Signals, "sDAC 2", "Set", i, Dec(s.sdac2[i]));
    }
    // This field has no value of its own in the block and starts from the first value of sDAC 1.
    SetEditText(T::Signals, "Manipulate sDAC", "Apply", 0, Dec(s.sdac1[0]));
    SetEditText(T::Signals, "qvb 40 TrimDAC", "pDac gain", 0, Dec(s.PdacGainTrim()));
    SetEditText(T::Signals, "qvb 40 TrimDAC", "pDac offset", 0, Dec(s.PdacOffsetTrim()));
    SetEditText(T::Signals, "pDAC", "Set", 0, Dec(s.pdac));
    SetEditText(T::Signals, "mDAC", "Set", 0, Dec(s.mdac));
    SetCheck(T::Signals, "pDAC", "pDAC LPF", s.pdacLowPass);
    SetEditText(T::Signals, "DDS", "Set freq", 0, platform::FloatToStr(s.ddsFrequencyHz));
    SetCheck(T::Signals, "DDS", "DDS on", s.ddsOn);
    SetChoice(T::Signals, "", "AC mux", s.acMux);
    SetChoice(T::Signals, "", "Nadeler", s.acDivider);
    SetChoice(T::Pga, "", "input mux X", s.inputMux[0]);
    SetChoice(T::Pga, "", "inputmux Y", s.inputMux[1]);
    SetChoice(T::Pga, "", "cpl mux X", s.coupling[0]);
    SetChoice(T::Pga, "", "cpl mux Y", s.coupling[1]);
    SetChoice(T::Pga, "", "EXT X", s.externalInput[0]);
    SetChoice(T::Pga, "", "EXT Y", s.externalInput[1]);
    SetChoice(T::Pga, "", "LPF X", s.lowPass[0]);
    SetChoice(T::Pga, "", "LPF Y", s.lowPass[1]);
    SetCheck(T::Pga, "switches", "PGA fine offset", s.pgaFineOffset);
    // Fields compared with zero are numbers in the decoded block, and any non-zero value ticks the
    // box.
    SetCheck(T::Pga, "gain", "close lpf.X", s.lowPassClosed[0] != 0);
    SetCheck(T::Pga, "gain", "close lpf.Y", s.lowPassClosed[1] != 0);
    SetChoice(T::Pga, "gain", "Gain factor X", s.gainIndex[0]);
    SetChoice(T::Pga, "gain", "Gain factor Y", s.gainIndex[1]);
    // The choice above shows the gain as an index, and the label beside it shows the undecoded
    // byte.
    if (QLabel* label = ControlShown(T::Pga, "gain", "Gain factor X", 0))
        label->setText(Text(Dec(s.gainByte[0])));
    if (QLabel* label = ControlShown(T::Pga, "gain", "Gain factor Y", 0))
        label->setText(Text(Dec(s.gainByte[1])));
    // The order is turned round here: item 0 stands for the internal PGA, so true selects 0 and
    // false selects 1.
    SetChoice(T::Pga, "", "ADC source", s.adcInternalPga ? 0 : 1);
    SetItems(T::Signals, "digital outputs", "Set",
             std::vector<bool>(s.digitalOut.begin(), s.digitalOut.end()));
    SetCheck(T::Signals, "LCD", "BL on", s.backlight);
    SetCheck(T::Signals, "LCD", "LCD on", s.displayOn);
    SetCheck(T::Signals, "Audio", "audio on", s.audioOn);
    SetCheck(T::Ibs, "Pellix specific", "pDAC * 2", s.pdacDoubled);
    SetCheck(T::Ibs, "Pellix specific", "Emeas div 5", s.emeasDividedBy5);
    std::vector<bool> enabled(8);
    // Bit i of the mask belongs to item i, and the shift binds tighter than the &. A mask of 5
    // ticks items 0 and 2.
    for (std::size_t i = 0; i < enabled.size(); ++i) enabled[i] = (s.alarmMask >> i & 1u) != 0;
    SetItems(T::Alarms, "enable alarm", "Set", enabled);
    SetChoice(T::Ibs, "", "current range", s.currentRange);
    SetCheck(T::Ibs, "mode", "Rfb_local", s.localFeedback != 0);
    SetCheck(T::Ibs, "cell relais", "REL cell", s.cellRelay != 0);
    SetCheck(T::Ibs, "mode", "Pstat", s.potentiostatMode != 0);
    SetCheck(T::Ibs, "WE2", "on", s.we2On);
    SetChoice(T::Ibs, "", "Stability", s.stability);
    SetCheck(T::Ibs, "switches", "dummy cell", s.dummyCell != 0);
    SetCheck(T::Ibs, "mode", "4 electrodes", s.fourElectrodes);
    SetCheck(T::Ibs, "cell relais", "REL-WECE", s.relayWeCe != 0);
    SetCheck(T::Ibs, "cell relais", "REL-CA-HiPower", s.relayCaHighPower != 0);
    SetCheck(T::Ibs, "cell relais", "REL-CA-DoubleP", s.relayCaDouble != 0);
    SetChoice(T::Ibs, "", "internal dummy", s.internalDummy);
    SetChoice(T::Ibs, "", "WE2 current range", s.we2CurrentRange);
    SetCheck(T::Ibs, "WE2", "E vs WE1", s.we2VersusWe1 != 0);
    SetCheck(T::Gemmel, "settings", "connect pDAC", s.pdacConnected);
    SetCheck(T::Gemmel, "settings", "select ext 24MHz clock", s.external24MHzClock);
    SetCheck(T::Pga, "switches", "Temp sensor", s.temperatureSensor);
    SetCheck(T::Gemmel, "settings", "galv floating", s.galvanostatFloating);
    SetCheck(T::Gemmel, "LED", "Red", s.ledRed);
    SetCheck(T::Gemmel, "LED", "Green", s.ledGreen);
    SetCheck(T::Gemmel, "LED", "Blue", s.ledBlue);
    SetCheck(T::Pga, "switches", "PGA fastmode", s.pgaFastMode);
    // These captions are lookup keys, so the double space in "BiStat  offset" and the capital in
    // "CF Gain10 offset" must stay. Both arrays follow the order of s.trimDacs, and the loop shows
    // the same four values on two tabs.
    static constexpr const char* kSignalsTrims[] = {"BiStat  offset", "Ediffamp offset",
                                                    "CFshunt offset", "CF 1x10x offset"};
    static constexpr const char* kGemmelTrims[] = {"CF offset", "Ediffamp offset",
                                                   "CF gain1 offset", "CF Gain10 offset"};
    for (std::size_t i = 0; i < 4; ++i) {
        SetEditText(T::Signals, "qvb 40 TrimDAC", kSignalsTrims[i], 0, Dec(s.trimDacs[i]));
        SetEditText(T::Gemmel, "TrimDAC", kGemmelTrims[i], 0, Dec(s.trimDacs[i]));
    }
    // These two fields get their values from the settings block. ShowCalibrationTrimmers, which
    // runs next, has no entry for them and so does not overwrite them.
    if (QLineEdit* field = TrimmerField("qvb4x trimmers", "pDAC"))
        field->setText(Text(Dec(s.PdacOffsetTrim())));
    if (QLineEdit* field = TrimmerField("qvb4x trimmers", "pDACgain"))
        field->setText(Text(Dec(s.PdacGainTrim())));
}

// Takes its values from the calibration block in the channel's record, not from the settings block
// just read.
void TForm1::ShowCalibrationTrimmers() {
    const auto block = ActiveChannel().Record().CalibrationBlock();
    std::array<std::uint16_t, 7> words{};
    // Words are two bytes, low byte first: i = 3 reads bytes 876 and 877. The last word ends at
    // byte 883, so the block must hold at least 884 bytes.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = platform::ReadU16Le(&block[kTrimmerWordsOffset + 2 * i]);
    struct Target {
        std::size_t word;  // 0-based
        const char* group;
        const char* field;
    };
    // One word can feed fields in several groups, as word 0 does for three of them, so the table
    // is written per field. The indices start at 0, one lower than the trimmer numbering 1 to 7.
    static constexpr Target kTargets[] = {
        {0, "ics50 trimmers", "Bipot"},    {0, "Ramsk trimmers", "CF"},
        {0, "qvb4x trimmers", "Bipot"},    {1, "ics50 trimmers", "Emeter"},
        {1, "Ramsk trimmers", "Emeter"},   {1, "qvb4x trimmers", "Emeter"},
        {2, "Ramsk trimmers", "gain1"},    {2, "qvb4x trimmers", "shunt"},
        {3, "ics50 trimmers", "CF1/10"},   {3, "Ramsk trimmers", "gain10"},
        {3, "qvb4x trimmers", "CF1/10"},   {4, "ics50 trimmers", "pDAClo"},
        {5, "ics50 trimmers", "pDACgain"}, {6, "ics50 trimmers", "pDAChi"},
    };
    for (const Target& t : kTargets)
        if (QLineEdit* field = TrimmerField(t.group, t.field))
            field->setText(Text(Dec(words[t.word])));
}

void TForm1::FirmwareClicked() {
    try {
        Tdespatch& link = ActiveChannel().Despatcher();
        // Input waiting from before is dropped first, and the bare line end makes the command
        // start on a line of its own.
        link.FlushInput();
        link.SendConsoleText("\r\n");
        link.SendConsoleText("firmware.exe\r\n");
        // The boot shell needs this long to start the firmware.
        clock_.Sleep(200);
    } catch (const std::exception& error) {
        Report(error);
    }
    // The click has checked the action. Both are released here, after an error as well, so they
    // behave as push buttons and not as a lasting state.
    firmware_->setChecked(false);
    upgradeware_->setChecked(false);
}

void TForm1::UpgradewareClicked() {
    try {
        Tdespatch& link = ActiveChannel().Despatcher();
        // The short circuits set the order: a connection is attempted only if the port is not open
        // yet, and the test runs only on an open port.
        const bool open = link.IsPortOpen() || link.EnsureConnected();
        const bool connected = open && link.TestConnection();
        if (!connected)
            messages_.ShowMessage(platform::MessageKind::Error, "Error, device not responding");
        // The outcome goes to the message memo in both cases; a failure also raises the error
        // message above.
        AddLinkMessage(connected ? "device connected" : "device not responding");
    } catch (const std::exception& error) {
        Report(error);
    }
    firmware_->setChecked(false);
    upgradeware_->setChecked(false);
}

void TForm1::UploadClicked() {
    const QString path = ChooseUploadFile ? ChooseUploadFile() : QString();
    // An empty path means that the dialog was cancelled, and the link is left alone.
    if (path.isEmpty()) return;
    try {
        ActiveChannel().Despatcher().UploadFile(path.toStdString());
    } catch (const std::exception& error) {
        Report(error);
    }
}

// Ignores a panel number outside 1 to 4, so a caller cannot disturb the window with a wrong one.
// StatusPanel differs: its at() throws for such a number.
void TForm1::ShowLinkStatus(int panel, std::string_view text) {
    if (panel >= 1 && panel <= static_cast<int>(statusPanels_.size()))
        statusPanels_[static_cast<std::size_t>(panel - 1)]->setText(Text(text));
}

void TForm1::AppendLine(QPlainTextEdit* memo, const QString& line) { memo->appendPlainText(line); }

void TForm1::AddLinkMessage(std::string_view text) { AppendLine(memo_, "message : " + Text(text)); }

void TForm1::AddInstrumentError(std::uint8_t code) {
    AppendLine(memo_, "remote error : " + Text(Dec(code)));
}

void TForm1::AddServiceLine(std::string_view text) { AppendLine(memo_, Text(text)); }

// Works on a copy of the cursor moved to the end, which also drops any selection; otherwise the
// new text would land at the user's click or replace what is selected. No line break is added, so
// a line arriving in pieces joins up. Setting the cursor back scrolls to the newest text.
void TForm1::AddReceivedText(std::string_view bytes) {
    QTextCursor end = terminal_->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(Text(TerminalText(bytes)));
    terminal_->setTextCursor(end);
}

// Status texts and received bytes are shown for the channel active now, and those of other
// channels are dropped.
void TForm1::ShowLinkStatus(std::int32_t channel, int panel, std::string_view text) {
    if (channel == channels_.ActiveIndex()) ShowLinkStatus(panel, text);
}

// Messages and errors are compared with hookChannel_ instead of the active index, so they do not
// simply follow a change of channel.
void TForm1::AddLinkMessage(std::int32_t channel, std::string_view text) {
    if (channel == hookChannel_) AddLinkMessage(text);
}

void TForm1::AddInstrumentError(std::int32_t channel, std::uint8_t code) {
    if (channel == hookChannel_) AddInstrumentError(code);
}

void TForm1::AddReceivedText(std::int32_t channel, std::string_view bytes) {
    if (channel == channels_.ActiveIndex()) AddReceivedText(bytes);
}

void TForm1::AddTab(QWidget* page, const QString& title, int position) {
    // The clamp turns a position that is too low or too high into the first or last place.
    pages_->insertTab(std::clamp(position, 0, pages_->count()), page, title);
}

// Adds a ready-made widget to a tab that BuildTab has laid out; at() throws for a tab that has no
// grid yet.
void TForm1::AddGroup(ServiceTab tab, QWidget* group, bool wholeRow) {
    // Bound by reference, so changing placed updates the stored count and the next group continues
    // from there.
    auto& [grid, placed] = tabGrids_.at(tab);
    if (!wholeRow) {
        grid->addWidget(group, placed / kGroupColumns, placed % kGroupColumns, Qt::AlignTop);
        ++placed;
        return;
    }
    // Rounds up to the first row with no group in it: with 5 cells used, the row is (5 + 3) / 4 =
    // 2. The count then becomes 12, so the next group starts on row 3 and cannot overlap this one.
    const int row = (placed + kGroupColumns - 1) / kGroupColumns;
    grid->addWidget(group, row, 0, 1, kGroupColumns, Qt::AlignTop | Qt::AlignLeft);
    placed = (row + 1) * kGroupColumns;
}

void TForm1::ShowConfigTab() {
    const int index = pages_->indexOf(configPage_);
    // Made visible before it is selected, and it stays visible from then on.
    pages_->setTabVisible(index, true);
    pages_->setCurrentIndex(index);
}

// Returns the widget a user would operate, or null for an unknown name or a row with none of these
// four kinds. For a choice that is the box around the radio buttons, reached through button 0, so
// the row needs at least one item.
QWidget* TForm1::ControlWidget(ServiceTab tab, const std::string& group,
                               const std::string& control) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found == rowsByKey_.end()) return nullptr;
    const RowWidgets& w = widgets_[found->second];
    if (w.check != nullptr) return w.check;
    if (w.choice != nullptr) return w.choice->button(0)->parentWidget();
    if (w.button != nullptr) return w.button;
    if (w.spin != nullptr) return w.spin;
    return nullptr;
}

// Null covers both an unknown control and an index past its last field, so callers have one case
// to check.
QLineEdit* TForm1::ControlEdit(ServiceTab tab, const std::string& group, const std::string& control,
                               std::size_t index) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found == rowsByKey_.end()) return nullptr;
    const RowWidgets& w = widgets_[found->second];
    return index < w.edits.size() ? w.edits[index] : nullptr;
}

QLabel* TForm1::ControlShown(ServiceTab tab, const std::string& group, const std::string& control,
                             std::size_t index) {
    const auto found = rowsByKey_.find({tab, group, control});
    if (found == rowsByKey_.end()) return nullptr;
    const RowWidgets& w = widgets_[found->second];
    return index < w.shown.size() ? w.shown[index] : nullptr;
}

QLineEdit* TForm1::TrimmerField(const std::string& group, const std::string& field) {
    const auto found = trimmerFields_.find({group, field});
    return found == trimmerFields_.end() ? nullptr : found->second;
}

QLabel* TForm1::StatusPanel(int panel) const {
    return statusPanels_.at(static_cast<std::size_t>(panel - 1));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window lives as long as the program; closing only hides it.
    hide();
    // Without this Qt would go on to carry out the close itself.
    event->ignore();
    // Its other groups (the FastScan calibration) drive the cell too.
    if (watcher_ != nullptr) watcher_->CellMayHaveChanged();
}

// Sends keys typed in the terminal to the active channel, one Latin-1 byte per character. Keys
// that produce no text, such as the arrows, fall through to the normal handling, so moving through
// the terminal still works.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == terminal_ && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty()) {
            try {
                for (const char byte : typed.toLatin1())
                    ActiveChannel().Despatcher().SendByte(static_cast<std::uint8_t>(byte));
            } catch (const std::exception& error) {
                Report(error);
            }
            // The key counts as handled even if sending failed, so the editor does not act on it
            // as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Common end of the handlers' catch blocks: the error becomes a message and does not travel on
// into Qt's event loop.
void TForm1::Report(const std::exception& error) {
    messages_.ShowMessage(platform::MessageKind::Error, error.what());
}
