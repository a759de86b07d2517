#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// Asks the user for a colour, starting from `current`; the chosen colour, or none when the
// user cancelled. Colours are 0x00BBGGRR. The dialogs take one of these so that tests can
// answer in place of the platform's colour dialog.
using ColorChooser =
    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)>;

// The platform's modal colour dialog.
ColorChooser SystemColorChooser();

QColor ToQColor(std::uint32_t color);
// The fourth byte is 0.
std::uint32_t FromQColor(const QColor& color);
