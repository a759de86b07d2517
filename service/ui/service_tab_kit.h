#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Tchannels;
struct ServiceChannel;

namespace platform {
class IMessageSink;
}

// What the service tab pages share: the active channel's parts for each use of a control,
// and a guard that turns whatever a handler throws into a message for the user, so that no
// exception leaves a Qt slot. GUI thread only; channels and messages outlive the page.
class ServiceTabKit {
public:
    ServiceTabKit(Tchannels& channels, platform::IMessageSink& messages)
        : channels_(channels), messages_(messages) {}

    // The active channel's parts, taken afresh at each call.
    ServiceChannel Active();
    // Runs handler with the active channel's parts; an exception becomes an error message.
    void Run(const std::function<void(ServiceChannel& channel)>& handler);

private:
    Tchannels& channels_;
    platform::IMessageSink& messages_;
};

QString Text(std::string_view text);
std::string Std(const QString& text);
// A button whose click runs onClick.
QPushButton* AddButton(QWidget* parent, const QString& caption, std::function<void()> onClick);
