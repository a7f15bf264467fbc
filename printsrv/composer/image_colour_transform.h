#pragma once
// The Little CMS transforms of one image object: from the image's 8-bit RGB (through its
// embedded profile when the layout asks for it and the profile opens, else the
// calibration's default input profile) into the calibration's output. When the output
// profile has device channels the transform writes them; with a proofing profile it
// simulates that device in the output profile's RGB; otherwise it goes to the output
// profile's RGB with the calibration's intent.

#include <cstdint>
#include <span>

#include "calibration/object/calibration_profiles.h"
#include "printsrv/composer/composer_calibration.h"

namespace composer {

class ImageColourTransform {
 public:
  // Nothing is made when the calibration has no output profile.
  ImageColourTransform(const CalibrationImageProfiles& profiles, cmsHPROFILE proofing,
                       std::span<const std::uint8_t> embeddedProfile);

  bool Active() const { return rgb_ != nullptr; }
  // Whether the output is the calibration's device channels rather than RGB.
  bool ToDevice() const { return profiles_.deviceFormat != 0; }
  // Bytes of a converted pixel: the device channels, or 3 (R, G, B).
  int OutputBytes() const { return ToDevice() ? profiles_.deviceChannels : 3; }
  // The transform from 8-bit RGB pixels, for colour maps; null when not Active.
  cmsHTRANSFORM RgbTransform() const { return rgb_.get(); }

  // Makes the transform rows are converted with: from RGB, or from RGBA with its alpha
  // skipped, to OutputBytes() bytes a pixel. False when it cannot be made.
  bool PrepareRows(bool rgbaSource);
  // Converts `pixels` pixels of a row prepared for.
  void ConvertRow(const std::uint8_t* source, std::uint8_t* output, int pixels) const;

 private:
  TransformHandle Make(cmsUInt32Number inputFormat) const;

  CalibrationImageProfiles profiles_;
  cmsHPROFILE proofing_;
  ProfileHandle embedded_;
  cmsHPROFILE input_ = nullptr;
  TransformHandle rgb_;
  TransformHandle rows_;
};

}  // namespace composer
