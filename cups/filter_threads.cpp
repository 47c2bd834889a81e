#include "filter_threads.h"

#include <cups/cups.h>

#include <optional>
#include <string>

#include "print/halftone_pool.h"

namespace inkband::cups_driver {

namespace {

std::optional<int> Count(const char* value, const std::string& where, FilterMessages& messages) {
  if (value == nullptr) return std::nullopt;
  const std::optional<int> threads = host::HalftoneThreadsFromText(value);
  if (!threads) {
    messages.Line("WARNING: " + where + "=" + value + " is not a thread count from 1 to " +
                  std::to_string(host::kMaxHalftoneThreads) + "; it is not used");
  }
  return threads;
}

}  // namespace

int FilterThreads(const char* jobOptions, const char* environment, FilterMessages& messages) {
  cups_option_t* options = nullptr;
  const int count = jobOptions != nullptr ? cupsParseOptions(jobOptions, 0, &options) : 0;
  const std::optional<int> asked =
      Count(cupsGetOption(kThreadsOption, count, options), kThreadsOption, messages);
  cupsFreeOptions(count, options);
  if (asked) return *asked;
  return Count(environment, kThreadsVariable, messages).value_or(0);
}

}  // namespace inkband::cups_driver
