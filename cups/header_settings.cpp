#include "header_settings.h"

#include <span>
#include <string>

#include "base/host_error.h"
#include "print/job_choices.h"
#include "print/print_choices.h"

namespace inkband::cups_driver {

namespace {

using host::ChoiceFault;
using host::HostError;

// "0, 5, 10": a list of codes.
std::string CodeList(std::span<const int16_t> codes) {
  std::string out;
  for (int16_t c : codes) out += (out.empty() ? "" : ", ") + std::to_string(c);
  return out;
}

}  // namespace

host::UserChoices ChoicesFromHeader(const cups_page_header2_t& h, const RasterPage& page,
                                    int16_t model) {
  host::UserChoices choices;
  choices.model = model;
  choices.grey = page.format == host::PixelFormat::kGrey;
  choices.bandResolution = static_cast<int16_t>(page.dpi);
  choices.media = h.cupsMediaType;
  if (h.cupsInteger[2] > 1) {
    throw HostError("four-plane setting " + std::to_string(h.cupsInteger[2]) +
                    " is neither off (0) nor on (1): choose Four Six-Level Planes on or off");
  }
  choices.fourPlanes = h.cupsInteger[2] == 1;
  if (h.cupsInteger[1] > 1) {
    throw HostError("quality-code marker " + std::to_string(h.cupsInteger[1]) +
                    " is neither 0 nor 1: choose a Print Quality Code");
  }
  if (h.cupsInteger[1] == 1) choices.qualityCode = h.cupsInteger[0];
  choices.printQuality = h.cupsInteger[8];  // 0 in a raster made outside the PPD
  return choices;
}

host::JobSettings SettingsFromHeader(const cups_page_header2_t& h, const RasterPage& page,
                                     int16_t model) {
  const host::UserChoices choices = ChoicesFromHeader(h, page, model);
  const host::ChoiceDecision decision = host::DecideChoices(choices);
  const std::string modelName = "model " + std::to_string(model);
  auto mediaName = [&h] {
    const auto media = static_cast<int16_t>(h.cupsMediaType);
    return "media type " + host::MediaTypeKeyword(media) + " (code " + std::to_string(media) + ")";
  };
  switch (decision.fault) {
    case ChoiceFault::kNone:
      return decision.settings;
    case ChoiceFault::kModel:
      throw HostError(modelName + " is not one of 410, 411, 412, 413");
    case ChoiceFault::kMedia:
      throw HostError("media type code " + std::to_string(h.cupsMediaType) +
                      " is not one this printer has: choose a Media Type (codes " +
                      CodeList(host::kMediaCodes) + ")");
    case ChoiceFault::kQualityCode:
      throw HostError("quality code " + std::to_string(h.cupsInteger[0]) +
                      " is not one this printer has: choose a Print Quality Code (" +
                      CodeList(host::kQualityCodes) + " or Automatic)");
    case ChoiceFault::kPrintQuality:
      throw HostError("print quality " + std::to_string(h.cupsInteger[8]) +
                      " is not draft (3), normal (4) or high (5): choose a Print Quality");
    case ChoiceFault::kNoPlanesForCode:
      throw HostError(modelName + " has no planes for " + mediaName() + " at quality code " +
                      std::to_string(decision.quality) +
                      ": choose another Print Quality Code (Automatic always works; codes for "
                      "this media: " +
                      CodeList(decision.workingCodes) + ") or another Media Type");
    case ChoiceFault::kNoPlanesOnMedia:
      break;
  }
  throw HostError(modelName + " has no planes for " + mediaName() + ": choose another Media Type");
}

}  // namespace inkband::cups_driver
