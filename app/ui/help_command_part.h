#pragma once

#include <filesystem>
#include <string>

class HelpWindow;
class QWidget;
class Tmethodparameters;

namespace platform {
class IMessageSink;
}  // namespace platform

// The main window's help commands: Help > "Contents", "Topic Search", "Help on Help" and F1 in
// the method grid show the user guide that ships with the program in the help window, made on
// first use. Without an installed guide a message says where it was looked for. Made by the
// main window, which wires its menu and the grid's key to it; the window and the message sink
// outlive the part, and the help window is the window's child. GUI thread only.
class HelpCommandPart {
public:
    // shippedFolder: where the "help" folder lies; empty: the executable's folder.
    HelpCommandPart(QWidget& window, platform::IMessageSink& messages,
                    const std::filesystem::path& shippedFolder);

    // The help window on a page of the user guide ("page.html#anchor").
    void ShowHelpPage(const std::string& target);
    // The help window on its topic search.
    void ShowHelpTopicSearch();
    // F1 in the method grid: the help page of the method's technique; the methods page while
    // the grid shows no method.
    void MethodGridHelp(Tmethodparameters* method);
    // The help window once the help was opened; null before.
    HelpWindow* HelpViewer() const { return helpWindow_; }

private:
    // The help window, made on first use; null, with a message naming the missing contents
    // page, when no help is installed.
    HelpWindow* HelpWindowOrMessage();

    QWidget& window_;
    platform::IMessageSink& messages_;
    std::filesystem::path helpFile_;
    HelpWindow* helpWindow_ = nullptr;  // owned by window_ through Qt's parent chain
};
