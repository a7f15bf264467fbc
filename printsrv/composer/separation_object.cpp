// Loading a separation and composing its dots.

#include "printsrv/composer/separation_object.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/separation_levels.h"

using platform::Error;
using platform::Status;

namespace {

// The weights of the grey whose darkness a separation of an RGB image prints.
constexpr double kRedWeight = 0.299001;
// The three weights sum to 1.000003, so white reaches 255.0008 before the cap below.
constexpr double kGreenWeight = 0.586601;
constexpr double kBlueWeight = 0.114401;

}  // namespace

Status D_LayoutObj_IMAGE::LoadSeparation(const ImageRequest& request, const ImagePageSettings& page) {
  const std::string fileName(platform::fileNameOf(request.path));
  path_ = request.path;
  // A separation reads the image's own values, whatever colourway the line names.
  ImageRequest ownColours = request;
  ownColours.colourway = -1;
  // The image is opened with its own colours; a failure is returned as it is.
  if (Status opened = OpenSource(request.path, ownColours, fileName, true); !opened) return opened;
  if (progress_) progress_(FillQueueText(composer::kLoadingText, {fileName}), 0);
  const PxfImageInfo& info = image_->info();

  Separation separation;
  separation.index = request.selectedLayer;
  // An indexed image prints a dot wherever a pixel's index equals the selected layer, with no
  // pattern or level table.
  if (info.imageType == kPxfTypeIndexed && info.entryCount > 0) {
    mode_ = ReadMode::kIndex;
    sourceBytes_ = 4;
  } else {
    if (info.imageType == kPxfTypeMultiChannel && !info.channels.empty()) {
      const auto channels = static_cast<int>(info.channels.size());
      // The selected layer must name one of the image's channels.
      if (separation.index < 0 || separation.index >= channels) {
        return Error{FillQueueText(composer::kNoChannelText, {fileName, std::to_string(separation.index)})};
      }
      mode_ = ReadMode::kChannels;
      imageChannels_ = channels;
      sourceBytes_ = channels + 1;  // a leading alpha byte, then the channels
    } else {
      mode_ = ReadMode::kRgb;
      sourceBytes_ = 3;
    }
    // Values print only against a pattern's thresholds, and only a pattern of two levels
    // or more tells dots from no dots.
    if (request.patternPath.empty()) return Error{FillQueueText(composer::kSeparationWithoutPatternText, {fileName})};
    platform::Result<std::unique_ptr<composer::ImagePattern>> pattern =
        composer::ImagePattern::Load(request.patternPath, page.xResolution, page.yResolution);
    if (!pattern) return Error{pattern.error()};
    const PatternRecord& record = (*pattern)->record();
    if (composer::SeparationLevelCount(record) < 2)
      return Error{FillQueueText(composer::kSingleLevelPatternText, {request.patternPath})};
    separation.levels = composer::SeparationLevelRemap(record);
    pattern_ = std::move(pattern).value();
  }
  separation_ = separation;
  imageWidth_ = info.width;
  imageHeight_ = info.height;
  return FinishLoad(fileName, request.rotation);
}

void D_LayoutObj_IMAGE::Separate(const SourceRow& row, int tileRow, int count, std::uint8_t* output) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  const auto sourceBytes = static_cast<std::size_t>(sourceBytes_);
  const Separation& separation = *separation_;
  // A preview shows the dots black on white.
  std::memset(output, preview_ ? 255 : 0, static_cast<std::size_t>(count) * pixelBytes);
  for (int k = 0; k < count; ++k) {
    // columns_[k] gives the source column that output pixel k takes its value from.
    const auto column = static_cast<std::size_t>(columns_[static_cast<std::size_t>(k)]);
    bool dot = false;
    if (mode_ == ReadMode::kIndex) {
      dot = separation.index >= 0 && row.indices[column] == static_cast<std::uint32_t>(separation.index);
    } else {
      const std::uint8_t* pixel = row.bytes.data() + column * sourceBytes;
      int value = 0;
      if (mode_ == ReadMode::kChannels) {
        // The + 1 skips the leading alpha byte.
        value = separation.levels[pixel[1 + separation.index]];
      } else {
        const int grey =
            std::min(255, static_cast<int>(kRedWeight * pixel[0] + kGreenWeight * pixel[1] + kBlueWeight * pixel[2]));
        // RGB prints darkness, so white (grey 255) maps through level 0 and black through level
        // 255.
        value = separation.levels[static_cast<std::size_t>(255 - grey)];
      }
      // The pattern threshold at output column k and the tile row decides the dot.
      dot = pattern_->Threshold(k, tileRow) < value;
    }
    if (!dot) continue;
    std::uint8_t* target = output + static_cast<std::size_t>(k) * pixelBytes;
    if (preview_) {
      std::memset(target, 0, pixelBytes);
    } else {
      // A device dot puts full ink only in the first channel byte, while a preview dot is black
      // across every byte.
      target[0] = 255;
    }
  }
}
