#include "image/image_pnm.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/host_error.h"
#include "image/alpha_composite.h"
#include "image/image_reader.h"

namespace inkband::host {

namespace {

// A cursor over the file that reports every problem as a HostError (a failed
// read as such, not as the truncation it looks like).
class PnmCursor {
 public:
  // name is the one used in messages, which must outlive the cursor.
  PnmCursor(InputBytes& in, const std::string& name) : in_(in), name_(name) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    in_.CheckRead();
    throw HostError(name_ + ": " + problem);
  }

  bool AtEnd() { return in_.Peek() < 0; }
  void Skip() { Consume(); }  // after Peek() found a byte

  // The header ends here: from now on its bound no longer applies.
  void EndHeader() noexcept { inHeader_ = false; }

  // Whitespace and '#' comments between header tokens.
  void SkipSpace() {
    for (int c; (c = in_.Peek()) >= 0;) {
      if (c == '#') {
        size_t length = 0;
        while ((c = in_.Peek()) >= 0 && c != '\n' && c != '\r') {
          if (++length > kMaxPnmHeaderLine) {
            Fail("header comment longer than " + std::to_string(kMaxPnmHeaderLine) + " bytes");
          }
          Consume();
        }
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        Consume();
      } else {
        return;
      }
    }
  }

  // A decimal number of at most limit.
  int Number(const char* what, int limit) {
    SkipSpace();
    int c = in_.Peek();
    if (c < 0) Fail(std::string("truncated header (no ") + what + ")");
    if (c < '0' || c > '9') Fail(std::string("corrupt header (bad ") + what + ")");
    int64_t value = 0;
    while ((c = in_.Peek()) >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > limit) Fail(std::string(what) + " out of range");
      Consume();
    }
    return static_cast<int>(value);
  }

  // One plain-format bitmap digit ('0' or '1'), which needs no separator.
  int Bit() {
    SkipSpace();
    const int c = in_.Peek();
    if (c < 0) Fail("truncated pixel data");
    Consume();
    if (c != '0' && c != '1') Fail("corrupt pixel data");
    return c - '0';
  }

