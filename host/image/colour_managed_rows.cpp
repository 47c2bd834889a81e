#include "image/colour_managed_rows.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>

#include "base/host_error.h"

namespace inkband::host {

namespace {

// LittleCMS reports problems through a callback of its context; each
// transform has a context of its own, so nothing is shared between them.
struct CmsLog {
  char message[160] = "";
};

void OnCmsError(cmsContext context, cmsUInt32Number, const char* text) {
  auto* log = static_cast<CmsLog*>(cmsGetContextUserData(context));
  if (log != nullptr && log->message[0] == '\0') {
    std::snprintf(log->message, sizeof log->message, "%s", text);
  }
}

// sRGB's primaries, its D65 white and its tone curve, for profiles built
// from PNG's gAMA and cHRM and for the grey output.
constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyYTRIPLE kSrgbPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsFloat64Number kSrgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};

// Colour space signatures as numbers: a profile may hold any 32 bits there,
// which are no value of LittleCMS's enumeration.
constexpr cmsUInt32Number kGreySpace = cmsSigGrayData;
constexpr cmsUInt32Number kRgbSpace = cmsSigRgbData;
constexpr cmsUInt32Number kCmykSpace = cmsSigCmykData;

const char* SpaceName(cmsUInt32Number space) {
  return space == kGreySpace   ? "grey"
         : space == kRgbSpace  ? "RGB"
         : space == kCmykSpace ? "CMYK"
                               : "other";
}

cmsUInt32Number SpaceOf(PixelFormat format) {
  return format == PixelFormat::kGrey  ? kGreySpace
         : format == PixelFormat::kRgb ? kRgbSpace
                                       : kCmykSpace;
}

// Whether gAMA (and cHRM) describe sRGB closely enough that converting
// would only add rounding: PNG writers record sRGB as gamma 1/2.2.
bool LooksLikeSrgb(const ColourTag& tag) {
  if (std::fabs(tag.gamma - 1 / 2.2) > 0.005) return false;
  if (!tag.hasChromaticities) return true;
  const Chromaticities& c = tag.chromaticities;
  const double given[8] = {c.whiteX, c.whiteY, c.redX,  c.redY,
                           c.greenX, c.greenY, c.blueX, c.blueY};
  const double srgb[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  for (int i = 0; i < 8; ++i) {
    if (std::fabs(given[i] - srgb[i]) > 0.01) return false;
  }
  return true;
}

}  // namespace

// A LittleCMS context and the transform made in it.
class ColourTransform {
 public:
  ColourTransform() : context_(cmsCreateContext(nullptr, &log_)) {
    if (context_ != nullptr) cmsSetLogErrorHandlerTHR(context_, OnCmsError);
  }
  ~ColourTransform() {
    if (transform_ != nullptr) cmsDeleteTransform(transform_);
    for (cmsHPROFILE profile : {input_, output_}) {
      if (profile != nullptr) cmsCloseProfile(profile);
    }
    if (context_ != nullptr) cmsDeleteContext(context_);
  }
  ColourTransform(const ColourTransform&) = delete;
  ColourTransform& operator=(const ColourTransform&) = delete;

  // What went wrong, for a warning.
  std::string Problem(const char* what) const {
    return std::string(what) +
           (log_.message[0] != '\0' ? std::string(" (") + log_.message + ")" : std::string());
  }

  bool OpenIcc(const std::vector<uint8_t>& bytes) {
    if (context_ == nullptr) return false;
    input_ = cmsOpenProfileFromMemTHR(context_, bytes.data(),
                                      static_cast<cmsUInt32Number>(bytes.size()));
    return input_ != nullptr;
  }

