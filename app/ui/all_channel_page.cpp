/*
 * Shows MultiChannel's view in widgets and turns the user's actions into calls of its handlers.
 * Each signal goes through Run, which calls the handler and then Refresh, so the widgets end up
 * showing what the rules decided and not what was clicked. Refresh writes to the same widgets the
 * signals come from; the refreshing_ flag and a signal blocker keep those writes from being taken
 * for user actions.
 */
#include "app/ui/all_channel_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/multi_channel.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/tile_panel.h"
#include "graph/ui/z_man.h"

namespace {

Qt::CheckState CheckOf(bool checked) { return checked ? Qt::Checked : Qt::Unchecked; }

// The order matters: Refresh puts the caption and check box in the first column and the row's
// status texts in the following ones.
const QStringList kColumns = {QStringLiteral("Channel"), QStringLiteral("Potential"),
                              QStringLiteral("Current"), QStringLiteral("Range"),
                              QStringLiteral("State")};

}  // namespace

AllChannelPage::AllChannelPage(MultiChannel& multi, platform::IMessageSink& messages,
                               QWidget* parent)
    : QWidget(parent),
      multi_(multi),
      messages_(messages),
      listView_(new QTreeWidget(this)),
      displayBox_(new QComboBox(this)),
      tilePanel_(nullptr),
      allGraph_(nullptr),
      scanList_(new ScanListWidget(this)) {
    listView_->setColumnCount(static_cast<int>(kColumns.size()));
    listView_->setHeaderLabels(kColumns);
    listView_->setRootIsDecorated(false);
    listView_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    displayBox_->addItems({QStringLiteral("Individual"), QStringLiteral("All in 1")});

    auto* graphPanel = new QWidget(this);  // multichangraphpanel
    tilePanel_ = new Ttilepanel(graphPanel);
    allGraph_ = new TZtGraph(graphPanel);
    auto* graphLayout = new QVBoxLayout(graphPanel);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(tilePanel_);
    graphLayout->addWidget(allGraph_);
    // Both start hidden; the Refresh at the end of the constructor shows what the view asks for.
    tilePanel_->hide();
    allGraph_->hide();

    auto* lower = new QHBoxLayout;
    lower->addWidget(graphPanel, 1);
    lower->addWidget(scanList_);
    scanList_->setMaximumWidth(160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(listView_);
    layout->addWidget(displayBox_, 0, Qt::AlignLeft);
    layout->addLayout(lower, 1);

    connect(listView_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged also fires for the texts and checks that Refresh sets, and without the flag
        // each refresh would call the handler again. Only column 0 has a check box.
        if (refreshing_ || column != 0) return;
        const int row = listView_->indexOfTopLevelItem(item);
        const bool checked = item->checkState(0) == Qt::Checked;
        // The handler gets plain values instead of the item, because a refresh may clear the list
        // and delete its items.
        Run([this, row, checked] { multi_.allchanListViewClick(row, checked); });
    });
    // activated comes only from the user's choice, not from setCurrentIndex, and it also comes
    // when the same entry is chosen again.
    connect(displayBox_, &QComboBox::activated, this,
            [this](int index) { Run([this, index] { multi_.chandisplayComboBoxChange(index); }); });
    connect(scanList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = scanList_->row(item);
        Run([this, row] { multi_.channelCheckListBoxClick(row); });
    });
    connect(scanList_, &QListWidget::itemChanged, this, [this] {
        // Passes the checks of the whole list, not just the changed one, as a copy taken before
        // the handler runs. Refresh does not touch the scan list.
        const std::vector<bool> checks = scanList_->Checks();
        Run([this, checks] { multi_.channelCheckListBoxClickCheck(checks); });
    });
    Refresh();
}

void AllChannelPage::Refresh() {
    refreshing_ = true;
    const MultiChannelView& view = multi_.View();
    // Items are made anew only when the number of rows changes; otherwise they are reused, which
    // keeps the selection and scroll position through frequent refreshes.
    if (listView_->topLevelItemCount() != static_cast<int>(view.rows.size())) {
        listView_->clear();
        for (std::size_t r = 0; r < view.rows.size(); ++r) {
            auto* item = new QTreeWidgetItem(listView_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (std::size_t r = 0; r < view.rows.size(); ++r) {
        const ChannelRow& row = view.rows[r];
        QTreeWidgetItem* item = listView_->topLevelItem(static_cast<int>(r));
        item->setText(0, QString::fromStdString(row.caption));
        item->setCheckState(0, CheckOf(row.checked));
        // Status text c goes one column further right, as column 0 holds the caption: columns[0]
        // lands under "Potential".
        for (std::size_t c = 0; c < row.columns.size(); ++c)
            item->setText(static_cast<int>(c + 1), QString::fromStdString(row.columns[c]));
    }
    listView_->setFixedHeight(view.channelViewHeight);
    // Silences the box until the function ends, so that setting the index from the view looks like
    // no change to its listeners.
    const QSignalBlocker block(displayBox_);
    displayBox_->setCurrentIndex(view.display);
    tilePanel_->setVisible(view.tilesVisible);
    allGraph_->setVisible(view.allChannelGraphVisible);
    refreshing_ = false;
}

void AllChannelPage::Run(const std::function<void()>& handler) {
    RunAndReport(messages_, handler);
    // Also runs after a handler's error was reported, which puts a check box or choice the rules
    // did not accept back to what the view says.
    Refresh();
}
