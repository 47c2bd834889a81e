#include "image/image_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/host_error.h"
#include "image/alpha_composite.h"
#include "image/image_reader.h"

namespace inkband::host {

bool LooksLikePng(const uint8_t* data, size_t size) noexcept {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

namespace {

// libpng reports errors through a callback that must not return; it jumps
// back into the function that called into libpng (StartPng, ReadPngRow).
// Everything that outlives the jump lives in this record, which the row
// source owns, so nothing the jumping frame changed is read afterwards.
// Follows the chunk structure of the bytes libpng reads, which it reads in
// order without seeking, to refuse a chunk that declares more than
// kMaxPngChunkBytes before libpng allocates its length: libpng takes the
// memory for a text chunk before reading it, so a 44-byte file claiming 2 GB
// would cost 2 GB. Image data (IDAT) streams through and is not limited.
struct ChunkWatch {
  uint64_t skip = 8;  // bytes before the next chunk header: the signature first
  uint8_t header[8] = {};
  int have = 0;  // header bytes seen
  char refused[120] = "";

  // Watches n bytes; false when they hold a chunk header to refuse.
  bool See(const uint8_t* bytes, size_t n) noexcept {
    while (n > 0) {
      if (skip > 0) {
        const size_t step = skip < n ? static_cast<size_t>(skip) : n;
        skip -= step;
        bytes += step;
        n -= step;
        continue;
      }
      header[have++] = *bytes++;
      --n;
      if (have < 8) continue;
      have = 0;
      const uint32_t length = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 |
                              uint32_t{header[2]} << 8 | header[3];
      const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
      if (!imageData && length > kMaxPngChunkBytes) {
        char type[5] = {};
        for (int i = 0; i < 4; ++i) {
          const uint8_t c = header[4 + i];
          type[i] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? static_cast<char>(c) : '?';
        }
        std::snprintf(refused, sizeof refused, "PNG chunk %s declares %u bytes", type,
                      static_cast<unsigned>(length));
        return false;
      }
      skip = uint64_t{length} + 4;  // the data and the CRC
    }
    return true;
  }
};

// Bytes libpng may read once the last row is in: the end of the deflate
// stream, its checksum, the chunk CRCs and IEND take a few dozen. More is
// image data the picture has no room for, which can inflate to gigabytes.
constexpr uint64_t kReadAfterLastRow = 64 * 1024;

struct PngDecode {
  InputBytes* in = nullptr;
  ChunkWatch chunks;
  uint64_t rowsToDecode = 0;  // rows libpng decodes, of every pass
  uint64_t rowsDecoded = 0;
  bool lastRowIn = false;
  uint64_t readAfterLastRow = 0;
  bool stoppedAfterLastRow = false;
  char message[200] = "";
  // The last warning, which explains some errors ("Invalid IHDR data"),
  // and the first few, to report.
  char warning[200] = "";
  char warnings[4][200] = {};
  int warningCount = 0;
  png_uint_32 width = 0, height = 0;
  bool tooLarge = false;
  bool interlaced = false;
  int channels = 0;     // of the rows handed on
  size_t rowBytes = 0;  // of the rows libpng delivers
  // A palette image comes from libpng as one index a pixel, looked up here
  // so that an index beyond the palette is noticed (libpng would print it
  // black without a word): RGB, or RGBA when the file gives transparency.
  bool indexed = false;
  int paletteSize = 0;
  uint8_t palette[256][4] = {};
  // One row of samples for a non-interlaced file.
  std::vector<uint8_t> samples;
  // The whole image for an interlaced one, whose passes each touch every row:
  // left uninitialised, so that memory is taken as rows are decoded.
  std::unique_ptr<uint8_t[]> image;
  std::vector<png_bytep> rows;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngDecode*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngDecode*>(png_get_error_ptr(png));
  std::snprintf(state->warning, sizeof state->warning, "%s", message);
  if (state->warningCount < 4) {
    std::snprintf(state->warnings[state->warningCount++], sizeof state->warnings[0], "%s", message);
  }
}

void ReadPngBytes(png_structp png, png_bytep out, size_t n) {
  auto* state = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (state->lastRowIn && (state->readAfterLastRow += n) > kReadAfterLastRow) {
    state->stoppedAfterLastRow = true;
    png_error(png, "image data after the last row");
  }
  if (state->in->Read(out, n) < n) png_error(png, "read beyond end of data");
  if (!state->chunks.See(out, n)) png_error(png, "chunk too large");
}

// Sets libpng's own bounds, beside ChunkWatch's: an inflated text chunk or
// profile may not grow beyond kMaxPngChunkBytes, and no more than
// kMaxPngStoredChunks ancillary chunks are kept. libpng's benign errors stay warnings: they
// concern chunks that do not change the picture (a damaged text chunk, a
// broken profile, which is then ignored), and the warnings are reported.
// Text and suggested palettes are skipped unread: nothing here uses them,
// and kept they could cost 8 MB a chunk.
void LimitPng(png_structp png) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, kMaxPngStoredChunks);
  static constexpr png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0sPLT";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, 4);
}

// Called by libpng once a row is decoded, before it finishes the image data
// after the last one: from then on ReadPngBytes counts what is read.
void OnPngRowDecoded(png_structp png, png_row_infop, png_bytep) {
  auto* state = static_cast<PngDecode*>(png_get_io_ptr(png));
  state->lastRowIn = ++state->rowsDecoded == state->rowsToDecode;
}

// The rows libpng decodes: an interlaced image's seven passes each have
// rows of their own, a pass without columns none.
uint64_t RowsToDecode(uint32_t width, uint32_t height, bool interlaced) {
  if (!interlaced) return height;
  static constexpr uint32_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static constexpr uint32_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  uint64_t rows = 0;
  for (int p = 0; p < 7; ++p) {
    if (width > kStart[p][0] && height > kStart[p][1]) {
      rows += (height - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1];
    }
  }
  return rows;
}

// The palette and its transparency as RGBA entries; entries beyond the
// palette stay black and opaque.
void TakePalette(png_structp png, png_infop info, PngDecode* state) {
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) == 0) alphas = 0;
  state->paletteSize = count;
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = state->palette[i];
    if (i < count) {
      entry[0] = colours[i].red;
      entry[1] = colours[i].green;
      entry[2] = colours[i].blue;
    }
    entry[3] = i < alphas ? alpha[i] : 255;
  }
}

