/*
 * Draws a combo box's entries, closed and in its list, with the text placed by a rule of its own
 * instead of by the style. Both paths work alike: the style paints from an option whose text was
 * emptied, then a shared helper puts the text on top. The text must be emptied before the style
 * draws, or it would appear twice.
 */
#include "app/ui/history_box.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/method_page.h"

namespace {

// Draws text in rect at the history box's place for it, clipped to rect.
void DrawEntryText(QPainter& painter, const QRect& rect, const QFontMetrics& metrics,
                   const QString& text, const QColor& color) {
    const int width = metrics.horizontalAdvance(text);
    // For a text of 300 pixels in a place of 100, the start lies more than 200 pixels left of
    // rect; the clip below cuts that part off.
    const int left = HistoryEntryTextLeft(rect.left(), rect.width(), width);
    // The list's painter goes on to other entries, so the clip and the pen must not stay changed.
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(color);
    painter.drawText(QRect(left, rect.top(), width, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace

HistoryComboBox::HistoryComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new HistoryEntryDelegate(this));
}

void HistoryComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawEntryText(painter, field, fontMetrics(), text, palette().color(QPalette::ButtonText));
}

void HistoryEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    // Fills in the entry's text and look from index; the option handed in does not carry them yet.
    initStyleOption(&item, index);
    const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    // Asked for while the item still has its text, since the style may work out the place from the
    // content.
    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    const QString text = item.text;
    // The entry's background (and selection) first, then the text at its place.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    DrawEntryText(*painter, rect, option.fontMetrics, text,
                  option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}
