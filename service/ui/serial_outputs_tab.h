#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

#include "service/serial_output_controls.h"
#include "service/ui/service_tab_kit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class Tchannels;

namespace platform {
class IMessageSink;
}

// The service window's "Serial outputs" tab: raw module-bus commands and one group per module
// kind, each control running its row of the control table on the active channel. A value that
// does not fit is refused with a message before anything is sent. GUI thread only; channels and
// messages outlive the page.
class SerialOutputsTab : public QWidget {
    Q_OBJECT

public:
    SerialOutputsTab(Tchannels& channels, platform::IMessageSink& messages,
                     QWidget* parent = nullptr);

    // The widget of a group by its caption ("ITEST") and the control's caption or object name.
    QWidget* Control(std::string_view group, const QString& name) const;
    QLabel* Label(std::string_view group, const QString& name) const;

private:
    // Runs the row of group/control with input; the text it returns goes to shown when given.
    void Act(std::string_view group, std::string_view control, const SerialControlInput& input,
             QLabel* shown = nullptr, QLineEdit* shownEdit = nullptr);
    QGroupBox* Group(const QString& caption);
    void BuildCommandGroups();
    void BuildItest();
    void BuildImuxAndBrisanePlus();
    void BuildIcal();
    void BuildFemtobooster();
    void BuildCurrentInterruptAndGemmel();
    void BuildMinibooster();

    ServiceTabKit kit_;
    // Owned through Qt's parent chain.
    class QGridLayout* grid_ = nullptr;
    int nextGroup_ = 0;
};