// Reads the header and sets libpng up to deliver 8-bit grey, grey+alpha, RGB
// or RGBA samples. Sixteen-bit samples are scaled to eight bits as they stand
// (v / 257): they are encoded like eight-bit ones, only finer, and are
// printed the same way. An interlaced image is decoded later, by
// ReadWholePng.
bool StartPng(png_structp png, png_infop info, PngDecode* state) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  LimitPng(png);
  png_set_read_fn(png, state, ReadPngBytes);
  png_read_info(png, info);
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &state->width, &state->height, &depth, &colourType, &interlace, nullptr,
               nullptr);
  if (state->width > kMaxImageSide || state->height > kMaxImageSide) {
    state->tooLarge = true;
    return false;
  }
  // Deflate packs at most about 1032 bytes into one, so data far shorter
  // than the image needs is refused before its memory is taken.
  const double rawBytes = (static_cast<double>(png_get_rowbytes(png, info)) + 1) * state->height;
  if (const std::optional<uint64_t> left = state->in->Remaining();
      left && rawBytes > 1100.0 * static_cast<double>(*left) + 65536) {
    png_error(png, "image data too short for the image's size");
  }
  state->indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (state->indexed) {
    png_set_packing(png);
    png_set_check_for_invalid_index(png, 0);  // LookUp says it, with the index
    TakePalette(png, info, state);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (!state->indexed && png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  png_set_interlace_handling(png);
  state->rowsToDecode = RowsToDecode(state->width, state->height, interlace != PNG_INTERLACE_NONE);
  png_set_read_user_transform_fn(png, OnPngRowDecoded);
  png_read_update_info(png, info);
  state->rowBytes = png_get_rowbytes(png, info);
  if (state->rowBytes != size_t{state->width} * png_get_channels(png, info)) {
    png_error(png, "unexpected row layout");
  }
  state->channels = !state->indexed                                ? png_get_channels(png, info)
                    : png_get_valid(png, info, PNG_INFO_tRNS) != 0 ? 4
                                                                   : 3;
  state->interlaced = interlace != PNG_INTERLACE_NONE;
  if (!state->interlaced) state->samples.resize(state->rowBytes);
  return true;
}

// Decodes a whole interlaced image into state->image.
bool ReadWholePng(png_structp png, PngDecode* state) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  return true;
}

