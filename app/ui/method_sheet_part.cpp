/*
 * Builds the method sheet, with access level, recent methods and technique tree on the left and
 * the parameter grid on the right, and joins it to the rules in MethodPage. The user's choices run
 * through the guarded service into page_, which reaches the widgets again through the view
 * interface this class implements. The order of calls matters: the constructor makes the left side
 * and an empty grid panel, CreateGrid adds the grid and page_, BindChannel moves both to another
 * channel, and Detach releases the parameters and page_.
 */
#include "app/ui/method_sheet_part.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/batch_manager.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/history_box.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/torvane0.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tdataoptionform.h"
#include "parameters/ui/telistdialogform.h"
#include "parameters/ui/tetimedialogform.h"
#include "parameters/ui/tfreqdialog.h"
#include "parameters/ui/tmixedmodeform.h"
#include "parameters/ui/tmultipulseform.h"
#include "parameters/ui/treportform.h"

namespace {

// The dialogs behind the grid's edit buttons of lists and groups. The level dialog also edits
// the pretreatment lists, which are level lists.
void RegisterGridDialogs(ParameterDialogs& dialogs) {
    RegisterOffsetsDialog(dialogs);
    RegisterLevelTimeDialog(dialogs);
    RegisterFrequencyDialog(dialogs);
    RegisterMixedModeDialog(dialogs);
    RegisterPulseBuilderDialog(dialogs);
    RegisterDataOptionsDialog(dialogs);
    RegisterReportDialog(dialogs);
}

// The box shows items with item selected (0-based, -1 for none) and tells no choice.
void ShowItems(QComboBox& box, const std::vector<std::string>& items, int selected) {
    // Clearing, adding and selecting all change the current index; the blocker holds back the
    // signals until the function returns.
    const QSignalBlocker quiet(box);
    box.clear();
    for (const std::string& item : items) box.addItem(QString::fromStdString(item));
    // The first item added to an empty box becomes current by itself, so -1 has to be set
    // explicitly to leave the box blank.
    box.setCurrentIndex(selected);
}

}  // namespace

MethodSheetPart::MethodSheetPart(MethodSheetServices services, QWidget& pages)
    : services_(std::move(services)) {
    BuildSheet(pages);
}

MethodSheetPart::~MethodSheetPart() = default;

void MethodSheetPart::CreateGrid(Ttorvane0& channel, MethodServiceControls serviceControls) {
    // ShowServiceControls and ApplyLevelToBatchEditor use these controls without a check, so
    // neither may be called before this.
    serviceControls_.emplace(std::move(serviceControls));
    RegisterGridDialogs(services_.dialogs);
    grid_ = new Tmulticolparametergrid(gridPanel_);
    grid_->setObjectName("MethodGrid");
    grid_->Clock = &services_.clock;
    gridPanel_->layout()->addWidget(grid_);
    // Also while a cell's editor has the keys.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), grid_);
    helpKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(helpKey, &QShortcut::activated, grid_,
                     [this] { services_.gridHelp(grid_->parametersource()); });
    // The grid's refusals and the configurator's limit warnings reach the user.
    services_.framework.MessageSink = &services_.messages;
    IMethodPageView& view = *this;
    page_ = std::make_unique<MethodPage>(view, channel.ResultList(), channel.Configurator(),
                                         services_.framework, services_.messages);
    grid_->Setparametersource(&channel.GetMethodParameters());
    // Installed last, when the page_ it calls exists and the grid has its parameters.
    grid_->OnParameterChanged = [this](Tmulticolparametergrid&) {
        services_.guarded("apply the choice", [&] { page_->MethodChoiceChanged(); });
    };
}

void MethodSheetPart::Detach() {
    // The grid lets go of the channel's parameters while page_, which its change handler uses,
    // still exists.
    grid_->Setparametersource(nullptr);
    // Only this part's own sink is taken out; one that somebody else has set since then stays.
    if (services_.framework.MessageSink == &services_.messages)
        services_.framework.MessageSink = nullptr;
    // From here on HistoryChanged and AccessBoxChanged return at once.
    page_.reset();
}

void MethodSheetPart::BindChannel(Ttorvane0& channel) {
    // Grid and page must move together, or the grid would edit one channel's parameters while the
    // rules work on another's results and configurator.
    grid_->Setparametersource(&channel.GetMethodParameters());
    page_->Rebind(channel.ResultList(), channel.Configurator());
}

void MethodSheetPart::FillTechniqueTree() {
    // The level goes back to basic in the page's rules first; AccessBoxChanged then copies it to
    // the combo box, before the tree is filled.
    page_->AccessBox().Select(kLevelBasic);
    AccessBoxChanged();
    RefillTechniqueTree();
}

void MethodSheetPart::RefillTechniqueTree() {
    // The channel is asked for at each call and must exist, as the result is used unchecked.
    services_.activeChannel()->Configurator().FillTechniqueTree(*tree_);
}

bool MethodSheetPart::CommitEdit() {
    // With no grid yet there is no typed value to lose, which counts as success.
    if (grid_ == nullptr) return true;
    // Stays false when the grid throws inside guarded, so the caller does not go on as if the
    // value had been taken.
    bool taken = false;
    services_.guarded("take over the typed value", [&] { taken = grid_->CommitEdit(); });
    return taken;
}

void MethodSheetPart::RefillGrid() { grid_->RefreshParameterGrid(); }

