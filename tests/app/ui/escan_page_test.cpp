/*
 * Tests the sheet that turns impedance results, one spectrum per potential, into one curve per
 * frequency over the potentials. Showing the page does the regrouping into the shared container,
 * so the tests show it before they read its lists, boxes or table. They then act through the
 * widgets and compare both the widgets and the container.
 */
#include "app/ui/escan_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <numbers>

#include "graph/ui/z_man.h"
#include "tests/app/app_test_support.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

class EscanPageTest : public app_test::ChannelFixture {
protected:
    EscanPageTest() {
        escan_.Clear();
        // Three results at 0.0, 0.1, 0.2 V of five frequencies; 1/Cs^2 = 4e9 E + 1e9.
        const long double frequencies[] = {1000, 100, 10, 1, 0.1L};
        for (std::int32_t r = 1; r <= 3; ++r) {
            TD_result& result = results_->GetResult(r);
            const long double e = (r - 1) * 0.1L;
            result.SummaryValues[1] = e;
            // The imaginary part is -1/(2 pi f Cs) with Cs = 1/sqrt(4e9 E + 1e9): at 0 V and 1000
            // Hz that is -31623/6283, about -5.03 ohm.
            for (long double f : frequencies)
                result.Append(100, -std::sqrt(4e9L * e + 1e9L) / (2 * kPi * f), f);
        }
    }

    TZtdata escan_;
    // Declared after the container it is given, so that it is built later and destroyed earlier.
    // The results are filled only after the page exists.
    EscanPage page_{escan_, [this] { return results_.get(); }, [] { return std::string("run"); }};
};

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

TEST_F(EscanPageTest, ShowingTheSheetRegroupsTheResults) {
    page_.show();
    EXPECT_EQ(escan_.LineCount(), 5);
    ASSERT_EQ(page_.FrequencyList()->count(), 5);
    EXPECT_EQ(page_.FrequencyList()->item(1)->text(), "100.0 Hz");
    EXPECT_EQ(page_.FrequencyList()->item(4)->text(), "0.1000 Hz");
    EXPECT_EQ(Items(*page_.FromBox()), (QStringList{"0.000 V", "0.100 V", "0.200 V"}));
    EXPECT_EQ(page_.FromBox()->currentIndex(), 0);
    EXPECT_EQ(page_.ToBox()->currentIndex(), 2);
    EXPECT_EQ(page_.Graph()->Graphattributes().mlegends.YaxisLabel, "Cs");
    EXPECT_FALSE(page_.TablePanel()->isVisible());
}

TEST_F(EscanPageTest, MottSchottkyTableAndFrozenRows) {
    page_.show();
    page_.PlotTypeGroup()->button(5)->click();
    ASSERT_TRUE(page_.TablePanel()->isVisible());
    QTableWidget& table = *page_.Table();
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.item(0, 1)->text(), "Slope  /(F^-2V^-1)");
    EXPECT_EQ(table.item(2, 0)->text(), "100.0");
    EXPECT_EQ(table.item(2, 1)->text(), "4.000E+09");
    // The fitted line reaches zero at E = -1e9 / 4e9 = -0.25 V.
    EXPECT_EQ(table.item(2, 2)->text(), "-0.250");

    // Unchecked: the curve hides and its row keeps its text while the others follow new data.
    page_.FrequencyList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(escan_.GetLine(2)->Visible);
    TD_result& middle = results_->GetResult(2);
    // Doubling the imaginary part at 0.1 V halves Cs there and raises 1/Cs^2 from 1.4e9 to 5.6e9.
    // In an equally weighted fit the slope stays 4e9, as this is the middle potential, but the
    // zero crossing moves to -0.6 V; hence the check on column 2.
    for (std::int32_t p = 1; p <= middle.Count(); ++p) middle.Put(2, p, 2 * middle.Get(2, p));
    page_.AllPotentialsClick();
    EXPECT_FALSE(escan_.GetLine(2)->Visible);
    EXPECT_EQ(table.item(2, 2)->text(), "-0.250");
    EXPECT_NE(table.item(1, 2)->text(), "-0.250");

    page_.PlotTypeGroup()->button(1)->click();
    EXPECT_FALSE(page_.TablePanel()->isVisible());
}

// A fresh channel's list starts with an empty result, and "Add data" puts files behind it.
TEST_F(EscanPageTest, PotentialBoxesNameTheirResultsPastAnEmptyOne) {
    // Moves the filled results to numbers 2 to 4, so a box index no longer gives the result number
    // by a fixed step of one.
    results_->InsertResult(1);
    ASSERT_EQ(results_->GetResult(1).Count(), 0);
    page_.show();
    ASSERT_EQ(Items(*page_.FromBox()), (QStringList{"0.000 V", "0.100 V", "0.200 V"}));
    const auto potentials = [this] {
        std::vector<long double> e;
        for (std::int32_t r = 1; r <= escan_.GetLine(1)->Count(); ++r)
            e.push_back(escan_.GetLine(1)->Get(1, r));
        return e;
    };

    page_.AllPotentialsClick();
    EXPECT_EQ(potentials(), (std::vector<long double>{0, 0.1L, 0.2L}));

    // Index 1 now means result 3. Taken as result 2, it would bring 0 V back into the curve.
    QTest::keyClick(page_.FromBox(), Qt::Key_Down);
    ASSERT_EQ(page_.FromBox()->currentIndex(), 1);
    EXPECT_EQ(potentials(), (std::vector<long double>{0.1L, 0.2L}));
}

}  // namespace
