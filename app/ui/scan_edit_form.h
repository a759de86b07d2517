#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;
class Tmethodparameters;
class Tmulticolparametergrid;

namespace platform {
class IMessageSink;
}

// "Scan properties": a scan's method, read-only in a parameter grid, and its title, which
// "Change" stores in the method. A resizable tool window; a right click closes it. The method
// set is not owned and must outlive the dialog. GUI thread only.
class TScaneditForm : public QDialog {
    Q_OBJECT

public:
    TScaneditForm(platform::IMessageSink& messages, QWidget* parent = nullptr);

    // Caption, the set in the grid (method headers, read-only) and its title in the edit.
    void ShowScan(const std::string& caption, Tmethodparameters& method);
    // "Change": the edit's text becomes the set's "Title"; a refused title is told and
    // changes nothing.
    void Button1Click();

    QLineEdit* Edit1() const { return edit1_; }
    QPushButton* Button1() const { return button1_; }
    QPushButton* Button2() const { return button2_; }
    Tmulticolparametergrid* Grid() const { return grid_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    platform::IMessageSink& messages_;
    Tmethodparameters* method_ = nullptr;  // not owned
    QLineEdit* edit1_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QWidget* panel2_ = nullptr;
    Tmulticolparametergrid* grid_ = nullptr;
};
