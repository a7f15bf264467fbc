#pragma once
// CIELab pixels turned into sRGB for the layer's callers, who read every colour image as
// RGB. Lab is taken relative to its white (the picture's white prints as the paper), as
// Adobe's Lab TIFF files mean it; Little CMS's built-in sRGB profile is the target, as
// everywhere else in the system.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/result.h"

namespace platform::pxf {

class LabToRgb {
 public:
  static Result<LabToRgb> create();

  // `lab` holds L (0..100), a, b of each pixel; `rgb` receives red, green and blue of as
  // many pixels. Colours outside sRGB are cut to it.
  void convert(std::span<const double> lab, std::span<std::uint8_t> rgb) const;

 private:
  struct TransformDeleter {
    void operator()(void* transform) const;
  };
  std::unique_ptr<void, TransformDeleter> transform_;
};

}  // namespace platform::pxf
