// Image rows converted from the colour space their file declares to sRGB
// with LittleCMS, before they are separated into inks: an embedded ICC
// profile, a PNG's gAMA (and cHRM) chunks, or a profile the user gives for
// untagged images. Grey stays grey (on sRGB's tone curve); RGB and CMYK
// become sRGB. A profile that cannot be used leaves the samples as they are,
// taken to be sRGB, with a warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image_rows.h"

namespace inkband::host {

class ColourTransform;

class ColourManagedRows final : public ImageRows {
 public:
  ColourManagedRows(ImageRows& source, std::unique_ptr<ColourTransform> transform,
                    PixelFormat format);
  ~ColourManagedRows() override;

 private:
  const uint8_t* DecodeRow(int y) override;
  const std::string& name() const noexcept override { return name_; }

  ImageRows& source_;
  std::string name_;
  std::unique_ptr<ColourTransform> transform_;
  std::vector<uint8_t> row_;
};

// Checks that bytes are an ICC profile LittleCMS can read; throws HostError
// "NAME: problem" otherwise.
void CheckProfile(const std::vector<uint8_t>& profile, const std::string& name);

// The rows of source in sRGB: source itself when it needs no conversion
// (untagged without a fallback, or sRGB), else a ColourManagedRows held in
// holder. fallback is the ICC profile for an untagged image (empty: none).
// Each problem with a profile goes to warnings as "NAME: problem".
ImageRows& ToSrgb(ImageRows& source, const std::string& name, const std::vector<uint8_t>& fallback,
                  std::unique_ptr<ImageRows>& holder, std::vector<std::string>& warnings);

}  // namespace inkband::host
