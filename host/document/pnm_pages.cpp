#include "document/pnm_pages.h"

#include <cctype>

namespace inkband::host {

namespace {
// A page larger than this is refused before its row is allocated: 600 dpi
// on a 60-inch side is far beyond any sheet the printer takes.
constexpr int kMaxSide = 36000;
}  // namespace

bool PnmPages::ReadNumber(int& value) {
  int c = std::fgetc(in_);
  // Whitespace and comments between the header's fields.
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(in_);
    }
    c = std::fgetc(in_);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long n = 0;
  while (c != EOF && std::isdigit(c)) {
    n = n * 10 + (c - '0');
    if (n > kMaxSide) return false;
    c = std::fgetc(in_);
  }
  // Exactly one whitespace byte ends a field; after maxval it is the last
  // byte before the pixels.
  if (c == EOF || !std::isspace(c)) return false;
  value = static_cast<int>(n);
  return true;
}

bool PnmPages::NextPage() {
  error_.clear();
  while (rowsLeft_ > 0) {
    if (NextRow() == nullptr) return false;
  }
  const int p = std::fgetc(in_);
  if (p == EOF) return false;  // no further page
  const int kind = std::fgetc(in_);
  if (p != 'P' || (kind != '5' && kind != '6')) {
    error_ = "the renderer's output is not a raw PGM or PPM page";
    return false;
  }
  int maxval = 0;
  if (!ReadNumber(width_) || !ReadNumber(height_) || !ReadNumber(maxval) || width_ <= 0 ||
      height_ <= 0 || maxval != 255) {
    error_ = "the renderer's page header is damaged";
    return false;
  }
  channels_ = kind == '6' ? 3 : 1;
  rowsLeft_ = height_;
  row_.resize(static_cast<size_t>(width_) * static_cast<size_t>(channels_));
  return true;
}

const uint8_t* PnmPages::NextRow() {
  if (rowsLeft_ <= 0) return nullptr;
  if (std::fread(row_.data(), 1, row_.size(), in_) != row_.size()) {
    rowsLeft_ = 0;
    error_ = "the renderer's output ended inside a page";
    return nullptr;
  }
  --rowsLeft_;
  return row_.data();
}

}  // namespace inkband::host
