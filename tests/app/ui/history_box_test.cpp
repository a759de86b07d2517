/*
 * Draws a history box and one of its list entries into images and reads the pixels back to see
 * where the text landed. Both tests run the same two cases, a short and a long path. Each asks the
 * style for the rectangle meant for the text, and ExpectPlaced compares the dark columns in it
 * with the expected edges.
 */
#include "app/ui/history_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>

#include "app/method_page.h"

namespace {

// The first and last column of rect that hold a dark pixel, or {-1, -1}.
std::pair<int, int> InkColumns(const QImage& image, const QRect& rect) {
    int first = -1;
    int last = -1;
    // One dark pixel settles a column, but the scan goes on to the right edge, so last ends on the
    // rightmost dark column even when gaps lie between letters.
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 110) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

const QString kShort = "C:/d/a.kmf";
const QString kLong = "/home/lab/measurements/2026/project-with-a-long-name/run-0042-final";

struct Case {
    const char* name;
    QString text;
    bool keepsTheEnd;  // a path wider than its place ends kHistoryTextMargin before the edge
};
const Case kCases[] = {{"short path", kShort, false}, {"long path", kLong, true}};

void ExpectPlaced(const Case& c, const QImage& image, const QRect& place) {
    SCOPED_TRACE(c.name);
    const auto [first, last] = InkColumns(image, place);
    ASSERT_GE(first, 0) << "no text drawn";
    if (c.keepsTheEnd) {
        // The path's start is cut off; its end stops at the margin.
        EXPECT_EQ(first, place.left());
        // The two bounds allow five columns: with place.right() at 199 and a margin of m, last may
        // lie from 196 - m to 200 - m.
        EXPECT_LE(last, place.right() - kHistoryTextMargin + 1);
        EXPECT_GE(last, place.right() - kHistoryTextMargin - 3);
    } else {
        EXPECT_LE(first, place.left() + 3);
    }
}

TEST(HistoryBoxTest, ClosedBoxShowsTheEndOfALongPath) {
    for (const Case& c : kCases) {
        HistoryComboBox box;
        box.resize(200, 24);
        box.addItem(c.text);
        const QImage image = box.grab().toImage();
        QStyleOptionComboBox option;
        option.initFrom(&box);
        const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, &box);
        ExpectPlaced(c, image, field);
    }
}

TEST(HistoryBoxTest, ListEntryShowsTheEndOfALongPath) {
    HistoryComboBox box;
    auto* delegate = qobject_cast<HistoryEntryDelegate*>(box.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (const Case& c : kCases) {
        QStringListModel model({c.text});
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Text, Qt::black);
        option.fontMetrics = box.fontMetrics();
        option.font = box.font();
        {
            // The inner scope destroys the painter, which ends the painting before the image is
            // read.
            QPainter painter(&image);
            delegate->paint(&painter, option, model.index(0));
        }
        // The style measures the text rectangle from the item's own text and features, so a copy
        // gets both.
        QStyleOptionViewItem item(option);
        item.text = c.text;
        item.features = QStyleOptionViewItem::HasDisplay;
        const QRect place = box.style()->subElementRect(QStyle::SE_ItemViewItemText, &item);
        ExpectPlaced(c, image, place);
    }
}

}  // namespace
