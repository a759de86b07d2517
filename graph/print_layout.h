#pragma once

#include <cstdint>

#include "graph/draw_target.h"

// Where a printed graph goes on the page: 25 mm margins in whole printer dots per millimetre,
// and a picture 4 wide to 3 high in millimetres that fills the width of an upright page or
// the height of a lying one. Page sizes in dots and millimetres; a page of no millimetres
// (an unknown printer) is taken as one dot per millimetre.
PixelRect PrintPictureRect(std::int32_t pageWidthDots, std::int32_t pageHeightDots,
                           std::int32_t pageWidthMm, std::int32_t pageHeightMm);
