#include "image_jpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host_error.h"
#include "image_reader.h"

namespace inkband::host {

namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back into DecodeJpeg, which then cleans up and throws. Warnings (such as
// "premature end of data", which libjpeg would paper over with grey) are
// treated as errors too: a damaged file is refused, not printed half-grey.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->manager.format_message(info, errors->message);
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

enum class JpegOutcome { kDecoded, kFailed, kTooLarge };

// Runs libjpeg over the data into *out. The jump target lives here and every
// object that survives a jump lives in the caller, so nothing this frame
// changes between setjmp and longjmp is read afterwards.
JpegOutcome RunDecoder(const uint8_t* data, size_t size, RasterImage* out, JpegErrors* errors,
                       jpeg_decompress_struct* info) {
  if (setjmp(errors->jump) != 0) return JpegOutcome::kFailed;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  PixelFormat format = PixelFormat::kRgb;
  switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
      info->out_color_space = JCS_GRAYSCALE;
      format = PixelFormat::kGrey;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info->out_color_space = JCS_CMYK;
      format = PixelFormat::kCmyk;
      break;
    default:
      info->out_color_space = JCS_RGB;
      break;
  }
  jpeg_calc_output_dimensions(info);
  out->width = static_cast<int>(info->output_width);
  out->height = static_cast<int>(info->output_height);
  if (info->output_width == 0 || info->output_height == 0 || info->output_width > kMaxImageSide ||
      info->output_height > kMaxImageSide ||
      int64_t{info->output_width} * info->output_height > kMaxImagePixels ||
      info->output_components != Channels(format)) {
    return JpegOutcome::kTooLarge;
  }
  *out = RasterImage(static_cast<int>(info->output_width), static_cast<int>(info->output_height),
                     format);
  jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = out->Row(static_cast<int>(info->output_scanline));
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  // Adobe writes CMYK JPEGs with inverted values (255 = no ink).
  if (format == PixelFormat::kCmyk && info->saw_Adobe_marker) {
    for (uint8_t& value : out->pixels) value = static_cast<uint8_t>(255 - value);
  }
  return JpegOutcome::kDecoded;
}

}  // namespace

RasterImage DecodeJpeg(const uint8_t* data, size_t size, const std::string& name) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.emit_message = OnJpegMessage;
  errors.message[0] = '\0';
  RasterImage out;
  const JpegOutcome outcome = RunDecoder(data, size, &out, &errors, &info);
  jpeg_destroy_decompress(&info);
  if (outcome == JpegOutcome::kFailed) {
    throw HostError(name + ": truncated or corrupt JPEG (" + errors.message + ")");
  }
  if (outcome == JpegOutcome::kTooLarge) {
    throw HostError(name + ": JPEG of " + std::to_string(out.width) + " x " +
                    std::to_string(out.height) + " pixels is not supported");
  }
  return out;
}

}  // namespace inkband::host
