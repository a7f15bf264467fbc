/*
 * Converts Lab colours, given as doubles, into 8-bit sRGB through one Little CMS transform that
 * create builds and convert reuses. The profiles serve only to build the transform and close when
 * create returns.
 */
#include "platform/pxf/lab_to_rgb.h"

#include <lcms2.h>

#include <cassert>

namespace platform::pxf {
namespace {

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

}  // namespace

void LabToRgb::TransformDeleter::operator()(void* transform) const { cmsDeleteTransform(transform); }

Result<LabToRgb> LabToRgb::create() {
  const Profile lab(cmsCreateLab4Profile(nullptr));
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!lab || !srgb) return Error{"Little CMS cannot create the Lab and sRGB profiles"};
  LabToRgb converter;
  converter.transform_.reset(
      cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0));
  if (!converter.transform_) return Error{"Little CMS cannot convert Lab into sRGB"};
  return converter;
}

void LabToRgb::convert(std::span<const double> lab, std::span<std::uint8_t> rgb) const {
  // Each Lab triple yields three bytes, so rgb must hold at least as many bytes as lab has values.
  assert(lab.size() % 3 == 0 && rgb.size() >= lab.size());
  cmsDoTransform(transform_.get(), lab.data(), rgb.data(), static_cast<cmsUInt32Number>(lab.size() / 3));
}

}  // namespace platform::pxf
