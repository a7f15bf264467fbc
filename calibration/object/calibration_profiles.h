#pragma once
// The Little CMS profiles and transforms a calibration object works with: sRGB, a Lab
// profile with a 6500 K daylight white and the transforms between them, and, when the
// calibration folder holds `profile.icc`, the transforms into and out of that profile.
// Each handle is owned here and closed when the set is reset or destroyed.

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <string>

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

class CalibrationProfiles {
 public:
  // sRGB, the Lab profile and the transforms sRGB (8-bit RGB) to Lab (double) and back,
  // perceptual with black-point compensation. Replaces whatever was open.
  void OpenWorkingProfiles();

  // Opens the calibration's own ICC profile, read from a regular file only. A profile that
  // cannot be opened counts as absent (false); unless the file is simply missing, the
  // reason goes to the debug log. By its channel count: 3 gives the two RGB transforms sRGB to profile
  // and back with `intent` and black-point compensation; 4 to 8 give one transform from
  // sRGB to the profile's device channels (perceptual, black-point compensation); any
  // other count is taken as RGB.
  bool OpenCalibrationProfile(const std::string& path, int intent);

  // Makes the two RGB transforms again from the same profiles and intent, with or
  // without black-point compensation. Nothing when there is no RGB profile.
  void RemakeRgbTransforms(bool blackPointCompensation);

  // Closes everything.
  void Reset();

  // Output pixel format of the calibration profile (a Little CMS format word) and its
  // device channel count: 0 for an RGB profile or none, 4 to 8 otherwise.
  std::uint32_t outputFormat = 0;
  std::int32_t deviceChannelCount = 0;

  ProfileHandle srgbProfile;
  ProfileHandle calibrationProfile;
  ProfileHandle labProfile;
  TransformHandle srgbToLab;
  TransformHandle labToSrgb;
  TransformHandle srgbToProfile;
  TransformHandle profileToSrgb;
  TransformHandle srgbToDevice;

 private:
  int rgbIntent_ = 0;
};
