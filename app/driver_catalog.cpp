/*
 * Describes four printer models to PAPPL and fills in what they offer. A model code is the number
 * at the end of a driver name, and ModelOfDriver extracts it. FillDriverData sets the callbacks,
 * media and vendor options, which apart from the make and model text are the same whatever the
 * code. VendorOptionLabels supplies the wording for those vendor options, and ReportSupplies turns
 * the ink letters collected by ModelInks into PAPPL supplies.
 */
#include "driver_catalog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "job_callbacks.h"
#include "job_request.h"
#include "print/job_choices.h"
#include "print/print_choices.h"
#include "print/printable_area.h"
#include "test_page_job.h"

namespace inkband::app {

// Each name must be "inkband_" followed by the model code in digits, since ModelOfDriver converts
// whatever comes after that prefix.
const pappl_pr_driver_t kDrivers[4] = {
    {"inkband_410", "inkband 410", "MFG:inkband;MDL:410;CMD:inkband;", nullptr},
    {"inkband_411", "inkband 411", "MFG:inkband;MDL:411;CMD:inkband;", nullptr},
    {"inkband_412", "inkband 412", "MFG:inkband;MDL:412;CMD:inkband;", nullptr},
    {"inkband_413", "inkband 413", "MFG:inkband;MDL:413;CMD:inkband;", nullptr},
};

// The match is exact, case included. The number is parsed from the table's own name, not the
// caller's text, so stoi cannot meet malformed input: "inkband_412" gives 412. Null and unknown
// names give nullopt.
std::optional<int> ModelOfDriver(const char* driverName) {
  if (driverName == nullptr) return std::nullopt;
  for (const pappl_pr_driver_t& driver : kDrivers) {
    if (std::strcmp(driver.name, driverName) == 0) {
      return std::stoi(std::string(driver.name + std::strlen("inkband_")));
    }
  }
  return std::nullopt;
}

namespace {

// The media-type keywords, kept for the life of the program because the
// driver data points at them.
const std::vector<std::string>& MediaTypeKeywords() {
  // Built once, on the first call, even if several threads arrive together. Nothing changes the
  // vector afterwards, so c_str() pointers into it stay valid.
  static const std::vector<std::string> keywords = [] {
    std::vector<std::string> out;
    for (int16_t code : host::kMediaCodes) out.push_back(host::MediaTypeKeyword(code));
    return out;
  }();
  return keywords;
}

// The names are copied here because pappl_media_col_t holds character arrays, whereas the driver
// data's media, source and type lists hold pointers that must outlive it. snprintf cuts a name
// that is too long and still terminates it.
void SetSheet(pappl_media_col_t& media, const host::SheetSize& size) {
  std::snprintf(media.size_name, sizeof media.size_name, "%s", size.pwgName);
  media.size_width = size.widthHundredthsMm;
  media.size_length = size.lengthHundredthsMm;
  media.left_margin = media.right_margin = host::kMarginHundredthsMm;
  media.top_margin = media.bottom_margin = host::kMarginHundredthsMm;
  std::snprintf(media.source, sizeof media.source, "%s", "main");
  std::snprintf(media.type, sizeof media.type, "%s", "stationery");
}

}  // namespace

void FillDriverData(int modelCode, pappl_pr_driver_data_t& data, ipp_t*& attrs) {
  data.identify_cb = IdentifyPrinter;
  data.testpage_cb = MakeTestPage;
  data.rstartjob_cb = StartJob;
  data.rstartpage_cb = StartPage;
  data.rwriteline_cb = WriteLine;
  data.rendpage_cb = EndPage;
  data.rendjob_cb = EndJob;
  data.printfile_cb = PrintRawStream;
  data.format = kStreamFormat;

  std::snprintf(data.make_and_model, sizeof data.make_and_model, "inkband %d", modelCode);
  data.ppm = 4;
  data.ppm_color = 2;
  data.kind = static_cast<pappl_kind_t>(PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO);
  // Each ink is a supply whose level is unknown (ReportSupplies).
  data.has_supplies = true;
  // The printer has no panel or sound of its own: identifying writes the
  // request and its message to the printer's log, which the web page shows.
  data.identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data.identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  // IPP Everywhere wants a default of portrait to reverse-portrait; a job
  // that names no orientation gets the printer's choice all the same
  // (RequestedOrientation).
  data.orient_default = IPP_ORIENT_PORTRAIT;
  // The client's raster is 8-bit grey or RGB; the driver separates and
  // halftones it into the job's inks itself.
  data.raster_types = static_cast<pappl_raster_type_t>(PAPPL_PWG_RASTER_TYPE_SGRAY_8 |
                                                       PAPPL_PWG_RASTER_TYPE_SRGB_8);
  data.color_supported = static_cast<pappl_color_mode_t>(
      PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME);
  data.color_default = PAPPL_COLOR_MODE_AUTO;
  data.content_default = PAPPL_CONTENT_AUTO;
  data.quality_default = IPP_QUALITY_NORMAL;
  data.scaling_default = PAPPL_SCALING_AUTO;
  data.duplex = PAPPL_DUPLEX_NONE;
  data.sides_supported = PAPPL_SIDES_ONE_SIDED;
  data.sides_default = PAPPL_SIDES_ONE_SIDED;

  data.num_resolution = 1;
  data.x_resolution[0] = data.y_resolution[0] = kResolutionDpi;
  data.x_default = data.y_default = kResolutionDpi;

  data.borderless = false;
  data.left_right = host::kMarginHundredthsMm;
  data.bottom_top = host::kMarginHundredthsMm;
  data.num_media = 0;
  // num_media serves as both index and count, so it has to start at 0, and the table may not
  // outgrow PAPPL's fixed media array.
  for (const host::SheetSize& size : host::kSheetSizes) data.media[data.num_media++] = size.pwgName;
  // The first table entry is the default sheet, so reordering kSheetSizes changes the default.
  SetSheet(data.media_default, host::kSheetSizes[0]);
  data.num_source = 1;
  data.source[0] = "main";
  // This copies the default, so it has to follow SetSheet. There is one ready entry because there
  // is one source.
  data.media_ready[0] = data.media_default;

  const std::vector<std::string>& types = MediaTypeKeywords();
  data.num_type = 0;
  for (const std::string& type : types) data.type[data.num_type++] = type.c_str();

  // Vendor options for what the standard attributes cannot say.
  data.num_vendor = 2;
  // PAPPL looks up a vendor option by this name with "-supported" and "-default" added, so every
  // name listed here needs both attributes below.
  data.vendor[0] = kQualityCodeAttribute;
  data.vendor[1] = kFourPlanesAttribute;
  attrs = ippNew();
  const std::vector<std::string> codes = QualityCodeKeywords();
  // These pointers borrow from codes, which must stay alive until ippAddStrings has copied the
  // strings.
  std::vector<const char*> values;
  for (const std::string& code : codes) values.push_back(code.c_str());
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD,
                (std::string(kQualityCodeAttribute) + "-supported").c_str(),
                static_cast<int>(values.size()), nullptr, values.data());
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD,
               (std::string(kQualityCodeAttribute) + "-default").c_str(), nullptr,
               kQualityCodeAuto);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, (std::string(kFourPlanesAttribute) + "-supported").c_str(),
                1);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, (std::string(kFourPlanesAttribute) + "-default").c_str(),
                0);

  // IPP Everywhere attributes PAPPL 1.3.1 leaves out, where the true answer
  // is simple: no preferred-attributes support, the printer's own rendering,
  // and one-sided sheets whose back side never comes up.
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr,
               "auto");
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr,
               "auto");
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr,
               "normal");
}

