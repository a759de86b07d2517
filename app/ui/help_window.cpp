/*
 * Reads the topic index and the pages' text once, in the constructor, and from then on answers
 * searches from those copies; only the page display goes back to the help folder. Each edit of the
 * search field rebuilds the topic list, whose entries carry their target in an item role, and a
 * click, an activation or Return passes that target on to the browser. Showing a page and asking
 * for the search both end in one step that places the window the first time and brings it to the
 * front.
 */
#include "app/ui/help_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/ui/screen_room.h"

namespace {

// The page a list entry opens, with its optional anchor; the notes about a failed read carry none.
constexpr int kTargetRole = Qt::UserRole;
// The word a page found by its text is opened at.
constexpr int kFindRole = Qt::UserRole + 1;

}  // namespace

HelpWindow::HelpWindow(std::filesystem::path helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), helpFolder_(std::move(helpFolder)) {
    setObjectName("HelpWindow");
    setWindowTitle("KelvoSoft Help");
    // Each read has its own try, so a failure of one neither stops the other nor leaves the
    // constructor. The kept text also serves as the mark of failure: FillTopics tests whether it
    // is empty.
    try {
        topics_ = help_topics::ReadTopicIndex(helpFolder_ / help_topics::kTopicIndexPage);
    } catch (const std::exception& error) {
        indexProblem_ = QString::fromStdString(error.what());
    }
    try {
        pages_ = help_topics::ReadPages(helpFolder_);
    } catch (const std::exception& error) {
        pagesProblem_ = QString::fromStdString(error.what());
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
    // Relative names inside the pages, such as those of images, are looked up in the help folder.
    browser_->setSearchPaths({QString::fromStdString(helpFolder_.string())});

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(searchPane);
    splitter->addWidget(browser_);
    // Extra width goes to the browser when the window grows; the search pane keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 670});
    layout->addWidget(splitter, 1);

    QAction* back = bar->addAction("Back");
    back->setObjectName("HelpBack");
    // The browser tells of its history only as pages are visited, so the start state is set by
    // hand.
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
    // textChanged comes only with an edit, so the list for the still empty field is filled here.
    FillTopics({});
    resize(920, 640);
}

void HelpWindow::ShowPage(const std::string& target) {
    // Split at the first '#': "a.htm#b" gives the file a.htm and the fragment b. Without one, find
    // returns npos and substr(0, npos) takes the whole target.
    const std::size_t hash = target.find('#');
    QUrl url = QUrl::fromLocalFile(
        QString::fromStdString((helpFolder_ / target.substr(0, hash)).string()));
    // Set apart from the path, because fromLocalFile would take a '#' as part of the file name.
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(target.substr(hash + 1)));
    // The list's click and activation may both come for one choice.
    if (browser_->source() != url) browser_->setSource(url);
    Present();
}

void HelpWindow::ShowTopicSearch() {
    // Only a browser that has shown nothing yet gets the index page; a page being read stays.
    if (browser_->source().isEmpty()) ShowPage(help_topics::kTopicIndexPage);
    Present();
    // With the old text selected, the next key typed starts a new search.
    searchEdit_->setFocus(Qt::OtherFocusReason);
    searchEdit_->selectAll();
}

// Tries the sources in order: an unreadable index ends in a single note, then come the index's
// matches, and the pages' text only when the index gives none.
void HelpWindow::FillTopics(const QString& query) {
    // This deletes the items, so no pointer to one may be kept across an edit of the search field.
    topicList_->clear();
    if (!indexProblem_.isEmpty()) {
        auto* item = new QListWidgetItem("The topic index cannot be read: " + indexProblem_);
        // Without flags the note can be neither selected nor, by the check in OpenTopic, opened
        // with Return.
        item->setFlags(Qt::NoItemFlags);
        topicList_->addItem(item);
        return;
    }
    const std::string words = query.toStdString();
    std::vector<help_topics::Topic> found = help_topics::FindTopics(topics_, words);
    // Words the index lacks may still stand on a page ("Scanrate" in a method's text).
    const bool inPages = found.empty();
    if (inPages) {
        // The note waits until words are typed; a blank field just leaves the list as the search
        // fills it.
        if (!pagesProblem_.isEmpty() && !query.trimmed().isEmpty()) {
            auto* item = new QListWidgetItem("The pages cannot be searched: " + pagesProblem_);
            item->setFlags(Qt::NoItemFlags);
            topicList_->addItem(item);
            return;
        }
        found = help_topics::FindInPages(pages_, words);
    }
    // The browser's find matches its string as a whole, so only the first word is used: "  scan
    // rate " becomes "scan rate" and gives "scan".
    const QString firstWord = query.simplified().section(u' ', 0, 0);
    for (const help_topics::Topic& topic : found) {
        auto* item = new QListWidgetItem(QString::fromStdString(topic.keyword), topicList_);
        item->setData(kTargetRole, QString::fromStdString(topic.target));
        if (inPages) {
            // Index entries leave this role unset; OpenTopic reads that as an empty word and stops
            // after showing the page.
            item->setData(kFindRole, firstWord);
            item->setToolTip("A page whose text holds the words");
        }
    }
}

void HelpWindow::OpenTopic(const QListWidgetItem* item) {
    if (item == nullptr || !(item->flags() & Qt::ItemIsEnabled)) return;
    const QString word = item->data(kFindRole).toString();
    ShowPage(item->data(kTargetRole).toString().toStdString());
    if (word.isEmpty()) return;
    // find goes on from the cursor, so it starts at the top to reach the first occurrence. A
    // second call for the same choice then lands on the same word, not on the next one.
    browser_->moveCursor(QTextCursor::Start);
    browser_->find(word);
}

void HelpWindow::Present() {
    if (!placed_) PlaceOnScreen();
    show();
    raise();
    activateWindow();
}

void HelpWindow::PlaceOnScreen() {
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    // placed_ stays false here, so the next Present tries again.
    if (screen == nullptr) return;
    placed_ = true;
    // Placed by the program, not left to the desktop, which put it partly below the screen.
    const QRect area = screen->availableGeometry();
    // With an area of 1024 x 600 and a decoration of, say, 16 x 40, the limit is 1008 x 560: a
    // window of 920 x 640 becomes 920 x 560, and outer below 936 x 600.
    resize(size().boundedTo(area.size() - kWindowDecoration));
    // size() leaves out the frame while move() places the frame's corner, so the rectangle centred
    // must include the decoration.
    QRect outer(QPoint(), size() + kWindowDecoration);
    outer.moveCenter(area.center());
    move(outer.topLeft());
}
