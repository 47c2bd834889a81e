// The printer application's drivers, one per model code, and what each
// advertises over IPP: only what the library can print for the model.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

namespace inkband::app {

// "inkband_410" to "inkband_413", with the descriptions PAPPL lists.
extern const pappl_pr_driver_t kDrivers[4];

// The model code a driver name stands for.
std::optional<int> ModelOfDriver(const char* driverName);

// Fills the driver data and creates the vendor attributes for a model:
// media types (one per media code), print quality, colour and monochrome,
// 600 dpi, the six sheet sizes with their margins, the inkband-quality-code
// and inkband-four-planes options, and the callbacks of this application.
void FillDriverData(int modelCode, pappl_pr_driver_data_t& data, ipp_t*& attrs);

// The web interface's labels of the vendor options and their values, as
// PAPPL strings ("inkband-quality-code" = "Quality code"; ...).
std::string VendorOptionLabels();

// The inks a model prints with on any media and quality ("CMYKcmR"), in the
// order the streams list them.
std::string ModelInks(int modelCode);

// The printer's supplies: one ink each of its model's inks. The printers
// report no levels back, so every level is unknown.
void ReportSupplies(pappl_printer_t* printer);

}  // namespace inkband::app
