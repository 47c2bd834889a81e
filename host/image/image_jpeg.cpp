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

#include "base/host_error.h"
#include "image/exif_tags.h"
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
  // The TIFF data of the first APP1 "Exif" segment, its room reserved at
  // once (a segment holds at most 65533 bytes) so that keeping it cannot fail.
  std::vector<uint8_t> exif;
  // The APP2 "ICC_PROFILE" segments by their sequence number (1 to 255).
  std::vector<uint8_t> icc[256];
  int iccCount = 0;     // the number of segments they say there are
  size_t iccBytes = 0;  // kept so far, at most kMaxProfileBytes
  char iccProblem[96] = "";
  bool created = false;
  bool tooLarge = false;
  bool started = false;  // jpeg_start_decompress has run
  PixelFormat format = PixelFormat::kRgb;
  unsigned width = 0, height = 0;
};

// The next byte of a marker segment. Our source never suspends: at the end of
// the data it inserts an end marker with a warning, which is an error here.
unsigned SegmentByte(j_decompress_ptr info) {
  jpeg_source_mgr* source = info->src;
  if (source->bytes_in_buffer == 0) (*source->fill_input_buffer)(info);
  --source->bytes_in_buffer;
  return *source->next_input_byte++;
}

unsigned SegmentLength(j_decompress_ptr info) {
  const unsigned high = SegmentByte(info);
  const unsigned length = high << 8 | SegmentByte(info);
  return length < 2 ? 0 : length - 2;
}

// Reads an APP1 segment, keeping the first that holds EXIF data.
boolean ReadApp1(j_decompress_ptr info) {
  auto* d = static_cast<JpegDecode*>(info->client_data);
  static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  bool exif = d->exif.empty();
  for (unsigned i = 0, length = SegmentLength(info); i < length; ++i) {
    const unsigned byte = SegmentByte(info);
    if (i < sizeof kExif) {
      exif = exif && byte == kExif[i];
    } else if (exif) {
      d->exif.push_back(static_cast<uint8_t>(byte));
    }
  }
  return TRUE;
}

// Reads an APP2 segment, keeping it when it is part of an ICC profile.
boolean ReadApp2(j_decompress_ptr info) {
  auto* d = static_cast<JpegDecode*>(info->client_data);
  static constexpr uint8_t kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  const unsigned length = SegmentLength(info);
  unsigned i = 0;
  bool icc = length > sizeof kIcc + 2;
  for (; i < sizeof kIcc && i < length; ++i) icc = SegmentByte(info) == kIcc[i] && icc;
  unsigned sequence = 0, count = 0;
  if (icc) {
    sequence = SegmentByte(info);
    count = SegmentByte(info);
    i += 2;
    if (sequence == 0 || sequence > count ||
        (d->iccCount != 0 && d->iccCount != static_cast<int>(count)) || !d->icc[sequence].empty()) {
      std::snprintf(d->iccProblem, sizeof d->iccProblem, "its ICC profile segments disagree");
      icc = false;
    } else if (d->iccBytes + (length - i) > kMaxProfileBytes) {
      std::snprintf(d->iccProblem, sizeof d->iccProblem, "its ICC profile is larger than %zu MB",
                    kMaxProfileBytes >> 20);
      icc = false;
    } else {
      try {
        d->icc[sequence].reserve(length - i);
      } catch (...) {
        std::snprintf(d->iccProblem, sizeof d->iccProblem, "no memory for its ICC profile");
        icc = false;
      }
    }
  }
  if (icc) {
    d->iccCount = static_cast<int>(count);
    d->iccBytes += length - i;
  }
  for (; i < length; ++i) {
    const unsigned byte = SegmentByte(info);
    if (icc) d->icc[sequence].push_back(static_cast<uint8_t>(byte));
  }
  return TRUE;
}

bool StartJpeg(JpegDecode* d) {
  if (setjmp(d->errors.jump) != 0) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  d->info.src = &d->source.manager;
  d->info.progress = &d->progress;
  d->info.client_data = d;
  jpeg_set_marker_processor(&d->info, JPEG_APP0 + 1, ReadApp1);
  jpeg_set_marker_processor(&d->info, JPEG_APP0 + 2, ReadApp2);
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
    d_.exif.reserve(65536);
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
    // The density JFIF states in absolute units, else EXIF's.
    const ExifFacts exif = ReadExif(d_.exif.data(), d_.exif.size());
    SetOrientation(exif.orientation);
    SetDensity(exif.densityX, exif.densityY);
    if (d_.info.saw_JFIF_marker && d_.info.X_density > 0 && d_.info.Y_density > 0 &&
        (d_.info.density_unit == 1 || d_.info.density_unit == 2)) {
      const double perInch = d_.info.density_unit == 1 ? 1.0 : 2.54;
      SetDensity(d_.info.X_density * perInch, d_.info.Y_density * perInch);
    }
    TakeProfile();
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

  // Joins the ICC profile's segments in order, when all are there.
  void TakeProfile() {
    ColourTag& tag = MutableColourTag();
    if (d_.iccProblem[0] != '\0') {
      tag.problem = d_.iccProblem;
    } else if (d_.iccCount > 0) {
      for (int i = 1; i <= d_.iccCount; ++i) {
        if (d_.icc[i].empty()) {
          tag.problem = "its ICC profile lacks segment " + std::to_string(i) + " of " +
                        std::to_string(d_.iccCount);
          tag.iccProfile.clear();
          break;
        }
        tag.iccProfile.insert(tag.iccProfile.end(), d_.icc[i].begin(), d_.icc[i].end());
      }
    }
    for (std::vector<uint8_t>& segment : d_.icc) std::vector<uint8_t>().swap(segment);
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

}  // namespace inkband::host
