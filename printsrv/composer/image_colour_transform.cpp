/*
 * Builds the Little CMS transforms that convert an image object's pixels. The constructor picks
 * the input profile first: the image's embedded profile if it opens and is RGB, otherwise the
 * calibration's default input. It then makes the 8-bit RGB transform, and that transform existing
 * is what makes the object Active. PrepareRows must succeed before ConvertRow, since it makes the
 * row transform for RGB or RGBA sources. Make picks the destination: device channels when a device
 * format is set, a soft-proofing transform with a proofing profile, or else the output profile's
 * RGB.
 */
#include "printsrv/composer/image_colour_transform.h"

#include "foundation/log/debug_log.h"

namespace composer {

ImageColourTransform::ImageColourTransform(const CalibrationImageProfiles& profiles, cmsHPROFILE proofing,
                                           std::span<const std::uint8_t> embeddedProfile)
    : profiles_(profiles), proofing_(proofing) {
  // Without an output profile, input_ and rgb_ stay null, so Active is false and PrepareRows
  // refuses.
  if (!profiles_.output) return;
  if (!embeddedProfile.empty()) {
    embedded_.reset(cmsOpenProfileFromMem(embeddedProfile.data(), static_cast<cmsUInt32Number>(embeddedProfile.size())));
    // Rows reach the transform as RGB: a profile of another colour space cannot read them.
    if (embedded_ && cmsGetColorSpace(embedded_.get()) != cmsSigRgbData) {
      LogPrintf("The image's embedded profile is not an RGB profile; the default input profile is used\r\n");
      embedded_.reset();
    } else if (!embedded_) {
      LogPrintf("The image's embedded profile cannot be opened; the default input profile is used\r\n");
    }
  }
  // input_ only borrows embedded_, which owns the profile for the object's lifetime.
  input_ = embedded_ ? embedded_.get() : profiles_.defaultInput;
  if (!input_) return;
  rgb_ = Make(TYPE_RGB_8);
  if (!rgb_) LogPrintf("No colour transform into the calibration's profile can be made for the image\r\n");
}

TransformHandle ImageColourTransform::Make(cmsUInt32Number inputFormat) const {
  const cmsUInt32Number bpc = profiles_.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  if (ToDevice()) {
    return TransformHandle(cmsCreateTransform(input_, inputFormat, profiles_.output, profiles_.deviceFormat,
                                              static_cast<cmsUInt32Number>(profiles_.intent), bpc));
  }
  // Proofing uses fixed intents and always adds black point compensation, whatever the
  // calibration's intent and setting.
  if (proofing_) {
    return TransformHandle(cmsCreateProofingTransform(input_, inputFormat, profiles_.output, TYPE_RGB_8, proofing_,
                                                      INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
                                                      cmsFLAGS_SOFTPROOFING | cmsFLAGS_BLACKPOINTCOMPENSATION));
  }
  return TransformHandle(cmsCreateTransform(input_, inputFormat, profiles_.output, TYPE_RGB_8,
                                            static_cast<cmsUInt32Number>(profiles_.intent), bpc));
}

bool ImageColourTransform::PrepareRows(bool rgbaSource) {
  if (!Active()) return false;
  rows_ = Make(rgbaSource ? TYPE_RGBA_8 : TYPE_RGB_8);
  return rows_ != nullptr;
}

// rows_ is null unless PrepareRows succeeded; output must hold pixels × OutputBytes() bytes.
void ImageColourTransform::ConvertRow(const std::uint8_t* source, std::uint8_t* output, int pixels) const {
  cmsDoTransform(rows_.get(), source, output, static_cast<cmsUInt32Number>(pixels));
}

}  // namespace composer