void MethodSheetPart::HistoryChanged() {
    if (page_ == nullptr) return;
    const std::vector<std::string>& entries = page_->History().Entries();
    // Before any choice the box shows the newest entry rather than a blank.
    const std::int32_t selected = page_->History().Selected();
    // A selection of 2 stays 2, and -1 becomes 0 when there are entries; with an empty list -1
    // stays, as there is no item 0. Only the box changes, the history itself still has no
    // selection.
    ShowItems(*historyBox_, entries, selected < 0 && !entries.empty() ? 0 : selected);
}

ITechniqueTree& MethodSheetPart::TechniqueTree() { return *tree_; }

void MethodSheetPart::ShowServiceControls(bool shown) {
    DirectControlPart& direct = serviceControls_->direct;
    DirectPage& page = direct.Page();
    // Hiding the controls returns the direct page to the framework's level, not to a fixed one.
    page.SetAccessLevel(shown ? kLevelService : services_.framework.AccessLevel);
    // The level just went into the method (or came with it): a Mirlo's Extern sheet needs 2.
    page.SetMethodAccessLevel(StoredAccessLevel(services_.activeChannel()->GetMethodParameters()));
    // Follows both level changes, so the widgets are brought up to date from the two together.
    direct.Refresh();
    serviceControls_->resultBars.SetAmplitudeButtonVisible(shown);
    serviceControls_->codeButton.setVisible(shown);
}

void MethodSheetPart::ApplyLevelToBatchEditor(std::int32_t level) {
    // The batch manager is looked up at each call and may be missing; the level is then not passed
    // on.
    if (TBatchmanager* batch = serviceControls_->batchManager()) batch->ApplyLevel(level);
}

void MethodSheetPart::AccessBoxChanged() {
    if (page_ == nullptr) return;
    ShowItems(*accessBox_, page_->AccessBox().Items(), page_->AccessBox().Selected());
}

bool MethodSheetPart::CommitGridEdit() { return CommitEdit(); }

QWidget* MethodSheetPart::PlaceRunButtons(QAction& start, QAction& abort, QAction& skip) {
    auto* row = new QHBoxLayout;
    QWidget* skipButton = nullptr;
    // The widget the next button follows in the tab order: the tree, then Start, Abort and Skip in
    // turn.
    QWidget* before = tree_;
    for (auto [action, name] : {std::pair{&start, "Button1"}, std::pair{&abort, "Button2"},
                                std::pair{&skip, "SkipButton"}}) {
        auto* button = new QToolButton(sheet_);
        button->setObjectName(name);
        // The action gives the button its text, its enabled state and its trigger, so nothing more
        // is connected here.
        button->setDefaultAction(action);
        // A tool button takes the focus by Tab alone unless told otherwise; this adds the click.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(button);
        // Tab goes on from the tree to the buttons under it.
        QWidget::setTabOrder(before, button);
        // After the loop skipButton holds the last button made, so skip must stay last in the list
        // above.
        before = skipButton = button;
    }
    row->addStretch();
    // BuildSheet added the tree last, so the row lands beneath it.
    leftLayout_->addLayout(row);
    return skipButton;
}

void MethodSheetPart::BuildSheet(QWidget& pages) {
    sheet_ = new QWidget(&pages);
    sheet_->setObjectName("MethodSheet");
    auto* left = new QWidget(sheet_);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout_ = leftLayout;
    leftLayout->setContentsMargins(0, 0, 0, 0);
    accessBox_ = new QComboBox(left);
    accessBox_->setObjectName("accessComboBox");
    // activated comes from the user's choice alone, not from an index set by the program. The
    // handler uses page_ unchecked, so the sheet is ready for input only after CreateGrid.
    QObject::connect(accessBox_, &QComboBox::activated, accessBox_, [this](int level) {
        services_.guarded("change the access level", [&] { page_->AccessLevelChosen(level); });
    });
    historyBox_ = new HistoryComboBox(left);
    historyBox_->setObjectName("MethodHistoryComboBox");
    QObject::connect(historyBox_, &QComboBox::activated, historyBox_, [this](int index) {
        services_.guarded("open the method", [&] { page_->HistoryEntryChosen(index); });
    });
    tree_ = new TechniqueTreeWidget(left);
    tree_->OnTechniqueClicked = [this](std::uint16_t word) {
        services_.guarded("choose the technique", [&] { page_->TechniqueChosen(word); });
    };
    tree_->OnKeyDown = [this](bool isEnd, bool ctrl) {
        // Tells the tree whether the key was used; it stays false if the page throws.
        bool taken = false;
        services_.guarded("change the access level",
                          [&] { taken = page_->TreeKeyDown(isEnd, ctrl); });
        return taken;
    };
    leftLayout->addWidget(new QLabel("Access level", left));
    leftLayout->addWidget(accessBox_);
    leftLayout->addWidget(new QLabel("Recent methods", left));
    leftLayout->addWidget(historyBox_);
    // The tree takes the height the labels and boxes leave over.
    leftLayout->addWidget(tree_, 1);

    gridPanel_ = new QWidget(sheet_);
    gridPanel_->setObjectName("Panel1");
    // Made now though still empty: CreateGrid adds the grid through the panel's layout(), which
    // would be null without this.
    auto* panelLayout = new QVBoxLayout(gridPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* splitter = new QSplitter(Qt::Horizontal, sheet_);
    splitter->addWidget(left);
    splitter->addWidget(gridPanel_);
    // Extra width goes to the grid, while the left side keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});
    auto* layout = new QHBoxLayout(sheet_);
    layout->addWidget(splitter);
}
