/*
 * Opens and owns the Little CMS profiles and transforms. OpenWorkingProfiles makes sRGB, a Lab
 * profile with a 6500 K white point, and the transforms between them. OpenCalibrationProfile loads
 * the calibration's own profile and, by its channel count, makes either one device transform or
 * the RGB pair through RemakeRgbTransforms. RemakeRgbTransforms reuses the intent stored on that
 * call. The sRGB profile is shared by both paths, and Reset closes transforms before the profiles
 * they came from.
 */
#include "calibration/object/calibration_profiles.h"

#include <cerrno>

#include "foundation/gamut/icc_profile_file.h"
#include "foundation/log/debug_log.h"

namespace {

constexpr double kDaylightTemperature = 6500.0;

}  // namespace

void CalibrationProfiles::OpenWorkingProfiles() {
  // Everything is closed first, so a failed white point leaves no stale transforms behind.
  Reset();
  srgbProfile.reset(cmsCreate_sRGBProfile());
  cmsCIExyY white{};
  if (cmsWhitePointFromTemp(&white, kDaylightTemperature)) labProfile.reset(cmsCreateLab4Profile(&white));
  // Without both profiles neither working transform is made, and both stay null.
  if (!srgbProfile || !labProfile) return;
  srgbToLab.reset(cmsCreateTransform(srgbProfile.get(), TYPE_RGB_8, labProfile.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL,
                                     cmsFLAGS_BLACKPOINTCOMPENSATION));
  labToSrgb.reset(cmsCreateTransform(labProfile.get(), TYPE_Lab_DBL, srgbProfile.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                                     cmsFLAGS_BLACKPOINTCOMPENSATION));
}

bool CalibrationProfiles::OpenCalibrationProfile(const std::string& path, int intent) {
  // Only the calibration-side handles are cleared here; the working profiles and their transforms
  // stay open.
  srgbToProfile.reset();
  profileToSrgb.reset();
  srgbToDevice.reset();
  calibrationProfile.reset();
  outputFormat = 0;
  deviceChannelCount = 0;
  int openError = 0;
  platform::Result<gamut::ProfileHandle> opened = gamut::OpenIccProfileFile(path, &openError);
  if (!opened) {
    // Most calibrations have no profile of their own; only one that is there but unusable is news.
    if (openError != ENOENT) LogPrintf("The calibration profile cannot be opened: %s\r\n", opened.error().c_str());
    return false;
  }
  calibrationProfile.reset(opened->release());
  // Made here when OpenWorkingProfiles has not run, because every calibration transform starts
  // from sRGB.
  if (!srgbProfile) srgbProfile.reset(cmsCreate_sRGBProfile());

  auto channels = static_cast<int>(cmsChannelsOf(cmsGetColorSpace(calibrationProfile.get())));
  if (channels >= 4 && channels <= 8) {
    // An 8-bit, non-float pixel format in the profile's own colour space.
    outputFormat = cmsFormatterForColorspaceOfProfile(calibrationProfile.get(), 1, FALSE);
    deviceChannelCount = channels;
    srgbToDevice.reset(cmsCreateTransform(srgbProfile.get(), TYPE_RGB_8, calibrationProfile.get(), outputFormat,
                                          INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION));
    return true;
  }
  // Every other channel count, not only 3, takes the RGB path with deviceChannelCount left at 0,
  // which RemakeRgbTransforms requires.
  outputFormat = TYPE_RGB_8;
  rgbIntent_ = intent;
  RemakeRgbTransforms(true);
  return true;
}

void CalibrationProfiles::RemakeRgbTransforms(bool blackPointCompensation) {
  // A nonzero device channel count marks a device profile, and such a profile gets no RGB
  // transforms.
  if (!calibrationProfile || !srgbProfile || deviceChannelCount != 0) return;
  cmsUInt32Number flags = blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  auto intent = static_cast<cmsUInt32Number>(rgbIntent_);
  srgbToProfile.reset(
      cmsCreateTransform(srgbProfile.get(), TYPE_RGB_8, calibrationProfile.get(), TYPE_RGB_8, intent, flags));
  profileToSrgb.reset(
      cmsCreateTransform(calibrationProfile.get(), TYPE_RGB_8, srgbProfile.get(), TYPE_RGB_8, intent, flags));
}

void CalibrationProfiles::Reset() {
  // Transforms first: they were made from the profiles.
  srgbToLab.reset();
  labToSrgb.reset();
  srgbToProfile.reset();
  profileToSrgb.reset();
  srgbToDevice.reset();
  srgbProfile.reset();
  calibrationProfile.reset();
  labProfile.reset();
  outputFormat = 0;
  deviceChannelCount = 0;
  rgbIntent_ = 0;
}
