#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TEnvoptionfile;

// The About box: a picture, where the program comes from, and the release line of the
// current instrument record, made when the box is made. The main window owns it while it is
// shown. GUI thread only.
class Taboutform : public QDialog {
    Q_OBJECT

public:
    // record: the current instrument record (none: a record with the default release).
    explicit Taboutform(const TEnvoptionfile* record, QWidget* parent = nullptr);

    QLabel* ReleaseLabel() const { return releaseLabel_; }
    QPushButton* CloseButton() const { return button1_; }

    void Button1Click();

private:
    QLabel* releaseLabel_ = nullptr;
    QPushButton* button1_ = nullptr;
};
