#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <functional>

#include "service/ui/service_tab_kit.h"

class QLabel;
class Tchannels;

namespace platform {
class IMessageSink;
}

// The "Backplane EEPROM" group of the multi-channel tab: the 16-byte identity block of a
// multi-channel instrument's backplane, read and written whole on the active channel. A field
// that does not fit is refused with a message and nothing is sent. GUI thread only; channels
// and messages outlive the group.
class BackplaneGroup : public QGroupBox {
    Q_OBJECT

public:
    BackplaneGroup(Tchannels& channels, platform::IMessageSink& messages,
                   QWidget* parent = nullptr);

    // Today as a day count for "Write"; by default the computer's clock.
    std::function<double()> Today;

    QLineEdit* Field(const QString& name) const { return findChild<QLineEdit*>(name); }
    QLabel* DateLabel() const { return date_; }
    QLabel* CrcLabel() const { return crc_; }
    QLabel* RawLabel() const { return raw_; }
    void ReadClick();
    void WriteClick();

private:
    ServiceTabKit kit_;
    // Owned through Qt's parent chain.
    QLabel* date_ = nullptr;
    QLabel* crc_ = nullptr;
    QLabel* raw_ = nullptr;
};
