#pragma once

#include <QWidget>
#include <functional>

#include "service/ui/service_tab_kit.h"

class QLineEdit;
class QPushButton;
class Tchannels;

namespace platform {
class IMessageSink;
}

// The service window's "config" tab: the serial number, ship date and hardware revision in
// the active channel's instrument configuration memory, "Save Changes" and "Write ORG files".
// A value that does not fit is refused with a message before anything is written; a read the
// instrument does not answer shows "no answer" in its field. GUI thread only; channels and
// messages outlive the page.
class IdentityTab : public QWidget {
    Q_OBJECT

public:
    IdentityTab(Tchannels& channels, platform::IMessageSink& messages, QWidget* parent = nullptr);

    // Today as a day count for "update shipdate"; by default the computer's clock.
    std::function<double()> Today;

    QLineEdit* SerialEdit() const { return serialEdit_; }
    QLineEdit* ShipDateEdit() const { return shipDateEdit_; }
    QLineEdit* HardwareEdit() const { return hardwareEdit_; }
    QPushButton* Button(const QString& caption) const;

private:
    ServiceTabKit kit_;
    // Owned through Qt's parent chain.
    QLineEdit* serialEdit_ = nullptr;
    QLineEdit* shipDateEdit_ = nullptr;
    QLineEdit* hardwareEdit_ = nullptr;
};
