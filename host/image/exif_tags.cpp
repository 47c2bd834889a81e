#include "image/exif_tags.h"

namespace inkband::host {

namespace {

class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size) noexcept : data_(data), size_(size) {}

  bool Has(uint64_t offset, uint64_t bytes) const noexcept {
    return offset <= size_ && bytes <= size_ - offset;
  }
  uint32_t U16(size_t at) const noexcept {
    return little_ ? uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8
                   : uint32_t{data_[at]} << 8 | uint32_t{data_[at + 1]};
  }
  uint32_t U32(size_t at) const noexcept {
    return little_ ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
  }
  void SetLittle(bool little) noexcept { little_ = little; }

  // A RATIONAL's value at the offset an entry holds; 0 when out of bounds.
  double Rational(size_t entry) const noexcept {
    const uint32_t at = U32(entry + 8);
    if (!Has(at, 8)) return 0;
    const uint32_t denominator = U32(at + 4);
    return denominator == 0 ? 0 : static_cast<double>(U32(at)) / denominator;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_ = false;
};

constexpr uint32_t kOrientation = 0x0112;
constexpr uint32_t kXResolution = 0x011a;
constexpr uint32_t kYResolution = 0x011b;
constexpr uint32_t kResolutionUnit = 0x0128;
constexpr uint32_t kShort = 3;
constexpr uint32_t kRational = 5;

}  // namespace

ExifFacts ReadExif(const uint8_t* tiff, size_t size) noexcept {
  ExifFacts facts;
  TiffReader in(tiff, size);
  if (!in.Has(0, 8)) return facts;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    in.SetLittle(true);
  } else if (tiff[0] != 'M' || tiff[1] != 'M') {
    return facts;
  }
  if (in.U16(2) != 42) return facts;
  const uint32_t ifd = in.U32(4);
  if (!in.Has(ifd, 2)) return facts;
  const uint32_t entries = in.U16(ifd);
  double x = 0, y = 0;
  uint32_t unit = 2;  // inches, TIFF's default
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + size_t{i} * 12;
    if (!in.Has(entry, 12)) break;
    const uint32_t tag = in.U16(entry), type = in.U16(entry + 2), count = in.U32(entry + 4);
    if (count != 1) continue;
    if (tag == kOrientation && type == kShort) {
      const uint32_t value = in.U16(entry + 8);
      if (value >= 1 && value <= 8) facts.orientation = static_cast<int>(value);
    } else if (tag == kResolutionUnit && type == kShort) {
      unit = in.U16(entry + 8);
    } else if (tag == kXResolution && type == kRational) {
      x = in.Rational(entry);
    } else if (tag == kYResolution && type == kRational) {
      y = in.Rational(entry);
    }
  }
  // Unit 1 means no absolute unit: the values give the aspect ratio only.
  const double perInch = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
  if (perInch > 0 && x > 0 && y > 0 && x * perInch <= 1e6 && y * perInch <= 1e6) {
    facts.densityX = x * perInch;
    facts.densityY = y * perInch;
  }
  return facts;
}

}  // namespace inkband::host
