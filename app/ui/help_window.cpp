#include "app/ui/help_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

constexpr int kTargetRole = Qt::UserRole;

}  // namespace

HelpWindow::HelpWindow(std::filesystem::path helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), helpFolder_(std::move(helpFolder)) {
    setObjectName("HelpWindow");
    setWindowTitle("KelvoSoft Help");
    try {
        topics_ = help_topics::ReadTopicIndex(helpFolder_ / help_topics::kTopicIndexPage);
    } catch (const std::exception& error) {
        indexProblem_ = QString::fromStdString(error.what());
    }

    auto* bar = new QToolBar(this);
    bar->setObjectName("HelpToolBar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);

    auto* searchPane = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPane);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel("Topic Search", searchPane));
    searchEdit_ = new QLineEdit(searchPane);
    searchEdit_->setObjectName("HelpSearchEdit");
    searchEdit_->setPlaceholderText("Type a word");
    searchEdit_->setClearButtonEnabled(true);
    searchLayout->addWidget(searchEdit_);
    topicList_ = new QListWidget(searchPane);
    topicList_->setObjectName("HelpTopicList");
    searchLayout->addWidget(topicList_, 1);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({QString::fromStdString(helpFolder_.string())});

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(searchPane);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 670});
    layout->addWidget(splitter, 1);

    QAction* back = bar->addAction("Back");
    back->setObjectName("HelpBack");
    back->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QAction* forward = bar->addAction("Forward");
    forward->setObjectName("HelpForward");
    forward->setEnabled(false);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    QAction* contents = bar->addAction("Contents");
    contents->setObjectName("HelpContents");
    connect(contents, &QAction::triggered, this, [this] { ShowPage(help_topics::kContentsPage); });

    connect(searchEdit_, &QLineEdit::textChanged, this, &HelpWindow::FillTopics);
    // Return opens the best match, so a word and Return is enough.
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] {
        if (topicList_->count() > 0) OpenTopic(topicList_->item(0));
    });
    connect(topicList_, &QListWidget::itemActivated, this, &HelpWindow::OpenTopic);
    connect(topicList_, &QListWidget::itemClicked, this, &HelpWindow::OpenTopic);
    FillTopics({});
    resize(920, 640);
}

void HelpWindow::ShowPage(const std::string& target) {
    const std::size_t hash = target.find('#');
    QUrl url = QUrl::fromLocalFile(
        QString::fromStdString((helpFolder_ / target.substr(0, hash)).string()));
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(target.substr(hash + 1)));
    // The list's click and activation may both come for one choice.
    if (browser_->source() != url) browser_->setSource(url);
    Present();
}

void HelpWindow::ShowTopicSearch() {
    if (browser_->source().isEmpty()) ShowPage(help_topics::kTopicIndexPage);
    Present();
    searchEdit_->setFocus(Qt::OtherFocusReason);
    searchEdit_->selectAll();
}

void HelpWindow::FillTopics(const QString& query) {
    topicList_->clear();
    if (!indexProblem_.isEmpty()) {
        auto* item = new QListWidgetItem("The topic index cannot be read: " + indexProblem_);
        item->setFlags(Qt::NoItemFlags);
        topicList_->addItem(item);
        return;
    }
    for (const help_topics::Topic& topic : help_topics::FindTopics(topics_, query.toStdString())) {
        auto* item = new QListWidgetItem(QString::fromStdString(topic.keyword), topicList_);
        item->setData(kTargetRole, QString::fromStdString(topic.target));
    }
}

void HelpWindow::OpenTopic(const QListWidgetItem* item) {
    if (item == nullptr || !(item->flags() & Qt::ItemIsEnabled)) return;
    ShowPage(item->data(kTargetRole).toString().toStdString());
}

void HelpWindow::Present() {
    show();
    raise();
    activateWindow();
}
