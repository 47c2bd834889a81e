// Separation of 8-bit grey, RGB or CMYK rows into the job's inks. Each plane
// gets one coverage byte per pixel: 0 no ink, 255 full ink.
//
// Grey component replacement is complete: the grey part of a colour goes to
// K alone, and the remaining colour is scaled so that, inks multiplying on
// paper, (1 - C)(1 - K) reproduces the cyan channel exactly (likewise M, Y).
// Light inks (c, m) carry a third of their dark ink's density; a coverage v
// is split so that dark + light / 3 = v, light ink alone up to a third.
#pragma once

#include <cstdint>

#include "image/raster_image.h"
#include "print/host_vector_path.h"
#include "print/job_settings.h"

namespace inkband::host {

// Density of the light inks relative to their dark ink, in 1/255.
inline constexpr int kLightInkDensity = 85;

// The separation is written without branches or integer divisions per pixel
// (the quotients are taken in single precision, exact for these operands:
// a quotient below 2^16 of integers below 2^24 rounds to within less than
// one divisor's step of the true value), so that each vector path's
// compiler settings vectorise it. White stretches of RGB and CMYK rows
// (blocks of 32 white pixels) are given zeros, which is what they separate
// to, instead of being separated.
class InkSeparator {
 public:
  // greyOnly: print with K alone (grey mode). fillSeventh: put the red part
  // of the colour (what magenta and yellow share) on the seventh plane;
  // otherwise that plane stays empty.
  InkSeparator(const JobLayout& layout, bool greyOnly, bool fillSeventh);

  // Whether plane p can receive any ink; a plane that cannot is sent blank.
  bool PlaneUsed(int plane) const noexcept { return used_[plane]; }

  // coverage[p] receives width bytes for every plane p of the layout. Every
  // path gives the same bytes.
  void Separate(const uint8_t* row, PixelFormat format, int width, uint8_t* const* coverage,
                HostVectorPath path = BestHostVectorPath()) const;

 private:
  int planeCount_;
  bool kOnly_;
  bool lightInks_;
  bool red_;
  bool used_[OUTPUT_MAX_PLANES] = {};
};

}  // namespace inkband::host
