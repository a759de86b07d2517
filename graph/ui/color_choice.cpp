/*
 * Converts between packed colours, with red in the lowest byte, and QColor, and wraps Qt's colour
 * dialog as a replaceable callback.
 */
#include "graph/ui/color_choice.h"

#include <QColorDialog>

ColorChooser SystemColorChooser() {
    return [](std::uint32_t current, QWidget* parent) -> std::optional<std::uint32_t> {
        const QColor chosen = QColorDialog::getColor(ToQColor(current), parent);
        // Qt reports a cancelled dialog as an invalid colour.
        if (!chosen.isValid()) return std::nullopt;
        return FromQColor(chosen);
    };
}

QColor ToQColor(std::uint32_t color) {
    // For example, 0x00FF8000 gives red 0, green 128 and blue 255; the fourth byte is ignored.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}