std::string VendorOptionLabels() {
  // Key and label go in unescaped, so neither may contain a double quote or a backslash.
  auto line = [](const std::string& key, const std::string& label) {
    return "\"" + key + "\" = \"" + label + "\";\n";
  };
  const std::string code = kQualityCodeAttribute;
  std::string out = line(code, "Quality code") +
                    line(code + "." + kQualityCodeAuto, "Auto (follows print quality)");
  for (int16_t value : host::kQualityCodes) {
    std::string label = "Code " + std::to_string(value);
    // A code that serves several print-quality levels gets one suffix for each of them; a code
    // that serves none keeps the bare "Code N".
    for (host::QualityLevel level :
         {host::QualityLevel::kDraft, host::QualityLevel::kNormal, host::QualityLevel::kHigh}) {
      if (host::QualityCodeFor(level) == value) {
        label += std::string(" (print-quality ") + host::QualityLevelName(level) + ")";
      }
    }
    out += line(code + ".code-" + std::to_string(value), label);
  }
  out += line(kFourPlanesAttribute, "Four six-level planes (plain paper, quality code 0)");
  return out;
}

// Goes through each pairing of media and quality code, skips those without planes, and appends
// each ink letter not seen before. If one pairing gives "CMYK" and a later one "CMYKcm", the
// result is "CMYKcm". Case matters: 'c' is light cyan and 'C' is cyan.
std::string ModelInks(int modelCode) {
  std::string inks;
  const auto model = static_cast<int16_t>(modelCode);
  for (int16_t media : host::kMediaCodes) {
    for (int16_t quality : host::kQualityCodes) {
      if (!host::HasPlanes(model, media, quality, false)) continue;
      host::JobChoices choices;
      choices.model = model;
      choices.media = media;
      choices.quality = quality;
      for (char ink : host::DescribeJob(host::SettingsFor(choices)).Inks()) {
        if (inks.find(ink) == std::string::npos) inks += ink;
      }
    }
  }
  return inks;
}

