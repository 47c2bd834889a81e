#include "print/print_choices.h"

#include <charconv>

#include "print/job_settings.h"

namespace inkband::host {

namespace {
constexpr std::string_view kPlainKeyword = "stationery";
constexpr std::string_view kCodedPrefix = "media-";
}  // namespace

std::string MediaTypeKeyword(int16_t mediaCode) {
  if (mediaCode == 0) return std::string(kPlainKeyword);
  return std::string(kCodedPrefix) + std::to_string(mediaCode);
}

std::optional<int16_t> MediaCodeForKeyword(std::string_view keyword) {
  if (keyword == kPlainKeyword) return int16_t{0};
  if (keyword.substr(0, kCodedPrefix.size()) != kCodedPrefix) return std::nullopt;
  const std::string_view digits = keyword.substr(kCodedPrefix.size());
  int code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // One spelling per code: no sign, no leading zero, nothing after the digits.
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty() ||
      digits[0] == '0' || !IsListedMediaCode(code)) {
    return std::nullopt;
  }
  return static_cast<int16_t>(code);
}

int16_t QualityCodeFor(QualityLevel level) noexcept {
  switch (level) {
    case QualityLevel::kDraft:
      return 15;
    case QualityLevel::kNormal:
      return 10;
    case QualityLevel::kHigh:
      break;
  }
  return 0;
}

const char* QualityLevelName(QualityLevel level) noexcept {
  switch (level) {
    case QualityLevel::kDraft:
      return "draft";
    case QualityLevel::kNormal:
      return "normal";
    case QualityLevel::kHigh:
      break;
  }
  return "high";
}

}  // namespace inkband::host
