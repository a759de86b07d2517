/*
 * Checks how overlay files become curves in a container, how curves are deleted or hidden, and
 * which colour a list item gets. The two sample files have two rows and one row, so a curve's
 * point count tells which file it came from. Deleting and colouring take 0-based items, while the
 * container's GetLine counts from 1.
 */
#include "app/overlay_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

class OverlayListTest : public app_test::ChannelFixture {
protected:
    OverlayListTest() {
        // A new container holds sample curves, which would upset the line counts below.
        overlays_.Clear();
        WriteBytes(dir_ / "a.txt", "1 2 3\r\n4 5 6\r\n");
        WriteBytes(dir_ / "b.txt", "7 8 9\r\n");
    }
    TempDir dir_;
    TZtdata overlays_;
};

TEST_F(OverlayListTest, AnEmptyCurveIsReusedAndLaterFilesGoInFront) {
    // Asking for a line that does not exist creates it, here as a curve without points.
    overlays_.GetLine(1);
    LoadOverlayFiles(*results_, overlays_, {dir_ / "a.txt"});
    ASSERT_EQ(overlays_.LineCount(), 1);
    EXPECT_EQ(overlays_.GetLine(1)->Count(), 2);

    LoadOverlayFiles(*results_, overlays_, {dir_ / "b.txt"});
    ASSERT_EQ(overlays_.LineCount(), 2);
    EXPECT_EQ(overlays_.GetLine(1)->Count(), 1);
    EXPECT_EQ(overlays_.GetLine(2)->Count(), 2);
    EXPECT_EQ(OverlayItems(overlays_).size(), 2u);
}

TEST_F(OverlayListTest, AnUnreadableFileStopsWithTheReadersErrorAndKeepsWhatWasRead) {
    EXPECT_THAT(
        [&] {
            LoadOverlayFiles(*results_, overlays_, {dir_ / "a.txt", dir_ / "missing.kdf"});
        },
        testing::ThrowsMessage<std::exception>(testing::HasSubstr("missing.kdf")));
    // The curve of a.txt is looked for at the end because later files go in front; whether the
    // failed file left a line of its own is left open.
    ASSERT_GE(overlays_.LineCount(), 1);
    EXPECT_EQ(overlays_.GetLine(overlays_.LineCount())->Count(), 2);
}

TEST_F(OverlayListTest, DeleteAndChecksLeaveMissingCurvesAlone) {
    LoadOverlayFiles(*results_, overlays_, {dir_ / "a.txt", dir_ / "b.txt"});
    const std::int32_t lines = overlays_.LineCount();
    EXPECT_FALSE(DeleteOverlay(overlays_, -1));
    EXPECT_FALSE(DeleteOverlay(overlays_, lines));
    EXPECT_EQ(overlays_.LineCount(), lines);

    // There are more flags than curves; the surplus ones must not create lines.
    ShowCurves(overlays_, {false, true, false, false});
    EXPECT_FALSE(overlays_.GetLine(1)->Visible);
    EXPECT_TRUE(overlays_.GetLine(2)->Visible);
    EXPECT_EQ(overlays_.LineCount(), lines);

    EXPECT_TRUE(DeleteOverlay(overlays_, 0));
    EXPECT_EQ(overlays_.LineCount(), lines - 1);
}

// An item is drawn in its curve's colour: with indexed colours item i (0-based) takes colour
// i + 1, as the graph draws curve i + 1; otherwise every item takes the one line colour.
TEST(ListItemColor, FollowsTheCurvesColour) {
    Tcoloretc colors;
    Tdataoutlook outlook;
    outlook.linecolor = 0x123456;
    outlook.linecolorI = true;
    // If neighbouring colours were equal, an item shifted by one would pass unnoticed.
    ASSERT_NE(colors.IndexedColor(1), colors.IndexedColor(0));
    EXPECT_EQ(ListItemColor(outlook, colors, 0), colors.IndexedColor(1));
    EXPECT_EQ(ListItemColor(outlook, colors, 2), colors.IndexedColor(3));
    outlook.linecolorI = false;
    EXPECT_EQ(ListItemColor(outlook, colors, 2), 0x123456u);
}

}  // namespace
