#pragma once
// Turning an image by 90, 180 or 270 degrees (clockwise) into a scratch file, in whatever
// pixel layout its rows have (RGB, RGBA, design channels or pre-ripped indices): the file
// holds the turned image row after row, width x pixel bytes a row.
//
// Memory stays bounded whatever the image's size: a quarter turn collects a band of output
// rows at a time, reading the source from the top once per band, in a band buffer of at
// most `bandBytes`; a half turn needs one row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "printsrv/composer/image_temp_file.h"

namespace composer {

inline constexpr std::size_t kRotationBandBytes = 128u << 20;

// Reads source row `row` (0 = top) into `bytes` (width x pixel bytes).
using ImageRowReader = std::function<platform::Status(int row, std::span<std::uint8_t> bytes)>;
// Receives the progress texts ("Rotating 90 pic.tif (band 1/2)").
using RotationReport = std::function<void(const std::string& text)>;

struct RotationRequest {
  int width = 0;   // of the source
  int height = 0;
  int pixelBytes = 0;
  int angle = 0;  // 90, 180 or 270
  std::string fileName;  // for the reports
  std::size_t bandBytes = kRotationBandBytes;
};

// The turned image in a new file of `folder`. Fails with the reason when the angle is not
// one of the three, one source column does not fit the band buffer, a row cannot be read,
// or the file cannot be made or written.
platform::Result<std::unique_ptr<ImageTempFile>> RotateImage(const ImageRowReader& read,
                                                             const RotationRequest& request,
                                                             const std::string& folder,
                                                             const RotationReport& report);

}  // namespace composer