void ReportSupplies(pappl_printer_t* printer) {
  const std::optional<int> model = ModelOfDriver(papplPrinterGetDriverName(printer));
  // A driver name outside kDrivers leaves the printer's supplies as they are.
  if (!model) return;
  struct Ink {
    char letter;
    pappl_supply_color_t color;
    const char* name;
  };
  // PAPPL has no red colorant; the red ink is named, its colour left out.
  static constexpr Ink kInks[] = {
      {'C', PAPPL_SUPPLY_COLOR_CYAN, "Cyan ink"},
      {'M', PAPPL_SUPPLY_COLOR_MAGENTA, "Magenta ink"},
      {'Y', PAPPL_SUPPLY_COLOR_YELLOW, "Yellow ink"},
      {'K', PAPPL_SUPPLY_COLOR_BLACK, "Black ink"},
      {'c', PAPPL_SUPPLY_COLOR_LIGHT_CYAN, "Light cyan ink"},
      {'m', PAPPL_SUPPLY_COLOR_LIGHT_MAGENTA, "Light magenta ink"},
      {'R', PAPPL_SUPPLY_COLOR_NO_COLOR, "Red ink"},
  };
  pappl_supply_t supplies[PAPPL_MAX_SUPPLY] = {};
  int count = 0;
  // The supplies follow the order of ModelInks, not that of kInks. A letter missing from kInks
  // yields no supply, so a new ink needs a row there.
  for (char letter : ModelInks(*model)) {
    for (const Ink& ink : kInks) {
      // The count test keeps the writes inside the array; inks beyond PAPPL_MAX_SUPPLY are
      // dropped.
      if (ink.letter != letter || count == PAPPL_MAX_SUPPLY) continue;
      pappl_supply_t& supply = supplies[count++];
      supply.color = ink.color;
      std::snprintf(supply.description, sizeof supply.description, "%s", ink.name);
      supply.is_consumed = true;
      supply.level = -1;  // unknown: nothing comes back from the printer
      supply.type = PAPPL_SUPPLY_TYPE_INK_CARTRIDGE;
    }
  }
  papplPrinterSetSupplies(printer, count, supplies);
}

}  // namespace inkband::app