  // The rest of the current line (PAM headers are line based).
  std::string Line() {
    std::string line;
    for (int c; (c = in_.Peek()) >= 0;) {
      Consume();
      if (c == '\n') break;
      if (line.size() == kMaxPnmHeaderLine) {
        Fail("PAM header line longer than " + std::to_string(kMaxPnmHeaderLine) + " bytes");
      }
      line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // Exactly n raw bytes.
  void Read(uint8_t* out, size_t n) {
    if (in_.Read(out, n) < n) Fail("truncated pixel data");
  }

  // Refuses data too short for count samples before any pixel memory is
  // taken, when the input's size is known: raw samples have a fixed size,
  // plain ones at least one character each.
  void CheckData(bool plain, uint64_t count, size_t bytesPerSample) {
    const std::optional<uint64_t> left = in_.Remaining();
    if (left && *left < (plain ? count : count * bytesPerSample)) Fail("truncated pixel data");
  }

 private:
  // Takes the byte Peek() found, counting it against the header's bound.
  void Consume() {
    in_.Skip(1);
    if (inHeader_ && ++headerBytes_ > kMaxPnmHeaderBytes) {
      Fail("header longer than " + std::to_string(kMaxPnmHeaderBytes) + " bytes");
    }
  }

  InputBytes& in_;
  const std::string& name_;
  bool inHeader_ = true;
  size_t headerBytes_ = 0;
};

void CheckSize(PnmCursor& in, int width, int height) {
  if (width <= 0 || height <= 0) in.Fail("image has no pixels");
}

uint8_t Scale(int value, int maxval) {
  return static_cast<uint8_t>((static_cast<int64_t>(value) * 255 + maxval / 2) / maxval);
}

// What the header says about the samples that follow it.
struct PnmLayout {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kGrey;
  bool bitmap = false;  // PBM: one bit per pixel, 1 is black
  bool plain = false;   // decimal text rather than binary
  int maxval = 1;
  int depth = 1;       // samples per pixel in the file
  bool alpha = false;  // the last of them is opacity
};

void ReadPamHeader(PnmCursor& in, PnmLayout& layout) {
  int width = -1, height = -1, depth = -1, maxval = -1;
  std::string tupleType;
  in.Line();  // the rest of the "P7" line
  for (;;) {
    if (in.AtEnd()) in.Fail("truncated PAM header (no ENDHDR)");
    const std::string text = in.Line();
    std::string_view line = text;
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
  // Without a TUPLTYPE the depth alone says what the samples are, as
  // Netpbm reads such files: 1 grey, 2 grey and opacity, 3 RGB, 4 RGB and
  // opacity.
  static constexpr Tuple kByDepth[] = {kTuples[1], kTuples[5], kTuples[2], kTuples[6]};
  const Tuple* tuple = nullptr;
  if (tupleType.empty() && depth >= 1 && depth <= 4) tuple = &kByDepth[depth - 1];
  for (const Tuple& t : kTuples) {
    if (tupleType == t.name && depth == t.depth) tuple = &t;
  }
  if (tuple == nullptr) {
    if (tupleType.empty()) in.Fail("unsupported PAM of depth " + std::to_string(depth));
    in.Fail("unsupported PAM tuple type '" + tupleType + "' of depth " + std::to_string(depth));
  }
  layout.width = width;
  layout.height = height;
  layout.format = tuple->format;
  layout.maxval = maxval;
  layout.depth = depth;
  layout.alpha = tuple->alpha;
  in.CheckData(false,
               uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                   static_cast<uint32_t>(depth),
               maxval > 255 ? 2 : 1);
}

PnmLayout ReadPnmHeader(PnmCursor& in, char kind) {
  PnmLayout layout;
  if (kind == '7') {
    ReadPamHeader(in, layout);
    return layout;
  }
  layout.width = in.Number("width", kMaxImageSide);
  layout.height = in.Number("height", kMaxImageSide);
  CheckSize(in, layout.width, layout.height);
  layout.plain = kind <= '3';
  layout.bitmap = kind == '1' || kind == '4';
  const uint64_t pixels =
      uint64_t{static_cast<uint32_t>(layout.width)} * static_cast<uint32_t>(layout.height);
  if (!layout.bitmap) {
    layout.maxval = in.Number("maxval", 65535);
    if (layout.maxval == 0) in.Fail("corrupt header (maxval 0)");
  }
  if (!layout.plain) {
    // Exactly one whitespace byte separates the header from raw data.
    if (in.AtEnd()) in.Fail("truncated header");
    in.Skip();
  }
  if (layout.bitmap) {
    in.CheckData(layout.plain,
                 layout.plain ? pixels
                              : (uint64_t{static_cast<uint32_t>(layout.width)} + 7) / 8 *
                                    static_cast<uint32_t>(layout.height),
                 1);
    return layout;
  }
  const bool colour = kind == '3' || kind == '6';
  layout.format = colour ? PixelFormat::kRgb : PixelFormat::kGrey;
  layout.depth = colour ? 3 : 1;
  in.CheckData(layout.plain, pixels * static_cast<uint32_t>(layout.depth),
               layout.maxval > 255 ? 2 : 1);
  return layout;
}

// The eight grey pixels of each bitmap byte: 0 for a set bit (black), 255
// for a clear one, the most significant bit first.
constexpr std::array<std::array<uint8_t, 8>, 256> kBitmapPixels = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (size_t b = 0; b < 256; ++b) {
    for (size_t k = 0; k < 8; ++k) table[b][k] = (b >> (7 - k)) & 1 ? 0 : 255;
  }
  return table;
}();

// The rows of a Netpbm file, read from it one at a time.
class PnmRows final : public ImageRows {
 public:
  // Reads from in, which owned holds or which outlives the rows; an image
  // after the first of a stream is named with its number.
  PnmRows(std::unique_ptr<InputBytes> owned, InputBytes& in, int number = 1)
      : owned_(std::move(owned)),
        in_(in),
        name_(number > 1 ? in.name() + " (image " + std::to_string(number) + ")" : in.name()),
        cursor_(in_, name_) {
    in_.Fill(2);
    if (!LooksLikePnm(in_.Here(), in_.Available())) cursor_.Fail("not a Netpbm image");
    const char kind = static_cast<char>(in_.Here()[1]);
    in_.Skip(2);
    layout_ = ReadPnmHeader(cursor_, kind);
    cursor_.EndHeader();
    SetShape(layout_.width, layout_.height, layout_.format);
    const size_t samples = static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.depth);
    if (layout_.bitmap) {
      raw_.resize((static_cast<size_t>(layout_.width) + 7) / 8);
    } else if (!layout_.plain && layout_.maxval != 255) {
      raw_.resize(samples * (layout_.maxval > 255 ? 2 : 1));
    }
    if (layout_.alpha) samples_.resize(samples);
    row_.resize(RowBytes());
  }

 private:
  const uint8_t* DecodeRow(int) override {
    if (layout_.bitmap) {
      ReadBitmapRow();
      return row_.data();
    }
    uint8_t* samples = layout_.alpha ? samples_.data() : row_.data();
    ReadSampleRow(samples, static_cast<size_t>(width()) * static_cast<size_t>(layout_.depth));
    if (layout_.alpha) DropAlpha(samples);
    return row_.data();
  }

  // Bitmaps: 1 is black.
  void ReadBitmapRow() {
    uint8_t* row = row_.data();
    const int w = width();
    if (layout_.plain) {
      for (int x = 0; x < w; ++x) row[x] = cursor_.Bit() ? 0 : 255;
      return;
    }
    cursor_.Read(raw_.data(), raw_.size());
    const uint8_t* p = raw_.data();
    // Eight pixels a byte through a table (text pages come as bitmaps from
    // Ghostscript's pbmraw device, so this runs for every row of them).
    const size_t whole = static_cast<size_t>(w) / 8;
    for (size_t i = 0; i < whole; ++i) std::memcpy(row + 8 * i, kBitmapPixels[p[i]].data(), 8);
    for (int x = static_cast<int>(whole) * 8; x < w; ++x) {
      row[x] = (p[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }

  // Reads count samples of maxval as 8-bit values.
  void ReadSampleRow(uint8_t* out, size_t count) {
    const int maxval = layout_.maxval;
    if (layout_.plain) {
      for (size_t i = 0; i < count; ++i) {
        cursor_.SkipSpace();
        if (cursor_.AtEnd()) cursor_.Fail("truncated pixel data");
        const int value = cursor_.Number("sample", 65535);
        if (value > maxval) cursor_.Fail("corrupt pixel data (sample above maxval)");
        out[i] = Scale(value, maxval);
      }
      return;
    }
    if (maxval == 255) {  // the common case: the samples are the bytes
      cursor_.Read(out, count);
      return;
    }
    cursor_.Read(raw_.data(), raw_.size());
    const uint8_t* p = raw_.data();
    const bool wide = maxval > 255;
    for (size_t i = 0; i < count; ++i) {
      const int value = wide ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
      if (value > maxval) cursor_.Fail("corrupt pixel data (sample above maxval)");
      out[i] = Scale(value, maxval);
    }
  }

  // Composites samples with an alpha channel onto white paper.
  void DropAlpha(const uint8_t* samples) {
    // Paper is 255 in grey and RGB, 0 (no ink) in CMYK.
    const unsigned paper = layout_.format == PixelFormat::kCmyk ? 0 : 255;
    CompositeOnPaper(samples, static_cast<size_t>(width()), static_cast<size_t>(layout_.depth - 1),
                     paper, row_.data());
  }

  const std::string& name() const noexcept override { return name_; }

  std::unique_ptr<InputBytes> owned_;
  InputBytes& in_;
  std::string name_;
  PnmCursor cursor_;
  PnmLayout layout_;
  std::vector<uint8_t> raw_;      // one row as stored, when it needs converting
  std::vector<uint8_t> samples_;  // one row of 8-bit samples with alpha
  std::vector<uint8_t> row_;
};

}  // namespace

bool LooksLikePnm(const uint8_t* data, size_t size) noexcept {
  return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7';
}

std::unique_ptr<ImageRows> OpenPnmRows(std::unique_ptr<InputBytes> in) {
  InputBytes& bytes = *in;
  return std::make_unique<PnmRows>(std::move(in), bytes);
}

std::unique_ptr<ImageRows> OpenNextPnmRows(InputBytes& in, int number) {
  return std::make_unique<PnmRows>(nullptr, in, number);
}

RasterImage DecodePnm(const uint8_t* data, size_t size, const std::string& name) {
  InputBytes in(data, size, name);
  PnmRows rows(nullptr, in);
  return ReadAllRows(rows);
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
