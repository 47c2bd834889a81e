// The images of one input in order. A PNM file or stream may hold several
// images one after another, as Ghostscript's PNM devices write a document
// of several pages to a pipe; every other format holds one image.
#pragma once

#include <memory>
#include <string>

#include "image/file_bytes.h"
#include "image/image_rows.h"

namespace inkband::host {

class ImageSequence {
 public:
  // Opens a file ("-" standard input); throws HostError like OpenImageFile.
  explicit ImageSequence(const std::string& path);
  ImageSequence(const ImageSequence&) = delete;
  ImageSequence& operator=(const ImageSequence&) = delete;

  // The next image's rows, valid until the next call, or null when the input
  // has no more images (the first call always gives one or throws). Rows of
  // the previous image left unread are read and dropped first. Throws
  // HostError "NAME: problem" when what follows an image is not one.
  ImageRows* Next();

  // Images handed out so far.
  int count() const noexcept { return count_; }

 private:
  std::unique_ptr<InputBytes> in_;  // kept for PNM, handed over otherwise
  std::unique_ptr<ImageRows> rows_;
  bool pnm_ = false;
  int count_ = 0;
};

}  // namespace inkband::host
