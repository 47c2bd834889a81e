// inkband_drv_tables DIR: writes the tables of the PPD compiler's driver
// file that come from the library and the host layers, so that a dialog
// offers exactly what the filter prints:
//   inkband-media.defs         the version, sheet sizes with their printable
//                              margins, the media types, the quality-code option
//   inkband-constraints-N.defs the UIConstraints of model N: every media
//                              type and quality code whose plane-table cell
//                              is empty (ppdc writes each in both directions)
// Run at build time; the PPDs are compiled from its output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/job_format.h"
#include "print/job_choices.h"
#include "print/media_type_label.h"
#include "print/print_choices.h"
#include "print/printable_area.h"
#include "print/sheet_size_names.h"

namespace {

using namespace inkband::host;
using inkband::FormatJob;
using inkband::JobFormat;
using inkband::JobFormatInput;

// Points (1/72 inch) of a length in hundredths of a millimetre.
double Points(int hundredthsMm) { return hundredthsMm * 72.0 / 2540.0; }

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "inkband_drv_tables: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

std::string Format(const char* format, double a, double b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

const char* kHeader = "// Written by inkband_drv_tables at build time; do not edit.\n";

std::string MediaDefs() {
  std::string out = kHeader;
  out += std::string(
             "\n// The project's version, one number for library, tool and driver.\nVersion ") +
         INKBAND_VERSION + "\n";
  out += "\n// Sheet sizes; every side keeps the printer's margin.\n";
  for (const SheetSize& s : kSheetSizes) {
    out += std::string("#media \"") + s.label + "/" + s.label + "\" " +
           Format("%.2f %.2f", Points(s.widthHundredthsMm), Points(s.lengthHundredthsMm)) + "\n";
  }
  const double margin = Points(kMarginHundredthsMm);
  out +=
      Format("HWMargins %.2f %.2f", margin, margin) + Format(" %.2f %.2f", margin, margin) + "\n";
  for (const SheetSize& s : kSheetSizes) {
    out +=
        std::string(std::strcmp(s.label, "Letter") == 0 ? "*" : "") + "MediaSize " + s.label + "\n";
  }
  out +=
      "\n// Custom sizes: any sheet the feed takes, with the same margins.\nVariablePaperSize "
      "Yes\n";
  const double least = Points(kMinSheetHundredthsMm);
  out += Format("MinSize %.2f %.2f\n", least, least) + Format("MaxSize %.2f %.2f\n",
                                                              Points(kMaxSheetWidthHundredthsMm),
                                                              Points(kMaxSheetLengthHundredthsMm));
  out +=
      "\n// Media types: cupsMediaType carries the media code; each is labelled by\n"
      "// what it prints, as the printer application labels it.\n";
  for (int16_t code : kMediaCodes) {
    out += std::string(code == 0 ? "*" : "") + "MediaType " + std::to_string(code) + " \"" +
           MediaTypeKeyword(code) + "/" + MediaTypeLabel(code) + "\"\n";
  }
  out +=
      "\n// Quality codes: cupsInteger1 1 says that cupsInteger0 holds the code, which\n"
      "// then decides whatever cupsPrintQuality says; Automatic leaves the choice to it.\n"
      "Option \"InkbandQuality/Print Quality Code (overrides Print Quality)\" PickOne AnySetup 10\n"
      "  *Choice \"Auto/Automatic\" \"<</cupsInteger0 0/cupsInteger1 0>>setpagedevice\"\n";
  for (int16_t code : kQualityCodes) {
    const std::string c = std::to_string(code);
    out += "  Choice \"Q" + c + "/Quality code " + c + "\" \"<</cupsInteger0 " + c +
           "/cupsInteger1 1>>setpagedevice\"\n";
  }
  return out;
}

// Whether the four-plane override changes what a model prints on a media at
// a quality code (it does on plain paper at quality code 0 only).
bool FourPlanesChange(int16_t model, int16_t media, int16_t quality) {
  JobFormatInput input{model, media, 0, quality, 600, 0, 0};
  const JobFormat without = FormatJob(input);
  input.fourPlaneOverride = 1;
  const JobFormat with = FormatJob(input);
  return with.planeCount != without.planeCount || with.bitsPerPixel != without.bitsPerPixel;
}

std::string ConstraintDefs(int16_t model) {
  std::string out = kHeader;
  out +=
      "// Media types and quality codes without planes on model " + std::to_string(model) + ".\n";
  for (int16_t media : kMediaCodes) {
    for (int16_t quality : kQualityCodes) {
      // Grey and colour have the same empty cells; a cell empty in either is
      // constrained.
      if (HasPlanes(model, media, quality, false) && HasPlanes(model, media, quality, true)) {
        continue;
      }
      const std::string m = "*MediaType " + MediaTypeKeyword(media);
      const std::string q = "*InkbandQuality Q" + std::to_string(quality);
      out += "UIConstraints \"" + m + " " + q + "\"\n";
    }
  }
  // Four Six-Level Planes against every media type and quality code where
  // it changes nothing (the filter says so in its log when asked anyway).
  out += "// Where Four Six-Level Planes changes nothing.\n";
  for (int16_t media : kMediaCodes) {
    bool changes = false;
    for (int16_t quality : kQualityCodes)
      changes = changes || FourPlanesChange(model, media, quality);
    if (!changes) {
      out +=
          "UIConstraints \"*InkbandFourPlanes True *MediaType " + MediaTypeKeyword(media) + "\"\n";
    }
  }
  for (int16_t quality : kQualityCodes) {
    bool changes = false;
    for (int16_t media : kMediaCodes) changes = changes || FourPlanesChange(model, media, quality);
    if (!changes) {
      out += "UIConstraints \"*InkbandFourPlanes True *InkbandQuality Q" + std::to_string(quality) +
             "\"\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inkband_drv_tables DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = WriteFile(dir + "/inkband-media.defs", MediaDefs());
  for (int16_t model = kFirstModelCode; model <= kLastModelCode; ++model) {
    ok = WriteFile(dir + "/inkband-constraints-" + std::to_string(model) + ".defs",
                   ConstraintDefs(model)) &&
         ok;
  }
  return ok ? 0 : 1;
}
