#include "image/image_sequence.h"

#include "base/host_error.h"
#include "image/image_pnm.h"
#include "image/image_reader.h"

namespace inkband::host {

ImageSequence::ImageSequence(const std::string& path) : in_(std::make_unique<InputBytes>(path)) {}

ImageRows* ImageSequence::Next() {
  if (count_ == 0) {
    in_->Fill(2);
    pnm_ = LooksLikePnm(in_->Here(), in_->Available());
    rows_ = pnm_ ? OpenNextPnmRows(*in_, 1) : OpenImageRows(std::move(in_));
    ++count_;
    return rows_.get();
  }
  if (!pnm_) {
    rows_.reset();
    return nullptr;
  }
  while (rows_->rowsRead() < rows_->height()) rows_->NextRow();
  rows_.reset();
  // Whitespace may stand between the images (after plain samples it must).
  for (int c; (c = in_->Peek()) == ' ' || c == '\t' || c == '\n' || c == '\r';) in_->Skip(1);
  if (in_->Peek() < 0) {
    in_->CheckRead();
    return nullptr;
  }
  in_->Fill(2);
  if (!LooksLikePnm(in_->Here(), in_->Available())) {
    throw HostError(in_->name() + ": data after image " + std::to_string(count_) +
                    " is not a Netpbm image");
  }
  ++count_;
  rows_ = OpenNextPnmRows(*in_, count_);
  return rows_.get();
}

}  // namespace inkband::host
