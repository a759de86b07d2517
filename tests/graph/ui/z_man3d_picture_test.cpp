#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "graph/ui/qpainter_target.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_man3d.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "tests/support/test_data.h"

namespace {

// A surface of 12 curves of 40 points, z the curve number, drawn in a boxed 3-D view with
// contour colours: the picture the 3-D style shows on 800 x 600.
QImage SurfacePicture() {
    TransformValues::Program().Reset();
    TZtAattributes attributes;
    attributes.mlegends.Boxed3D = true;
    attributes.mlegends.TitleLabel = "Surface";
    attributes.mdataoutlook.Cstartcolor = 0xFF8000;
    attributes.mdataoutlook.Cendcolor = 0x0040FF;
    attributes.mdataoutlook.linecolorI = true;
    TZDdevice device(attributes.mcoloretc);
    Tzointtransform cursor;
    TZtdata data;
    data.LineList().Clear();
    for (int j = 1; j <= 12; ++j) {
        TZtLine* line = data.GetLine(j);
        for (int i = 0; i < 40; ++i) {
            const long double x = -1 + i / 19.5L;
            line->Append(x, std::exp(-x * x * 4) * (1 + 0.1L * j), j);
        }
    }
    PlotGraph graph{attributes, device, cursor, &data};
    std::unique_ptr<win2d> plot = MakeWin3d(graph);
    ImageDrawWindow window(800, 600);
    device.BeginPaint(window);
    plot->Draw();
    device.EndPaint();
    window.Finish();
    TransformValues::Program().Reset();
    return window.Image().convertToFormat(QImage::Format_RGB32);
}

// Fonts and their rasterising differ a little between machines, so the comparison counts the
// pixels that differ clearly; a changed projection, band or grid moves far more than 2 %.
TEST(Win3dPicture, MatchesTheStoredPicture) {
    const QImage picture = SurfacePicture();
    const std::filesystem::path stored =
        (TestsFolder() / "graph/ui") / "data" / "win3d_surface.png";
    const QImage expected =
        QImage(QString::fromStdString(stored.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << stored;
    ASSERT_EQ(picture.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
                std::abs(qBlue(a) - qBlue(b)) > 48)
                ++differing;
        }
    EXPECT_LT(differing, picture.width() * picture.height() / 50);
}

}  // namespace
