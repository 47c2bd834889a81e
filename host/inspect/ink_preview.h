// A picture of how a page's planes look on paper: every ink a filter that
// multiplies the light the paper reflects. A dot of level l of L levels lays
// down l / (L - 1) of the ink's full density; light inks have a third of their
// dark ink's density; R is a red ink (it takes green and blue).
#pragma once

#include "image/raster_image.h"
#include "print/job_settings.h"
#include "print/plane_rasters.h"

namespace inkband::host {

// How much of each RGB channel a full-density dot of the ink absorbs, /255.
struct InkFilter {
  int r, g, b;
};

InkFilter FilterOf(char ink);

// An RGB image of the planes at one pixel per dot, on paper of at least
// paperWidth x paperHeight dots (the stream does not record the blank right
// and bottom margins), shrunk by an integer factor (block averages). Drawn
// by PreviewRenderer, as the inspector's previews are.
RasterImage RenderInks(const PlaneRasters& planes, const JobLayout& layout, int shrink = 1,
                       int paperWidth = 0, int paperHeight = 0);

}  // namespace inkband::host
