#include "image/image_jpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/host_error.h"
#include "image/image_reader.h"

namespace inkband::host {

namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back into StartJpeg or ReadJpegRow, whose row source then cleans up and
// throws. Warnings (such as "premature end of data", which libjpeg would
// paper over with grey) are treated as errors too: a damaged file is
// refused, not printed half-grey.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool tooManyScans = false;
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->manager.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Errors that libjpeg raises for valid files it was not built to read: 12-
// and 16-bit samples, images wider than its 65500 pixels, lossless and
// hierarchical processes.
bool IsUnsupported(int code) noexcept {
  switch (code) {
    case JERR_BAD_PRECISION:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
    case JERR_SOF_UNSUPPORTED:
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_COMPONENT_COUNT:
      return true;
    default:
      return false;
  }
}

// Called by libjpeg as it takes in each part of the file: bounds the scans
// of a progressive file, each of which costs a pass over the whole image.
void OnJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number <= kMaxJpegScans) return;
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->tooManyScans = true;
  std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
  std::longjmp(errors->jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0) OnJpegError(info);  // a warning: corrupt data
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size) noexcept {
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

namespace {

// A libjpeg data source over InputBytes. At the end of the data it inserts an
// end-of-image marker with the usual warning, which OnJpegMessage turns into
// an error.
struct JpegSource {
  jpeg_source_mgr manager;  // first, so that the library's pointer is ours
  InputBytes* in;
  JOCTET buffer[16384];
};

void InitJpegSource(j_decompress_ptr) {}
void TermJpegSource(j_decompress_ptr) {}

boolean FillJpegSource(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  size_t n = source->in->Read(source->buffer, sizeof source->buffer);
  if (n == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = 0xff;
    source->buffer[1] = JPEG_EOI;
    n = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = n;
  return TRUE;
}

void SkipJpegSource(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = *info->src;
  while (count > static_cast<long>(manager.bytes_in_buffer)) {
    count -= static_cast<long>(manager.bytes_in_buffer);
    FillJpegSource(info);
  }
  if (count > 0) {
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

// Everything that survives a jump out of libjpeg lives here, owned by the
// row source; the functions that set the jump target (StartJpeg,
// ReadJpegRow) read nothing of their own frame after it.
struct JpegDecode {
  jpeg_decompress_struct info;
  JpegErrors errors;
  JpegSource source;
  jpeg_progress_mgr progress;
  bool created = false;
  bool tooLarge = false;
  bool started = false;  // jpeg_start_decompress has run
  PixelFormat format = PixelFormat::kRgb;
  unsigned width = 0, height = 0;
};

bool StartJpeg(JpegDecode* d) {
  if (setjmp(d->errors.jump) != 0) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  d->info.src = &d->source.manager;
  d->info.progress = &d->progress;
  jpeg_read_header(&d->info, TRUE);
  switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      d->info.out_color_space = JCS_GRAYSCALE;
      d->format = PixelFormat::kGrey;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      d->info.out_color_space = JCS_CMYK;
      d->format = PixelFormat::kCmyk;
      break;
    default:
      d->info.out_color_space = JCS_RGB;
      break;
  }
  jpeg_calc_output_dimensions(&d->info);
  d->width = d->info.output_width;
  d->height = d->info.output_height;
  if (d->width == 0 || d->height == 0 || d->width > kMaxImageSide || d->height > kMaxImageSide ||
      int64_t{d->width} * d->height > kMaxImagePixels ||
      d->info.output_components != Channels(d->format)) {
    d->tooLarge = true;
    return false;
  }
  return true;
}

// The memory a file of several scans takes for its coefficients, which
// libjpeg keeps for the whole image: 64 coefficients of 2 bytes per block
// of every component, rounded to whole MCUs.
uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const auto round = [](uint64_t n, uint64_t m) { return m == 0 ? n : (n + m - 1) / m * m; };
    bytes += round(component.width_in_blocks, static_cast<uint64_t>(component.h_samp_factor)) *
             round(component.height_in_blocks, static_cast<uint64_t>(component.v_samp_factor)) *
             sizeof(JBLOCK);
  }
  return bytes;
}

// Decodes the next scanline; after the last one, reads to the end of image.
// The first call starts decompression, which for a file of several scans
// takes in the whole file.
bool ReadJpegRow(JpegDecode* d, uint8_t* row, bool last) {
  if (setjmp(d->errors.jump) != 0) return false;
  if (!d->started) {
    d->started = true;
    jpeg_start_decompress(&d->info);
  }
  JSAMPROW rows[1] = {row};
  if (jpeg_read_scanlines(&d->info, rows, 1) != 1) {
    std::snprintf(d->errors.message, sizeof d->errors.message, "no scanline delivered");
    return false;
  }
  if (last) jpeg_finish_decompress(&d->info);
  return true;
}

class JpegRows final : public ImageRows {
 public:
  explicit JpegRows(std::unique_ptr<InputBytes> in) : in_(std::move(in)) {
    std::memset(&d_.info, 0, sizeof d_.info);
    d_.info.err = jpeg_std_error(&d_.errors.manager);
    d_.errors.manager.error_exit = OnJpegError;
    d_.errors.manager.emit_message = OnJpegMessage;
    d_.errors.message[0] = '\0';
    d_.source.in = in_.get();
    jpeg_source_mgr& source = d_.source.manager;
    source.next_input_byte = nullptr;
    source.bytes_in_buffer = 0;
    source.init_source = InitJpegSource;
    source.fill_input_buffer = FillJpegSource;
    source.skip_input_data = SkipJpegSource;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermJpegSource;
    d_.progress.progress_monitor = OnJpegProgress;
    const bool started = StartJpeg(&d_);
    if (d_.tooLarge) {
      Release();
      throw HostError(name() + ": JPEG of " + std::to_string(d_.width) + " x " +
                      std::to_string(d_.height) + " pixels is not supported");
    }
    if (!started) Fail();
    if (jpeg_has_multiple_scans(&d_.info)) {
      const uint64_t bytes = CoefficientBytes(d_.info);
      if (bytes > kMaxWholeImageBytes) {
        Release();
        throw HostError(name() + ": progressive JPEG of " + std::to_string(d_.width) + " x " +
                        std::to_string(d_.height) + " pixels needs " + MegabytesText(bytes) +
                        " to decode, more than the " + MegabytesText(kMaxWholeImageBytes) +
                        " limit for an image decoded whole");
      }
      SetDecodesWhole();
    }
    if (d_.info.saw_JFIF_marker && d_.info.X_density > 0 && d_.info.Y_density > 0 &&
        (d_.info.density_unit == 1 || d_.info.density_unit == 2)) {
      const double perInch = d_.info.density_unit == 1 ? 1.0 : 2.54;
      SetDensity(d_.info.X_density * perInch, d_.info.Y_density * perInch);
    }
    SetShape(static_cast<int>(d_.width), static_cast<int>(d_.height), d_.format);
    // Adobe writes CMYK JPEGs with inverted values (255 = no ink).
    invert_ = d_.format == PixelFormat::kCmyk && d_.info.saw_Adobe_marker;
    row_.resize(RowBytes());
  }
  ~JpegRows() override { Release(); }

 private:
  void Release() noexcept {
    if (d_.created) jpeg_destroy_decompress(&d_.info);
    d_.created = false;
  }

  [[noreturn]] void Fail() {
    const int code = d_.errors.manager.msg_code;
    Release();
    in_->CheckRead();
    if (d_.errors.tooManyScans) {
      throw HostError(name() + ": JPEG has more than " + std::to_string(kMaxJpegScans) +
                      " scans, more than any real file (refused before decoding them all)");
    }
    if (IsUnsupported(code)) {
      throw HostError(name() + ": unsupported JPEG (" + d_.errors.message + ")");
    }
    throw HostError(name() + ": truncated or corrupt JPEG (" + d_.errors.message + ")");
  }

  const uint8_t* DecodeRow(int y) override {
    if (!ReadJpegRow(&d_, row_.data(), y + 1 == height())) Fail();
    if (invert_) {
      for (uint8_t& value : row_) value = static_cast<uint8_t>(255 - value);
    }
    return row_.data();
  }

  const std::string& name() const noexcept override { return in_->name(); }

  std::unique_ptr<InputBytes> in_;
  JpegDecode d_;
  bool invert_ = false;
  std::vector<uint8_t> row_;
};

}  // namespace

std::unique_ptr<ImageRows> OpenJpegRows(std::unique_ptr<InputBytes> in) {
  return std::make_unique<JpegRows>(std::move(in));
}

RasterImage DecodeJpeg(const uint8_t* data, size_t size, const std::string& name) {
  JpegRows rows(std::make_unique<InputBytes>(data, size, name));
  return ReadAllRows(rows);
}

}  // namespace inkband::host
