#pragma once

#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "app/help_topics.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

// The help viewer: the user guide's pages in a browser with Back, Forward and Contents, beside
// the topic index and its search field, which searches the pages' text when no index entry
// holds the words. A window of its own that stays open beside the main window, which owns it;
// it first opens inside the main window's screen. It reads only the help folder and opens no
// other program. GUI thread only.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // helpFolder: the folder of the pages. The topic index and the pages' text are read now;
    // when they cannot be read, the list says why and the pages still open.
    explicit HelpWindow(std::filesystem::path helpFolder, QWidget* parent = nullptr);

    // Shows target, a page of the help folder with an optional "#anchor", and brings the
    // window to the front.
    void ShowPage(const std::string& target);
    // Shows the window with the search field taken and its text selected.
    void ShowTopicSearch();

    QTextBrowser* Browser() const { return browser_; }
    QLineEdit* SearchEdit() const { return searchEdit_; }
    QListWidget* TopicList() const { return topicList_; }

private:
    void FillTopics(const QString& query);
    void OpenTopic(const QListWidgetItem* item);
    void Present();
    void PlaceOnScreen();

    std::filesystem::path helpFolder_;
    std::vector<help_topics::Topic> topics_;
    std::vector<help_topics::Page> pages_;
    QString indexProblem_;
    QString pagesProblem_;
    bool placed_ = false;
    QTextBrowser* browser_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QListWidget* topicList_ = nullptr;
};
