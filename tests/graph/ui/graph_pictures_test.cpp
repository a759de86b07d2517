/*
 * Draws the same three curves in several plot styles and compares each frame with a PNG stored
 * under the style's name. A small share of differing pixels is tolerated, so slight shifts in text
 * do not fail the test. In write mode the frame is saved as the new reference and the test ends
 * before the comparison.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "graph/ui/z_man.h"
#include "platform/message_sink.h"
#include "tests/support/test_data.h"

namespace {

// The stored pictures of each plot style. With KELVO_WRITE_PICTURES set, the pictures are
// written anew instead of compared (after a deliberate change of the drawing).
const std::filesystem::path kPictures = (TestsFolder() / "graph/ui") / "pictures";

// Share of pixels that differ from the stored picture by more than a faint shade in any
// colour; text rendering may move a few pixels between font versions.
double DifferingShare(const QImage& a, const QImage& b) {
    // Counts as wholly different; it also keeps the loop from reading pixels outside the smaller
    // picture.
    if (a.size() != b.size()) return 1;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A difference of exactly 48 still passes: red 100 against 148 is close enough,
            // against 149 it counts.
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                ++differing;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// The name serves as test name, picture file name and part of the plot title, so changing it calls
// for a new stored picture.
struct Style {
    const char* name;
    std::int32_t style;
    bool dualPanes;
};

class Pictures : public testing::TestWithParam<Style> {};

TEST_P(Pictures, MatchTheStoredPicture) {
    const Style& s = GetParam();
    // The hooks belong to no single graph and outlast a test, so those set elsewhere are cleared
    // here.
    TZtGraph::Hooks() = {};
    TZtdata data;
    data.LineList().Clear();
    for (int curve = 1; curve <= 3; ++curve) {
        TZtLine* line = data.GetLine(curve);
        for (int r = 0; r <= 40; ++r) {
            const long double e = -0.5L + r / 40.0L;
            line->Append(e, curve * 1e-6L * std::sin(3 * e + curve), 2e-3L * e * e * curve);
        }
    }
    platform::RecordingMessageSink messages;
    TZtGraph graph;
    graph.Messages = &messages;
    graph.resize(640, 480);
    graph.DualPanes = s.dualPanes;
    TZtAattributes& a = graph.Graphattributes();
    a.mlegends.Graphstyle1 = s.style;
    a.mlegends.TitleLabel = std::string("Style ") + s.name;
    a.mlegends.XaxisLabel = "E / V";
    a.mlegends.YaxisLabel = "I / A";
    a.mlegends.ZaxisLabel = "Q / C";
    a.maxisoutlook.Xaxis.UnitText = "V";
    a.maxisoutlook.Yaxis.UnitText = "A";
    a.mdataoutlook.linecolorI = true;
    a.mdataoutlook.symbolstyle = 2;
    graph.SetDataContainer(&data);
    graph.Refresh();
    const QImage picture = graph.Frame();
    EXPECT_TRUE(messages.Messages().empty());
    const std::filesystem::path stored = kPictures / (std::string(s.name) + ".png");
    // Being set is enough: the value is not looked at, so 0 writes pictures too.
    if (std::getenv("KELVO_WRITE_PICTURES") != nullptr) {
        std::filesystem::create_directories(kPictures);
        ASSERT_TRUE(picture.save(QString::fromStdString(stored.string()), "PNG"));
        return;
    }
    QImage expected;
    ASSERT_TRUE(expected.load(QString::fromStdString(stored.string()), "PNG")) << stored;
    // On a frame of 640 x 480, which is 307200 pixels, 614 may differ and 615 fail.
    EXPECT_LT(DifferingShare(picture.convertToFormat(QImage::Format_RGB32),
                             expected.convertToFormat(QImage::Format_RGB32)),
              0.002);
}

INSTANTIATE_TEST_SUITE_P(Styles, Pictures,
                         testing::Values(Style{"plain", 0, false}, Style{"pseudo3d", 2, false},
                                         Style{"twin", 3, false}, Style{"panes", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
