/*
 * Builds a fixed-width dialog from a picture drawn in code, three texts and a Close button. All
 * the work is done in the constructor: the release line is computed there once, and the record is
 * not kept, so it need only live until the constructor returns.
 */
#include "app/ui/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window_rules.h"
#include "instrument/envoptionfile.h"

namespace {

// The program's mark: a voltammogram loop on a dark blue tile.
QPixmap ProgramPicture() {
    QPixmap picture(96, 96);
    // A new pixmap has undefined contents; the fill keeps the corners outside the rounded tile
    // transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 96);
    fill.setColorAt(0, QColor(30, 70, 140));
    fill.setColorAt(1, QColor(10, 30, 70));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 92, 92, 14, 14);
    QPainterPath loop;
    // The four curves end where they began, at (14, 70), which closes the loop without a closing
    // call.
    loop.moveTo(14, 70);
    loop.cubicTo(40, 70, 46, 20, 62, 22);
    loop.cubicTo(76, 24, 80, 40, 84, 34);
    loop.cubicTo(70, 56, 56, 74, 40, 60);
    loop.cubicTo(30, 52, 24, 58, 14, 70);
    // The gradient brush is still set from the tile and would fill the loop's inside.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(250, 200, 60), 4));
    painter.drawPath(loop);
    return picture;
}

}  // namespace

Taboutform::Taboutform(const TEnvoptionfile* record, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutform");
    setWindowTitle("About KelvoSoft");
    auto* picture = new QLabel(this);
    picture->setPixmap(ProgramPicture());
    picture->setAlignment(Qt::AlignTop);

    // Stands in when there is no record. Both branches of the choice below are const objects of
    // the same type, so neither is copied.
    const TEnvoptionfile defaults;
    releaseLabel_ =
        new QLabel(QString::fromStdString(ReleaseLine(record ? *record : defaults)), this);
    releaseLabel_->setObjectName("releaseLabel");
    auto* title = new QLabel("<b>KelvoSoft</b>", this);
    auto* origin = new QLabel(
        "Electrochemical measurements with potentiostat and galvanostat instruments.\n"
        "For questions and support contact your instrument supplier.",
        this);
    origin->setWordWrap(true);

    button1_ = new QPushButton("Close", this);
    button1_->setObjectName("Button1");
    connect(button1_, &QPushButton::clicked, this, &Taboutform::Button1Click);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(releaseLabel_);
    text->addWidget(origin);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button1_);
    // Built on the dialog itself, this layout takes over the nested ones, so nothing here needs
    // deleting by hand.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setFixedWidth(420);
}

void Taboutform::Button1Click() { close(); }
