#include "ppd_model.h"

#include <cups/ppd.h>

#include <string>

#include "base/host_error.h"
#include "print/job_settings.h"

namespace inkband::cups_driver {

int16_t ModelFromPpd(const char* path) {
  using host::HostError;
  if (path == nullptr || *path == '\0') {
    throw HostError("no PPD file: the PPD environment variable is not set");
  }
  // libcups marks its PPD calls deprecated; they remain the way a PPD
  // driver's filter reads its PPD.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppd_file_t* ppd = ppdOpenFile(path);
  if (ppd == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    throw HostError(std::string(path) + ": cannot read the PPD file (" + ppdErrorString(status) +
                    (line > 0 ? ", line " + std::to_string(line) : "") + ")");
  }
  const int model = ppd->model_number;
  ppdClose(ppd);
#pragma GCC diagnostic pop
  if (model < host::kFirstModelCode || model > host::kLastModelCode) {
    throw HostError(std::string(path) + ": model number " + std::to_string(model) +
                    " is not one of 410, 411, 412, 413 (*cupsModelNumber)");
  }
  return static_cast<int16_t>(model);
}

}  // namespace inkband::cups_driver
