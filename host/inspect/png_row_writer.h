// Writing an 8-bit RGB PNG a row at a time, so that a preview never has to
// be held whole: libpng compresses each row as it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "print/print_pipeline.h"

namespace inkband::host {

class PngRowWriter {
 public:
  // The largest width or height a PNG can have.
  static constexpr int64_t kMaxSide = 0x7fffffff;

  // Starts a width x height PNG on sink; name is used in messages. Throws
  // HostError "NAME: problem"; the sink's own errors pass through.
  PngRowWriter(ByteSink& sink, int64_t width, int64_t height, std::string name);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // One row of width x 3 bytes; height rows in all, then Finish.
  void Row(const uint8_t* rgb);
  void Finish();

  struct State;  // what libpng's callbacks reach

 private:
  [[noreturn]] void Rethrow();
  std::unique_ptr<State> state_;
};

}  // namespace inkband::host
