// The job choices as print dialogs name them: an IPP media-type keyword for
// every media code the plane table lists, and the quality code behind each
// of the three print-quality levels. The printer application and the CUPS
// driver share these names, so a user sees the same choices through both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inkband::host {

// "stationery" (plain paper) for media code 0, "media-NN" for the others.
std::string MediaTypeKeyword(int16_t mediaCode);
// The listed media code a keyword names, or nullopt.
std::optional<int16_t> MediaCodeForKeyword(std::string_view keyword);

enum class QualityLevel { kDraft, kNormal, kHigh };

// draft: quality code 15 (one-bit planes on plain paper); normal: 10 (four
// six-level planes); high: 0 (the most planes and levels the media has).
int16_t QualityCodeFor(QualityLevel level) noexcept;
const char* QualityLevelName(QualityLevel level) noexcept;  // "draft", "normal", "high"

}  // namespace inkband::host
