#include "inspect/png_row_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <exception>

#include "base/host_error.h"

namespace inkband::host {

// libpng reports errors through a callback that must not return: it jumps
// back into the call that entered libpng. The sink may throw, which must not
// cross libpng's C frames, so the write callback keeps the exception here and
// raises a libpng error instead; the caller rethrows it after the jump.
struct PngRowWriter::State {
  ByteSink* sink = nullptr;
  std::string name;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::exception_ptr sinkError;
  char message[200] = "";
};

namespace {

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngRowWriter::State*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, size_t size) {
  auto* state = static_cast<PngRowWriter::State*>(png_get_io_ptr(png));
  try {
    state->sink->Write(data, size);
  } catch (...) {
    state->sinkError = std::current_exception();
    png_error(png, "write failed");
  }
}

void OnFlush(png_structp) {}

bool Start(PngRowWriter::State* s, png_uint_32 width, png_uint_32 height) {
  if (setjmp(png_jmpbuf(s->png)) != 0) return false;
  png_set_write_fn(s->png, s, OnWrite, OnFlush);
  // Previews may be far taller than libpng's default limit of a million rows.
  png_set_user_limits(s->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Previews are mostly paper: fast compression costs little in size.
  png_set_compression_level(s->png, 1);  // zlib's fastest
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(s->png, s->info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s->png, s->info);
  return true;
}

bool WriteRow(PngRowWriter::State* s, const uint8_t* rgb) {
  if (setjmp(png_jmpbuf(s->png)) != 0) return false;
  png_write_row(s->png, rgb);
  return true;
}

bool End(PngRowWriter::State* s) {
  if (setjmp(png_jmpbuf(s->png)) != 0) return false;
  png_write_end(s->png, s->info);
  return true;
}

}  // namespace

PngRowWriter::PngRowWriter(ByteSink& sink, int64_t width, int64_t height, std::string name)
    : state_(std::make_unique<State>()) {
  state_->sink = &sink;
  state_->name = std::move(name);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw HostError(state_->name + ": a PNG of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels cannot be written (at most " +
                    std::to_string(kMaxSide) + " on a side)");
  }
  state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_.get(), OnError, OnWarning);
  if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
  if (state_->info == nullptr) throw HostError(state_->name + ": out of memory for PNG");
  if (!Start(state_.get(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height))) {
    Rethrow();
  }
}

PngRowWriter::~PngRowWriter() {
  if (state_->png != nullptr) png_destroy_write_struct(&state_->png, &state_->info);
}

void PngRowWriter::Row(const uint8_t* rgb) {
  if (!WriteRow(state_.get(), rgb)) Rethrow();
}

void PngRowWriter::Finish() {
  if (!End(state_.get())) Rethrow();
}

void PngRowWriter::Rethrow() {
  if (state_->sinkError) std::rethrow_exception(state_->sinkError);
  throw HostError(state_->name + ": cannot write PNG (" + state_->message + ")");
}

}  // namespace inkband::host