// Decodes the next row of a non-interlaced image into state->samples; after
// the last one, reads the rest of the file, whose checksums still count.
bool ReadPngRow(png_structp png, PngDecode* state, bool last) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_row(png, state->samples.data(), nullptr);
  if (last) png_read_end(png, nullptr);
  return true;
}

// The width and height the header (IHDR, first after the signature) declares,
// read before libpng, which refuses sizes beyond its limits before saying them.
struct DeclaredSize {
  uint32_t width = 0, height = 0;
};

DeclaredSize ReadDeclaredSize(InputBytes& in) {
  DeclaredSize size;
  if (in.Fill(24) < 24) return size;
  const uint8_t* p = in.Here() + 16;
  const auto word = [](const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  };
  size.width = word(p);
  size.height = word(p + 4);
  return size;
}

// libpng's read and info records, released with the row source (also when
// its constructor throws).
struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

class PngRows final : public ImageRows {
 public:
  explicit PngRows(std::unique_ptr<InputBytes> in) : in_(std::move(in)) {
    state_.in = in_.get();
    handles_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnPngError, OnPngWarning);
    handles_.info = handles_.png != nullptr ? png_create_info_struct(handles_.png) : nullptr;
    if (handles_.info == nullptr) throw HostError(name() + ": out of memory reading PNG");
    const DeclaredSize declared = ReadDeclaredSize(*in_);
    const bool started = StartPng(handles_.png, handles_.info, &state_);
    if (state_.tooLarge || std::strstr(state_.warning, "exceeds user limit") != nullptr) {
      throw HostError(name() + ": PNG of " + std::to_string(declared.width) + " x " +
                      std::to_string(declared.height) + " pixels is too large (at most " +
                      std::to_string(kMaxImageSide) + " pixels a side are read)");
    }
    if (!started) Fail();
    if (state_.interlaced) {
      const uint64_t bytes = uint64_t{state_.rowBytes} * state_.height;
      if (bytes > kMaxWholeImageBytes) {
        throw HostError(name() + ": interlaced PNG of " + std::to_string(state_.width) + " x " +
                        std::to_string(state_.height) + " pixels needs " + MegabytesText(bytes) +
                        " to decode, more than the " + MegabytesText(kMaxWholeImageBytes) +
                        " limit for an image decoded whole");
      }
      SetDecodesWhole();
    }
    png_uint_32 xDensity = 0, yDensity = 0;
    int unit = 0;
    if (png_get_pHYs(handles_.png, handles_.info, &xDensity, &yDensity, &unit) != 0 &&
        unit == PNG_RESOLUTION_METER) {
      SetDensity(xDensity * 0.0254, yDensity * 0.0254);
    }
    ReadColourTag();
    ReportWarnings();
    const bool colour = state_.channels >= 3;
    alpha_ = state_.channels == 2 || state_.channels == 4;
    SetShape(static_cast<int>(state_.width), static_cast<int>(state_.height),
             colour ? PixelFormat::kRgb : PixelFormat::kGrey);
    if (alpha_) composited_.resize(RowBytes());
    if (state_.indexed) expanded_.resize(state_.rowBytes * static_cast<size_t>(state_.channels));
  }

 private:
  // The colour chunks libpng has kept: it drops a profile it finds broken,
  // with a warning, and the image is then taken to be sRGB.
  void ReadColourTag() {
    ColourTag& tag = MutableColourTag();
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(handles_.png, handles_.info, &profileName, &compression, &profile, &length) !=
            0 &&
        profile != nullptr) {
      tag.iccProfile.assign(profile, profile + length);
    }
    int intent = 0;
    tag.srgb = png_get_sRGB(handles_.png, handles_.info, &intent) != 0;
    double gamma = 0;
    if (png_get_gAMA(handles_.png, handles_.info, &gamma) != 0 && gamma > 0) tag.gamma = gamma;
    Chromaticities& c = tag.chromaticities;
    tag.hasChromaticities = png_get_cHRM(handles_.png, handles_.info, &c.whiteX, &c.whiteY, &c.redX,
                                         &c.redY, &c.greenX, &c.greenY, &c.blueX, &c.blueY) != 0;
  }

  // libpng's warnings not yet reported, in words of our own where we have
  // them.
  void ReportWarnings() {
    for (; reported_ < state_.warningCount; ++reported_) {
      const std::string warning = state_.warnings[reported_];
      if (warning.rfind("iCCP", 0) == 0) {
        Warn("its colour profile cannot be used (" + warning + "); printed as sRGB");
      } else {
        Warn("PNG: " + warning);
      }
    }
  }

  // libpng stopped: after the last row, for the image data that goes on,
  // else for damage.
  void PassedOverOrFail() {
    if (!state_.stoppedAfterLastRow) Fail();
    Warn("image data after the last row is ignored (more than " +
         std::to_string(kReadAfterLastRow / 1024) + " KB follow it)");
  }

  [[noreturn]] void Fail() const {
    in_->CheckRead();
    if (state_.chunks.refused[0] != '\0') {
      throw HostError(name() + ": " + state_.chunks.refused + ", more than the " +
                      MegabytesText(kMaxPngChunkBytes) + " a chunk may take; refused unread");
    }
    throw HostError(name() + ": truncated or corrupt PNG (" + state_.message + ")");
  }

  // Decodes the whole interlaced image when its first row is asked for.
  void DecodeWhole() {
    state_.image.reset(new uint8_t[state_.rowBytes * state_.height]);
    state_.rows.resize(state_.height);
    for (png_uint_32 y = 0; y < state_.height; ++y) {
      state_.rows[y] = state_.image.get() + state_.rowBytes * y;
    }
    if (!ReadWholePng(handles_.png, &state_)) PassedOverOrFail();
  }

  const uint8_t* DecodeRow(int y) override {
    const uint8_t* samples = state_.samples.data();
    if (state_.interlaced) {
      if (y == 0) DecodeWhole();
      samples = state_.rows[static_cast<size_t>(y)];
    } else if (!ReadPngRow(handles_.png, &state_, y + 1 == height())) {
      PassedOverOrFail();
    }
    if (y + 1 == height()) ReportWarnings();
    if (state_.indexed) samples = LookUp(samples);
    if (!alpha_) return samples;
    // Transparent pixels show the paper: composite onto white.
    CompositeOnPaper(samples, static_cast<size_t>(width()),
                     static_cast<size_t>(state_.channels - 1), 255, composited_.data());
    return composited_.data();
  }

  // A row of palette indices as colours.
  const uint8_t* LookUp(const uint8_t* indices) {
    const size_t channels = static_cast<size_t>(state_.channels);
    uint8_t* out = expanded_.data();
    int highest = 0;
    for (size_t x = 0; x < state_.rowBytes; ++x, out += channels) {
      highest = std::max<int>(highest, indices[x]);
      std::memcpy(out, state_.palette[indices[x]], channels);
    }
    if (highest >= state_.paletteSize && !warnedIndex_) {
      warnedIndex_ = true;
      Warn("pixels use palette index " + std::to_string(highest) + " of a palette of " +
           std::to_string(state_.paletteSize) + " colours; they print black");
    }
    return expanded_.data();
  }

  const std::string& name() const noexcept override { return in_->name(); }

  std::unique_ptr<InputBytes> in_;
  PngDecode state_;
  PngHandles handles_;
  int reported_ = 0;  // warnings of libpng's reported so far
  bool warnedIndex_ = false;
  std::vector<uint8_t> expanded_;  // a row of palette colours
  bool alpha_ = false;
  std::vector<uint8_t> composited_;
};

}  // namespace

std::unique_ptr<ImageRows> OpenPngRows(std::unique_ptr<InputBytes> in) {
  return std::make_unique<PngRows>(std::move(in));
}

RasterImage DecodePng(const uint8_t* data, size_t size, const std::string& name) {
  PngRows rows(std::make_unique<InputBytes>(data, size, name));
  return ReadAllRows(rows);
}

std::vector<uint8_t> EncodePng(const RasterImage& raster) {
  if (raster.format == PixelFormat::kCmyk) throw HostError("PNG output takes grey or RGB only");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = raster.format == PixelFormat::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t bytes = 0;
  const auto stride = static_cast<png_int_32>(raster.RowBytes());
  if (!png_image_write_get_memory_size(image, bytes, 0, raster.pixels.data(), stride, nullptr)) {
    throw HostError(std::string("cannot encode PNG (") + image.message + ")");
  }
  std::vector<uint8_t> out(bytes);
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, raster.pixels.data(), stride,
                                 nullptr)) {
    throw HostError(std::string("cannot encode PNG (") + image.message + ")");
  }
  out.resize(bytes);
  return out;
}

}  // namespace inkband::host
