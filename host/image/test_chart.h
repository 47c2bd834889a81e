// The built-in test chart: an RGB image that exercises every part of a print:
// a wide blank margin, ramps of every ink (cyan, magenta, yellow, black, red,
// and the light-ink range at their pale ends), colour patches, fine lines one
// pixel wide, and blank bands between the sections.
#pragma once

#include "image/raster_image.h"

namespace inkband::host {

inline constexpr int kChartWidth = 2400;  // 4 inches at 600 dpi
inline constexpr int kChartHeight = 1800;

// Draws the chart at any size of at least 96 x 72 pixels; the layout scales.
RasterImage DrawTestChart(int width = kChartWidth, int height = kChartHeight);

}  // namespace inkband::host
