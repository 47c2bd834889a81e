#include "config/job_format.h"

namespace inkband {
namespace {

int16_t PixelShiftOf(uint16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return 3;
    case 2:
      return 2;
    case 4:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

JobFormat FormatJob(const JobFormatInput& input) noexcept {
  JobFormat format{};
  format.modelClass = ConfigModelClass(input.modelCode);
  format.mediaIndex = ConfigMediaIndex(input.mediaCode);
  format.greyFlag = ConfigGreyFlag(input.greyMode);
  format.qualityIndex = ConfigQualityIndex(input.qualityCode);
  format.bandHeight = BandHeightOf(input.sequenceMode, input.bandResolution);
  format.sequenceMode = input.sequenceMode == 1 ? 1 : 0;
  format.dpi = PrintResolutionOf(input.bandResolution);
  if (!IsModelCode(input.modelCode)) {
    format.fault = JobFormatFault::kModelCode;
    return format;
  }
  const int16_t keys[] = {format.modelClass, format.mediaIndex, format.greyFlag,
                          format.qualityIndex};
  const uint16_t count = ConfigPlaneCount(keys[0], keys[1], keys[2], keys[3]);
  if (count == kInvalidDescriptor || count == 0 || count > kMaxPlanes) {
    format.fault = JobFormatFault::kNoPlanes;
    return format;
  }
  // Every plane of a cell has the bits per pixel of slot 0.
  const uint16_t bits = ConfigBitsPerPixel(keys[0], keys[1], keys[2], keys[3], 0);
  format.pixelShift = PixelShiftOf(bits);
  if (format.pixelShift == 0) {
    format.fault = JobFormatFault::kBitsPerPixel;
    return format;
  }
  format.bitsPerPixel = static_cast<int16_t>(bits);
  format.planeCount = static_cast<int16_t>(count);
  for (int16_t slot = 0; slot < kPlaneSlots; ++slot) {
    const uint16_t kind = ConfigPlaneKind(keys[0], keys[1], keys[2], keys[3], slot);
    if (kind == kInvalidDescriptor) {
      format.fault = JobFormatFault::kNoPlanes;
      return format;
    }
    format.planes[slot].kind = static_cast<int16_t>(kind);
    if (slot < format.planeCount) {
      format.planes[slot].levels =
          ConfigLevels(ConfigDescriptor(keys[0], keys[1], keys[2], keys[3], slot));
    }
  }
  // The four-plane override: plain media, quality 0 and the flag give four
  // six-level planes whatever the table says; the bits per pixel stay.
  if (format.mediaIndex == 0 && format.qualityIndex == 0 && input.fourPlaneOverride != 0) {
    format.planeCount = 4;
    for (int slot = 0; slot < kPlaneSlots; ++slot) {
      format.planes[slot] = PlaneFormat{kPlaneSixLevel, static_cast<uint16_t>(slot < 4 ? 6 : 0), 0};
    }
  }
  const std::string_view inks = ColourList(format.planeCount);
  for (size_t slot = 0; slot < static_cast<size_t>(format.planeCount); ++slot) {
    format.planes[slot].ink = slot < inks.size() ? inks[slot] : 'K';
  }
  return format;
}

}  // namespace inkband
