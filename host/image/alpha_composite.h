#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband::host {

// Composites a row of pixels, each `colours` samples followed by one opacity
// sample, onto paper whose samples are all `paper` (255 in grey and RGB, 0 in
// CMYK, where a sample is ink). Writes `colours` samples a pixel to out,
// rounded to the nearest value.
void CompositeOnPaper(const uint8_t* samples, size_t pixels, size_t colours, unsigned paper,
                      uint8_t* out) noexcept;

}  // namespace inkband::host