  // A profile from PNG's gAMA and cHRM: samples are linear ^ gamma.
  bool BuildFromGamma(const ColourTag& tag, PixelFormat format) {
    if (context_ == nullptr) return false;
    cmsToneCurve* curve = cmsBuildGamma(context_, 1 / tag.gamma);
    if (curve == nullptr) return false;
    cmsCIExyY white = kD65;
    cmsCIExyYTRIPLE primaries = kSrgbPrimaries;
    if (tag.hasChromaticities) {
      const Chromaticities& c = tag.chromaticities;
      white = {c.whiteX, c.whiteY, 1.0};
      primaries = {{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
    }
    if (format == PixelFormat::kGrey) {
      input_ = cmsCreateGrayProfileTHR(context_, &white, curve);
    } else {
      cmsToneCurve* curves[3] = {curve, curve, curve};
      input_ = cmsCreateRGBProfileTHR(context_, &white, &primaries, curves);
    }
    cmsFreeToneCurve(curve);
    return input_ != nullptr;
  }

  cmsUInt32Number InputSpace() const {
    return static_cast<cmsUInt32Number>(cmsGetColorSpace(input_));
  }

  // The transform to sRGB (grey to grey on sRGB's curve).
  bool Create(PixelFormat format) {
    if (format == PixelFormat::kGrey) {
      cmsToneCurve* curve = cmsBuildParametricToneCurve(context_, 4, kSrgbCurve);
      if (curve == nullptr) return false;
      output_ = cmsCreateGrayProfileTHR(context_, &kD65, curve);
      cmsFreeToneCurve(curve);
    } else {
      output_ = cmsCreate_sRGBProfileTHR(context_);
    }
    if (output_ == nullptr) return false;
    const cmsUInt32Number in = format == PixelFormat::kGrey  ? TYPE_GRAY_8
                               : format == PixelFormat::kRgb ? TYPE_RGB_8
                                                             : TYPE_CMYK_8;
    const cmsUInt32Number out = format == PixelFormat::kGrey ? TYPE_GRAY_8 : TYPE_RGB_8;
    transform_ = cmsCreateTransformTHR(context_, input_, in, output_, out, INTENT_PERCEPTUAL, 0);
    return transform_ != nullptr;
  }

  void Convert(const uint8_t* in, uint8_t* out, int pixels) const {
    cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(pixels));
  }

 private:
  CmsLog log_;
  cmsContext context_;
  cmsHPROFILE input_ = nullptr;
  cmsHPROFILE output_ = nullptr;
  cmsHTRANSFORM transform_ = nullptr;
};

ColourManagedRows::ColourManagedRows(ImageRows& source, std::unique_ptr<ColourTransform> transform,
                                     PixelFormat format)
    : source_(source), name_(source.name()), transform_(std::move(transform)) {
  if (source.rowsRead() != 0) throw HostError("cannot convert an image from its middle");
  SetShape(source.width(), source.height(), format);
  SetDensity(source.densityX(), source.densityY());
  SetOrientation(source.orientation());
  if (source.decodesWhole()) SetDecodesWhole();
  row_.resize(RowBytes());
}

ColourManagedRows::~ColourManagedRows() = default;

const uint8_t* ColourManagedRows::DecodeRow(int) {
  transform_->Convert(source_.NextRow(), row_.data(), width());
  return row_.data();
}

void CheckProfile(const std::vector<uint8_t>& profile, const std::string& name) {
  // LittleCMS would only say it was handed no memory.
  if (profile.empty()) throw HostError(name + ": empty file, not an ICC profile");
  ColourTransform transform;
  if (!transform.OpenIcc(profile)) {
    throw HostError(name + ": " + transform.Problem("not an ICC profile LittleCMS can read"));
  }
}

ImageRows& ToSrgb(ImageRows& source, const std::string& name, const std::vector<uint8_t>& fallback,
                  std::unique_ptr<ImageRows>& holder, std::vector<std::string>& warnings) {
  const ColourTag& tag = source.colourTag();
  const PixelFormat format = source.format();
  const auto warn = [&](const std::string& problem) {
    warnings.push_back(name + ": " + problem + "; printed as sRGB");
  };
  if (!tag.problem.empty()) warn(tag.problem);
  auto transform = std::make_unique<ColourTransform>();
  const char* what = nullptr;
  if (!tag.iccProfile.empty()) {
    what = "its colour profile";
    if (!transform->OpenIcc(tag.iccProfile)) {
      warn(transform->Problem("its colour profile cannot be read"));
      return source;
    }
  } else if (tag.srgb || (tag.gamma > 0 && LooksLikeSrgb(tag))) {
    return source;
  } else if (tag.gamma > 0) {
    what = "its gamma";
    if (!transform->BuildFromGamma(tag, format)) {
      warn(transform->Problem("its gamma cannot be used"));
      return source;
    }
  } else if (!fallback.empty()) {
    what = "the --input-profile";
    if (!transform->OpenIcc(fallback)) {
      warn(transform->Problem("the --input-profile cannot be read"));
      return source;
    }
  } else {
    return source;
  }
  if (transform->InputSpace() != SpaceOf(format)) {
    warn(std::string(what) + " is for " + SpaceName(transform->InputSpace()) +
         " samples, the image's are " + SpaceName(SpaceOf(format)));
    return source;
  }
  if (!transform->Create(format)) {
    warn(transform->Problem((std::string(what) + " gives no transform to sRGB").c_str()));
    return source;
  }
  const PixelFormat out = format == PixelFormat::kGrey ? PixelFormat::kGrey : PixelFormat::kRgb;
  holder = std::make_unique<ColourManagedRows>(source, std::move(transform), out);
  return *holder;
}

}  // namespace inkband::host
