/*
 * Checks how a row layout breaks fixed-size widgets into rows for a given width. The fixture lays
 * the boxes out directly through the layout, without showing a window, and the tests compare row
 * height, positions and size hints.
 */
#include "app/ui/wrapping_row_layout.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <array>
#include <vector>

namespace {

// Three boxes of 100 x 20 with 2 pixels between them, the middle one hidden or not.
class WrappingRows : public testing::Test {
protected:
    WrappingRows() {
        layout_ = new WrappingRowLayout(&strip_);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(2);
        for (QWidget*& box : boxes_) {
            box = new QWidget(&strip_);
            box->setFixedSize(100, 20);
            layout_->addWidget(box);
        }
    }
    std::vector<QPoint> PlacedAt(int width) {
        layout_->setGeometry(QRect(0, 0, width, layout_->heightForWidth(width)));
        std::vector<QPoint> places;
        // The strip is never shown, so isVisible() would be false for every box; isHidden() is
        // true only for a box hidden explicitly.
        for (QWidget* box : boxes_)
            if (!box->isHidden()) places.push_back(box->geometry().topLeft());
        return places;
    }

    // Parent of the layout and the boxes, so it deletes them; the pointers below own nothing.
    QWidget strip_;
    WrappingRowLayout* layout_ = nullptr;
    std::array<QWidget*, 3> boxes_{};
};

TEST_F(WrappingRows, ItemsKeepTheirWidthAndWrapWhereTheNextDoesNotFit) {
    struct Case {
        int width;
        int height;
        std::vector<QPoint> places;
    };
    // One row needs 3 x 100 + 2 x 2 = 304 pixels; at 303 the third box wraps, giving 20 + 2 + 20 =
    // 42 high.
    const Case cases[] = {
        {304, 20, {{0, 0}, {102, 0}, {204, 0}}},
        {303, 42, {{0, 0}, {102, 0}, {0, 22}}},
        {150, 64, {{0, 0}, {0, 22}, {0, 44}}},
        {60, 64, {{0, 0}, {0, 22}, {0, 44}}},  // narrower than an item: one a row all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(layout_->heightForWidth(c.width), c.height);
        EXPECT_EQ(PlacedAt(c.width), c.places);
    }
    EXPECT_EQ(layout_->sizeHint(), QSize(304, 20));
    EXPECT_EQ(layout_->minimumSize(), QSize(100, 20));
}

TEST_F(WrappingRows, HiddenItemsTakeNoPlace) {
    boxes_[1]->hide();
    // The hidden box gives up its spacing too: 100 + 2 + 100 = 202.
    EXPECT_EQ(layout_->heightForWidth(202), 20);
    EXPECT_EQ(PlacedAt(202), (std::vector<QPoint>{{0, 0}, {102, 0}}));
    EXPECT_EQ(layout_->sizeHint(), QSize(202, 20));
}

}  // namespace
