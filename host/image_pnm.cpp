#include "image_pnm.h"

#include <cstring>
#include <string_view>

#include "host_error.h"
#include "image_reader.h"

namespace inkband::host {

namespace {

// A cursor over the file that reports every problem as a HostError.
class PnmCursor {
 public:
  PnmCursor(const uint8_t* data, size_t size, const std::string& name)
      : data_(data), size_(size), name_(name) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    throw HostError(name_ + ": " + problem);
  }

  bool AtEnd() const { return pos_ >= size_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }
  void Skip(size_t n) { pos_ += n; }

  // Whitespace and '#' comments between header tokens.
  void SkipSpace() {
    while (pos_ < size_) {
      const uint8_t c = data_[pos_];
      if (c == '#') {
        while (pos_ < size_ && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A decimal number of at most limit.
  int Number(const char* what, int limit) {
    SkipSpace();
    if (pos_ >= size_) Fail(std::string("truncated header (no ") + what + ")");
    if (data_[pos_] < '0' || data_[pos_] > '9')
      Fail(std::string("corrupt header (bad ") + what + ")");
    int64_t value = 0;
    while (pos_ < size_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
      value = value * 10 + (data_[pos_] - '0');
      if (value > limit) Fail(std::string(what) + " out of range");
      ++pos_;
    }
    return static_cast<int>(value);
  }

  // One plain-format bitmap digit ('0' or '1'), which needs no separator.
  int Bit() {
    SkipSpace();
    if (pos_ >= size_) Fail("truncated pixel data");
    const uint8_t c = data_[pos_++];
    if (c != '0' && c != '1') Fail("corrupt pixel data");
    return c - '0';
  }

  // The rest of the current line (PAM headers are line based).
  std::string_view Line() {
    const size_t begin = pos_;
    while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    std::string_view line(reinterpret_cast<const char*>(data_ + begin), pos_ - begin);
    if (pos_ < size_) ++pos_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  const std::string& name_;
};

void CheckSize(PnmCursor& in, int width, int height) {
  if (width <= 0 || height <= 0) in.Fail("image has no pixels");
  if (int64_t{width} * height > kMaxImagePixels) in.Fail("image is too large");
}

// Refuses data too short for count samples before any pixel memory is taken:
// raw samples have a fixed size, plain ones at least one character each.
void CheckData(PnmCursor& in, bool plain, size_t count, size_t bytesPerSample) {
  const size_t needed = plain ? count : count * bytesPerSample;
  if (in.Remaining() < needed) in.Fail("truncated pixel data");
}

uint8_t Scale(int value, int maxval) {
  return static_cast<uint8_t>((static_cast<int64_t>(value) * 255 + maxval / 2) / maxval);
}

// Reads width*height*depth samples of maxval into 8-bit values.
void ReadSamples(PnmCursor& in, bool plain, int maxval, size_t count, std::vector<uint8_t>& out) {
  out.resize(count);
  if (plain) {
    for (size_t i = 0; i < count; ++i) {
      in.SkipSpace();
      if (in.AtEnd()) in.Fail("truncated pixel data");
      const int value = in.Number("sample", 65535);
      if (value > maxval) in.Fail("corrupt pixel data (sample above maxval)");
      out[i] = Scale(value, maxval);
    }
    return;
  }
  const size_t bytesPerSample = maxval > 255 ? 2 : 1;
  if (in.Remaining() / bytesPerSample < count) in.Fail("truncated pixel data");
  const uint8_t* p = in.Here();
  if (maxval == 255) {  // the common case: the samples are the bytes
    std::memcpy(out.data(), p, count);
    in.Skip(count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const int value = bytesPerSample == 2 ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
    if (value > maxval) in.Fail("corrupt pixel data (sample above maxval)");
    out[i] = Scale(value, maxval);
  }
  in.Skip(count * bytesPerSample);
}

// Bitmaps: 1 is black.
RasterImage ReadBitmap(PnmCursor& in, bool plain, int width, int height) {
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  CheckData(in, plain, plain ? size_t(width) * height : rowBytes * height, 1);
  RasterImage image(width, height, PixelFormat::kGrey);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    if (plain) {
      for (int x = 0; x < width; ++x) row[x] = in.Bit() ? 0 : 255;
      continue;
    }
    if (in.Remaining() < rowBytes) in.Fail("truncated pixel data");
    const uint8_t* p = in.Here();
    for (int x = 0; x < width; ++x) row[x] = (p[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    in.Skip(rowBytes);
  }
  return image;
}

// Composites samples with an alpha channel onto white paper.
void DropAlpha(const std::vector<uint8_t>& samples, int channels, bool inkValues,
               RasterImage& image) {
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* s = &samples[i * (channels + 1)];
    const unsigned alpha = s[channels];
    for (int c = 0; c < channels; ++c) {
      // Paper is 255 in grey and RGB, 0 (no ink) in CMYK.
      const unsigned paper = inkValues ? 0 : 255;
      image.pixels[i * channels + c] =
          static_cast<uint8_t>((s[c] * alpha + paper * (255 - alpha) + 127) / 255);
    }
  }
}

RasterImage ReadPam(PnmCursor& in) {
  int width = -1, height = -1, depth = -1, maxval = -1;
  std::string tupleType;
  in.Line();  // the rest of the "P7" line
  for (;;) {
    if (in.AtEnd()) in.Fail("truncated PAM header (no ENDHDR)");
    std::string_view line = in.Line();
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line == "ENDHDR") break;
    const size_t space = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, space);
    std::string_view value = space == std::string_view::npos ? "" : line.substr(space + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    auto number = [&](int limit) {
      int64_t v = 0;
      if (value.empty()) in.Fail("corrupt PAM header (" + std::string(key) + ")");
      for (char c : value) {
        if (c < '0' || c > '9') in.Fail("corrupt PAM header (" + std::string(key) + ")");
        v = v * 10 + (c - '0');
        if (v > limit) in.Fail("PAM " + std::string(key) + " out of range");
      }
      return static_cast<int>(v);
    };
    if (key == "WIDTH") {
      width = number(kMaxImageSide);
    } else if (key == "HEIGHT") {
      height = number(kMaxImageSide);
    } else if (key == "DEPTH") {
      depth = number(16);
    } else if (key == "MAXVAL") {
      maxval = number(65535);
    } else if (key == "TUPLTYPE") {
      tupleType = std::string(value);
    } else {
      in.Fail("corrupt PAM header (unknown field " + std::string(key) + ")");
    }
  }
  if (width < 0 || height < 0 || depth < 0 || maxval < 0) in.Fail("incomplete PAM header");
  if (maxval == 0) in.Fail("PAM MAXVAL 0");
  CheckSize(in, width, height);
  struct Tuple {
    const char* name;
    int depth;
    PixelFormat format;
    bool alpha;
  };
  static constexpr Tuple kTuples[] = {
      {"BLACKANDWHITE", 1, PixelFormat::kGrey, false},
      {"GRAYSCALE", 1, PixelFormat::kGrey, false},
      {"RGB", 3, PixelFormat::kRgb, false},
      {"CMYK", 4, PixelFormat::kCmyk, false},
      {"BLACKANDWHITE_ALPHA", 2, PixelFormat::kGrey, true},
      {"GRAYSCALE_ALPHA", 2, PixelFormat::kGrey, true},
      {"RGB_ALPHA", 4, PixelFormat::kRgb, true},
      {"CMYK_ALPHA", 5, PixelFormat::kCmyk, true},
  };
  const Tuple* tuple = nullptr;
  for (const Tuple& t : kTuples) {
    if (tupleType == t.name && depth == t.depth) tuple = &t;
  }
  if (tuple == nullptr) {
    in.Fail("unsupported PAM tuple type '" + tupleType + "' of depth " + std::to_string(depth));
  }
  const size_t count = static_cast<size_t>(width) * height * depth;
  CheckData(in, false, count, maxval > 255 ? 2 : 1);
  std::vector<uint8_t> samples;
  ReadSamples(in, false, maxval, count, samples);
  RasterImage image(width, height, tuple->format);
  if (tuple->alpha) {
    DropAlpha(samples, depth - 1, tuple->format == PixelFormat::kCmyk, image);
  } else {
    image.pixels = std::move(samples);
  }
  return image;
}

}  // namespace

bool LooksLikePnm(const uint8_t* data, size_t size) noexcept {
  return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7';
}

RasterImage DecodePnm(const uint8_t* data, size_t size, const std::string& name) {
  PnmCursor in(data, size, name);
  if (!LooksLikePnm(data, size)) in.Fail("not a Netpbm image");
  const char kind = static_cast<char>(data[1]);
  in.Skip(2);
  if (kind == '7') return ReadPam(in);
  const int width = in.Number("width", kMaxImageSide);
  const int height = in.Number("height", kMaxImageSide);
  CheckSize(in, width, height);
  const bool plain = kind <= '3';
  if (kind == '1' || kind == '4') {
    if (!plain) {
      // Exactly one whitespace byte separates the header from raw data.
      if (in.AtEnd()) in.Fail("truncated header");
      in.Skip(1);
    }
    return ReadBitmap(in, plain, width, height);
  }
  const int maxval = in.Number("maxval", 65535);
  if (maxval == 0) in.Fail("corrupt header (maxval 0)");
  if (!plain) {
    if (in.AtEnd()) in.Fail("truncated header");
    in.Skip(1);
  }
  const bool colour = kind == '3' || kind == '6';
  CheckData(in, plain, static_cast<size_t>(width) * height * (colour ? 3 : 1),
            maxval > 255 ? 2 : 1);
  RasterImage image(width, height, colour ? PixelFormat::kRgb : PixelFormat::kGrey);
  ReadSamples(in, plain, maxval, image.pixels.size(), image.pixels);
  return image;
}

std::vector<uint8_t> EncodePnm(const RasterImage& image) {
  std::string header;
  switch (image.format) {
    case PixelFormat::kGrey:
      header =
          "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
      break;
    case PixelFormat::kRgb:
      header =
          "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
      break;
    case PixelFormat::kCmyk:
      header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
               std::to_string(image.height) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
      break;
  }
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

}  // namespace inkband::host
