#include "app/ui/signal_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "platform/clock.h"

namespace {

// 64 samples of a constant current and potential word, counted.
class ConstantSource : public ISignalSource {
public:
    // Each sample takes four bytes, current word first, low byte before high: 0x30 + 256 * 0x75 =
    // 30000. The returned span points into the buffer member, so it holds only until the next read
    // refills it.
    std::span<const std::uint8_t> ReadTrace(std::uint16_t intervalCode) override {
        codes.push_back(intervalCode);
        buffer.assign(256, 0);
        for (std::size_t i = 0; i < 64; ++i) {
            buffer[4 * i] = 0x30;  // current 0x7530 = 30000
            buffer[4 * i + 1] = 0x75;
            buffer[4 * i + 2] = 0xE8;  // potential 0x03E8 = 1000
            buffer[4 * i + 3] = 0x03;
        }
        // Runs after the code is stored, so a hook that looks at codes.size() already counts the
        // present read.
        if (afterRead) afterRead();
        return buffer;
    }
    // Equal to the words in the trace, so each sample less its offset is 0 and the labels show 0
    // %.
    SignalZeroOffsets ZeroOffsets() override { return {30000, 1000}; }

    std::vector<std::uint16_t> codes;
    std::vector<std::uint8_t> buffer;
    std::function<void()> afterRead;
};

class SignalFormTest : public testing::Test {
protected:
    platform::VirtualClock clock_;
    ConstantSource source_;
    // Declared last because it is built from the source and the clock, and so is destroyed before
    // them.
    TSignalForm form_{source_, clock_};
};

TEST_F(SignalFormTest, SampleShowsMeanAndNoise) {
    form_.show();
    form_.SampleAction()->trigger();
    EXPECT_EQ(source_.codes, std::vector<std::uint16_t>{2500});  // 20 ms
    EXPECT_EQ(form_.CurrentNoiseLabel()->text(), QString::fromUtf8("I = 0 % \u00B1 0 % "));
    EXPECT_EQ(form_.PotentialNoiseLabel()->text(), QString::fromUtf8("E = 0 % \u00B1 0 % "));
    EXPECT_EQ(form_.SignalData().GetLine(1)->Count(), 64);
    // The curve is in percent too.
    const Tlegend& legend = form_.Graph()->Graphattributes().mlegends;
    EXPECT_EQ(legend.YaxisLabel, "Current /%");
    EXPECT_EQ(legend.ZaxisLabel, "Potential /%");
}

TEST_F(SignalFormTest, AutoSamplesUntilReleased) {
    form_.show();
    // The release comes from inside the third read, because the sampling runs within
    // setChecked(true) and the test gets control back only once it has ended.
    source_.afterRead = [&] {
        if (source_.codes.size() == 3) form_.AutoAction()->setChecked(false);
    };
    form_.AutoAction()->setChecked(true);
    EXPECT_EQ(source_.codes.size(), 3u);
    EXPECT_FALSE(form_.AutoRunning());
}

TEST_F(SignalFormTest, ClosingHidesAndReleasesSigView) {
    bool released = false;
    form_.OnHidden = [&] { released = true; };
    form_.show();
    // close() returns false because the form does not accept the close, yet it hides and calls
    // OnHidden.
    EXPECT_FALSE(form_.close());
    EXPECT_FALSE(form_.isVisible());
    EXPECT_TRUE(released);
    EXPECT_FALSE(form_.AutoRunning());
}

// A picked impedance point: the readout comes from the point's record in column 1, which is
// then laid over one period for the curve.
TEST_F(SignalFormTest, ImpedanceReadoutReadsTheRecordBeforeTheCurveTakesItsPeriod) {
    TZtLine& waveform = *form_.SignalData().GetLine(1);
    for (int r = 1; r <= 32; ++r) waveform.Append(0, r, -r);
    waveform.Put(1, 2, 3);     // 10 mA range
    waveform.Put(1, 3, 0x24);  // overloads
    waveform.Put(1, 30, 0.99876L);
    form_.ShowImpedanceReadout(1, 2, 1000, 30, -40);
    EXPECT_EQ(form_.AcLabel(5)->text().toStdString(), "CR = 10mA (0)");
    EXPECT_EQ(form_.AcLabel(2)->text().toStdString(), "status :Eovl Iovl (0:0:0)");
    EXPECT_EQ(form_.AcLabel(6)->text().toStdString(), "Corr. = 0.9988");
    // Column 1 now holds k / 32, for example 0.25 in row 8, so the range, overload and correction
    // values put there are gone.
    for (int k : {1, 8, 32}) EXPECT_EQ(waveform.Get(1, k), k / 32.0L) << k;
    EXPECT_EQ(waveform.Get(2, 8), 8);
}

TEST_F(SignalFormTest, ViewsAndModesLayTheWindowOut) {
    form_.show();
    EXPECT_EQ(form_.height(), 338);
    EXPECT_FALSE(form_.HarmonicsPanel()->isVisible());

    // A 32-point waveform of one period at 100 Hz, then the frequency view.
    TZtLine& waveform = *form_.SignalData().GetLine(1);
    for (int j = 0; j < 32; ++j) {
        const long double t = 2 * std::numbers::pi_v<long double> * j / 32;
        // j stops at 31, so the period's end point, which equals its start, is not counted twice.
        waveform.Append(j / 32.0L, std::sin(t), 2 * std::sin(t));
    }
    form_.SetFrequency(100);
    form_.FreqAction()->setChecked(true);
    EXPECT_EQ(form_.height(), 760);
    EXPECT_TRUE(form_.HarmonicsPanel()->isVisible());
    EXPECT_EQ(form_.HarmonicsGridWidget()->item(1, 1)->text(), "1.00E+2");
    EXPECT_EQ(form_.HarmonicsGridWidget()->item(1, 2)->text(), "1.000E+00");
    EXPECT_EQ(form_.HarmonicsGridWidget()->item(15, 0)->text(), "15");

    form_.SetACMode(true);
    EXPECT_TRUE(form_.AcPanel()->isVisible());
    EXPECT_FALSE(form_.DcPanel()->isVisible());
    form_.SetACMode(false);
    EXPECT_FALSE(form_.AcPanel()->isVisible());
    form_.FreqAction()->setChecked(false);
    EXPECT_EQ(form_.height(), 338);
}

}  // namespace
