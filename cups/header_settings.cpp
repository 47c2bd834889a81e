#include "header_settings.h"

#include <span>
#include <string>

#include "base/host_error.h"
#include "print/job_choices.h"
#include "print/print_choices.h"

namespace inkband::cups_driver {

namespace {

using host::HostError;

std::string QualityCodesOn(int16_t model, int16_t media, bool grey) {
  std::string out;
  for (int16_t q : host::kQualityCodes) {
    if (!host::HasPlanes(model, media, q, grey)) continue;
    out += (out.empty() ? "" : ", ") + std::to_string(q);
  }
  return out;
}

// "0, 5, 10": a table's listed codes.
std::string CodeList(std::span<const int16_t> codes) {
  std::string out;
  for (int16_t c : codes) out += (out.empty() ? "" : ", ") + std::to_string(c);
  return out;
}

}  // namespace

host::JobSettings SettingsFromHeader(const cups_page_header2_t& h, const RasterPage& page,
                                     int16_t model) {
  host::JobChoices choices;
  choices.model = model;
  choices.grey = page.format == host::PixelFormat::kGrey;
  choices.bandResolution = static_cast<int16_t>(page.dpi);

  if (h.cupsMediaType > 0x7fff || !host::IsListedMediaCode(static_cast<int>(h.cupsMediaType))) {
    throw HostError("media type code " + std::to_string(h.cupsMediaType) +
                    " is not one this printer has: choose a Media Type (codes " +
                    CodeList(host::kMediaCodes) + ")");
  }
  choices.media = static_cast<int16_t>(h.cupsMediaType);

  if (h.cupsInteger[2] > 1) {
    throw HostError("four-plane setting " + std::to_string(h.cupsInteger[2]) +
                    " is neither off (0) nor on (1): choose Four Six-Level Planes on or off");
  }
  choices.fourPlanes = h.cupsInteger[2] == 1;

  if (h.cupsInteger[1] > 1) {
    throw HostError("quality-code marker " + std::to_string(h.cupsInteger[1]) +
                    " is neither 0 nor 1: choose a Print Quality Code");
  }
  const std::string mediaName = "media type " + host::MediaTypeKeyword(choices.media) + " (code " +
                                std::to_string(choices.media) + ")";
  if (h.cupsInteger[1] == 1) {
    const unsigned code = h.cupsInteger[0];
    if (code > 0x7fff || !host::IsListedQualityCode(static_cast<int>(code))) {
      throw HostError("quality code " + std::to_string(code) +
                      " is not one this printer has: choose a Print Quality Code (" +
                      CodeList(host::kQualityCodes) + " or Automatic)");
    }
    choices.quality = static_cast<int16_t>(code);
    if (!host::HasPlanes(model, choices.media, choices.quality, choices.grey)) {
      throw HostError("model " + std::to_string(model) + " has no planes for " + mediaName +
                      " at quality code " + std::to_string(code) +
                      ": choose another Print Quality Code (Automatic always works; codes for "
                      "this media: " +
                      QualityCodesOn(model, choices.media, choices.grey) +
                      ") or another Media Type");
    }
  } else {
    host::QualityLevel level = host::QualityLevel::kNormal;
    switch (h.cupsInteger[8]) {
      case 0:  // not given: a raster from outside the PPD
      case 4:
        break;
      case 3:
        level = host::QualityLevel::kDraft;
        break;
      case 5:
        level = host::QualityLevel::kHigh;
        break;
      default:
        throw HostError("print quality " + std::to_string(h.cupsInteger[8]) +
                        " is not draft (3), normal (4) or high (5): choose a Print Quality");
    }
    const int16_t code = host::QualityCodeOnMedia(level, model, choices.media, choices.grey);
    if (code < 0) {
      throw HostError("model " + std::to_string(model) + " has no planes for " + mediaName +
                      ": choose another Media Type");
    }
    choices.quality = code;
  }
  return host::SettingsFor(choices);
}

}  // namespace inkband::cups_driver
