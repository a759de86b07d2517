/*
 * Shows the shipped user guide in a help window. The page, topic search and method grid commands
 * all get the window from HelpWindowOrMessage(), and do nothing more when it returns null, as the
 * user has then been told already. One window is made and used again for later requests.
 */
#include "app/ui/help_command_part.h"

#include <QWidget>
#include <filesystem>
#include <string>

#include "app/help_topics.h"
#include "app/ui/help_window.h"
#include "instrument/method_set_values.h"
#include "platform/message_sink.h"
#include "platform/program_folder.h"

namespace {

// Besides being the file whose presence is tested, this path gives the help window its folder, the
// parent "help".
constexpr char kHelpIndex[] = "help/index.html";

}  // namespace

HelpCommandPart::HelpCommandPart(QWidget& window, platform::IMessageSink& messages,
                                 const std::filesystem::path& shippedFolder)
    : window_(window),
      messages_(messages),
      // The help ships with the program; the program folder holds only the user's files.
      helpFile_((shippedFolder.empty() ? platform::ExecutableFolder() : shippedFolder) /
                kHelpIndex) {}

void HelpCommandPart::ShowHelpPage(const std::string& target) {
    if (HelpWindow* window = HelpWindowOrMessage()) window->ShowPage(target);
}

void HelpCommandPart::ShowHelpTopicSearch() {
    if (HelpWindow* window = HelpWindowOrMessage()) window->ShowTopicSearch();
}

void HelpCommandPart::MethodGridHelp(Tmethodparameters* method) {
    if (method == nullptr) {
        ShowHelpPage(help_topics::kMethodsPage);
        return;
    }
    ShowHelpPage(help_topics::TechniquePage(
        method_set_values::ValueAt(*method, method_set_values::kMethodPosition),
        method_set_values::ValueAt(*method, method_set_values::kTechniquePosition)));
}

HelpWindow* HelpCommandPart::HelpWindowOrMessage() {
    // Tested at each request and not only at the first, so a guide put in place while the program
    // runs is found without a restart.
    if (!std::filesystem::exists(helpFile_)) {
        messages_.ShowMessage(platform::MessageKind::Information,
                              "No help is installed ('" + helpFile_.string() + "' is missing).");
        return nullptr;
    }
    if (helpWindow_ == nullptr) helpWindow_ = new HelpWindow(helpFile_.parent_path(), &window_);
    return helpWindow_;
}
