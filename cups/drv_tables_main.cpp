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

// The English names that the catalogs translate. The four-plane option is
// written in inkband.drv itself, under this name.
const char* kQualityOptionText = "Print Quality Code (overrides Print Quality)";
const char* kQualityCodeText = "Quality code {}";
const char* kFourPlanesText = "Four Six-Level Planes (Plain Paper, Quality Code 0)";

// "Quality code 10" of "Quality code {}".
std::string WithCode(const char* text, int16_t code) {
  std::string out = text;
  return out.replace(out.find("{}"), 2, std::to_string(code));
}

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
      "Option \"InkbandQuality/" +
      std::string(kQualityOptionText) +
      "\" PickOne AnySetup 10\n"
      "  *Choice \"Auto/Automatic\" \"<</cupsInteger0 0/cupsInteger1 0>>setpagedevice\"\n";
  for (int16_t code : kQualityCodes) {
    const std::string c = std::to_string(code);
    out += "  Choice \"Q" + c + "/" + WithCode(kQualityCodeText, code) + "\" \"<</cupsInteger0 " +
           c + "/cupsInteger1 1>>setpagedevice\"\n";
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

// The driver's own option and choice names in the PPDs' other languages
// (CUPS's catalogs give the standard ones: colour, resolution, print
// quality, page sizes). The media types' labels come from the label words.
struct Translation {
  const char* language;
  const char* qualityOption;  // "Print Quality Code (overrides Print Quality)"
  const char* automatic;      // "Automatic"
  const char* qualityCode;    // "Quality code {}"
  const char* fourPlanes;     // "Four Six-Level Planes (Plain Paper, Quality Code 0)"
  const char* off;
  const char* on;
};

constexpr Translation kTranslations[] = {
    {"de", "Qualit\u00e4tscode (ersetzt die Druckqualit\u00e4t)", "Automatisch",
     "Qualit\u00e4tscode {}", "Vier sechsstufige Ebenen (Normalpapier, Qualit\u00e4tscode 0)",
     "Aus", "Ein"},
    {"es", "C\u00f3digo de calidad (sustituye a la calidad)", "Autom\u00e1tico",
     "C\u00f3digo de calidad {}", "Cuatro planos de seis niveles (papel normal, c\u00f3digo 0)",
     "No", "S\u00ed"},
    {"fr", "Code de qualit\u00e9 (remplace la qualit\u00e9)", "Automatique",
     "Code de qualit\u00e9 {}", "Quatre plans \u00e0 six niveaux (papier ordinaire, code 0)", "Non",
     "Oui"},
    {"it", "Codice di qualit\u00e0 (sostituisce la qualit\u00e0)", "Automatico",
     "Codice di qualit\u00e0 {}", "Quattro piani a sei livelli (carta comune, codice 0)", "No",
     "S\u00ec"},
    {"ja", "\u54c1\u8cea\u30b3\u30fc\u30c9 (\u5370\u5237\u54c1\u8cea\u3088\u308a\u512a\u5148)",
     "\u81ea\u52d5", "\u54c1\u8cea\u30b3\u30fc\u30c9 {}",
     "6\u968e\u8abf\u306e4\u30d7\u30ec\u30fc\u30f3 "
     "(\u666e\u901a\u7d19\u3001\u54c1\u8cea\u30b3\u30fc\u30c9 0)",
     "\u30aa\u30d5", "\u30aa\u30f3"},
    {"pt_BR", "C\u00f3digo de qualidade (substitui a qualidade)", "Autom\u00e1tico",
     "C\u00f3digo de qualidade {}",
     "Quatro planos de seis n\u00edveis (papel comum, c\u00f3digo 0)", "N\u00e3o", "Sim"},
    {"ru",
     "\u041a\u043e\u0434 \u043a\u0430\u0447\u0435\u0441\u0442\u0432\u0430 "
     "(\u0432\u043c\u0435\u0441\u0442\u043e \u043a\u0430\u0447\u0435\u0441\u0442\u0432\u0430)",
     "\u0410\u0432\u0442\u043e",
     "\u041a\u043e\u0434 \u043a\u0430\u0447\u0435\u0441\u0442\u0432\u0430 {}",
     "4 \u0441\u043b\u043e\u044f \u043f\u043e 6 \u0443\u0440. "
     "(\u043e\u0431\u044b\u0447\u043d\u0430\u044f \u0431\u0443\u043c\u0430\u0433\u0430, "
     "\u043a\u043e\u0434 0)",
     "\u0412\u044b\u043a\u043b.", "\u0412\u043a\u043b."},
    {"zh_CN", "\u8d28\u91cf\u4ee3\u7801 (\u4f18\u5148\u4e8e\u6253\u5370\u8d28\u91cf)",
     "\u81ea\u52a8", "\u8d28\u91cf\u4ee3\u7801 {}",
     "\u56db\u4e2a\u516d\u7ea7\u8272\u5c42 (\u666e\u901a\u7eb8, \u8d28\u91cf\u4ee3\u7801 0)",
     "\u5173", "\u5f00"},
};

std::string PoEntry(const std::string& english, const std::string& translated) {
  return "\nmsgid \"" + english + "\"\nmsgstr \"" + translated + "\"\n";
}

// The message catalog ppdc reads for one language (#po in inkband.drv).
std::string Catalog(const Translation& t, const LabelLanguage& words) {
  std::string out = std::string("# Written by inkband_drv_tables at build time; do not edit.\n") +
                    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  out += PoEntry(kQualityOptionText, t.qualityOption);
  out += PoEntry("Automatic", t.automatic);
  for (int16_t code : kQualityCodes) {
    out += PoEntry(WithCode(kQualityCodeText, code), WithCode(t.qualityCode, code));
  }
  out += PoEntry(kFourPlanesText, t.fourPlanes);
  out += PoEntry("Off", t.off);
  out += PoEntry("On", t.on);
  for (int16_t media : kMediaCodes)
    out += PoEntry(MediaTypeLabel(media), MediaTypeLabel(media, words));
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
  for (const Translation& t : kTranslations) {
    for (const LabelLanguage& words : kLabelLanguages) {
      if (std::strcmp(words.code, t.language) != 0) continue;
      const std::string catalog = Catalog(t, words);
      ok = WriteFile(dir + "/inkband-" + t.language + ".po", catalog) && ok;
      // A PPD with a regional language must have its base language too
      // (pt for pt_BR, zh for zh_CN): the same words.
      const std::string language = t.language;
      if (const size_t region = language.find('_'); region != std::string::npos) {
        ok = WriteFile(dir + "/inkband-" + language.substr(0, region) + ".po", catalog) && ok;
      }
    }
  }
  return ok ? 0 : 1;
}
