// The image object's scratch copies: the clip-masked picture, the pre-rip of its colours
// and the turned image, each read in place of the image once made. A copy that cannot be
// made names the reason, as the operator needs it to tell a full disk from anything else.

#include <cstring>
#include <numeric>

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_clip_mask.h"
#include "printsrv/composer/image_object.h"
#include "printsrv/composer/image_prerip.h"
#include "printsrv/composer/image_rotation.h"

using platform::Error;
using platform::Status;

Status D_LayoutObj_IMAGE::PreRip(const std::string& fileName, const PxfImageInfo& info, bool channels) {
  using composer::PreRipSource;
  const PreRipSource source =
      channels ? PreRipSource::kChannels : info.imageType == kPxfTypeRgba ? PreRipSource::kRgba : PreRipSource::kRgb;
  int unreadableRow = -1;
  platform::Result<composer::PreRippedImage> ripped =
      composer::PreRipImage(*image_, source, remap_, composer::ImageTempFolder(), &unreadableRow);
  if (!ripped) {
    LogPrintf("Pre-rip of %s: %s\r\n", fileName.c_str(), ripped.error().c_str());
    if (unreadableRow >= 0) return Error{DamagedRow(unreadableRow)};
    // Too many colours is the image's own limit, told without the count, which the status
    // text has no room for; any other reason is the scratch file's.
    const std::string_view reason =
        ripped.error().starts_with(composer::kTooManyColours) ? composer::kTooManyColours : ripped.error();
    return Error{FillQueueText(composer::kPreRipRefusedText, {fileName, reason})};
  }
  const std::size_t entries = ripped->count;
  const auto inkBytes = static_cast<std::size_t>(bytesPerPixel_);
  PxfImageInfo description = composer::PreRippedDescription(info, *ripped, source);
  cmsHTRANSFORM transform = transform_ ? transform_->RgbTransform() : nullptr;
  std::optional<std::vector<std::uint8_t>> table =
      calibration_->CreateImageColormap(description, colourway_, tone_, 0, colourFlags_, transform);
  if (!table || table->size() < entries * inkBytes) {
    if (channels) {
      LogPrintf("Image %s: no colour table: %s\r\n", fileName.c_str(), calibration_->LastColourMapError().c_str());
      return Error{FillQueueText(composer::kTooManyLayersText, {fileName})};
    }
    // A calibration without image colour maps still converts colours one by one: each
    // distinct colour as the direct path would convert its pixels.
    LogPrintf("Image %s: colours of the pre-rip converted one by one\r\n", fileName.c_str());
    std::vector<int> columns(entries);
    std::iota(columns.begin(), columns.end(), 0);
    table.emplace(entries * inkBytes);
    AllocateRuns();
    ConvertRgb(ripped->colours.data(), static_cast<std::size_t>(ripped->colourBytes), columns.data(),
               static_cast<int>(entries), table->data());
  }
  colourTable_ = std::move(*table);
  tableEntries_ = entries;
  if (source == PreRipSource::kRgba) {
    entryAlpha_.resize(entries);
    for (std::size_t e = 0; e < entries; ++e) entryAlpha_[e] = ripped->colours[e * 4 + 3];
  }
  rowsFile_ = std::move(ripped->file);
  mode_ = ReadMode::kIndex;
  sourceBytes_ = 4;
  return {};
}

Status D_LayoutObj_IMAGE::Rotate(const std::string& fileName, int angle) {
  // A clip mask turns with the picture it lies on, in the same pass: each turned pixel
  // holds the picture's bytes, then the mask's alpha.
  const bool clipped = clipImage_ != nullptr;
  const auto width = static_cast<std::size_t>(imageWidth_);
  const auto pictureBytes = static_cast<std::size_t>(sourceBytes_);
  const std::size_t storedBytes = pictureBytes + (clipped ? 1 : 0);
  composer::RotationRequest request;
  request.width = imageWidth_;
  request.height = imageHeight_;
  request.pixelBytes = static_cast<int>(storedBytes);
  request.angle = angle;
  request.fileName = fileName;
  // Rows come in the read mode's layout; indices the image layer reads are stored as the
  // scratch file keeps them, little-endian.
  const bool encodeIndices = mode_ == ReadMode::kIndex && !rowsFile_;
  std::vector<std::uint32_t> indices(mode_ == ReadMode::kIndex ? width : 0);
  std::vector<std::uint8_t> picture(clipped ? width * pictureBytes : 0);
  std::vector<std::uint8_t> alpha(clipped ? width : 0);
  // A row of the picture itself that cannot be read is named to the operator; one of a
  // scratch copy is the copy's fault.
  int unreadableRow = -1;
  const composer::ImageRowReader read = [&](int row, std::span<std::uint8_t> bytes) -> Status {
    const std::span<std::uint8_t> pictureRow = clipped ? std::span<std::uint8_t>(picture) : bytes;
    if (Status status = ReadImageRow(row, pictureRow, indices, {}); !status) {
      if (!rowsFile_) unreadableRow = row;
      return status;
    }
    if (encodeIndices) {
      for (std::size_t i = 0; i < indices.size(); ++i) platform::storeLE<std::uint32_t>(pictureRow, i * 4, indices[i]);
    }
    if (!clipped) return {};
    if (Status status = ReadClipAlpha(row, alpha); !status) return status;
    for (std::size_t column = 0; column < width; ++column) {
      std::uint8_t* stored = bytes.data() + column * storedBytes;
      std::memcpy(stored, picture.data() + column * pictureBytes, pictureBytes);
      stored[pictureBytes] = alpha[column];
    }
    return {};
  };
  const composer::RotationReport report = [this](const std::string& text) {
    if (progress_) progress_(text, 0);
  };
  platform::Result<std::unique_ptr<composer::ImageTempFile>> turned =
      composer::RotateImage(read, request, composer::ImageTempFolder(), report);
  if (!turned) {
    LogPrintf("Image %s: %s\r\n", fileName.c_str(), turned.error().c_str());
    if (unreadableRow >= 0) return Error{DamagedRow(unreadableRow)};
    return Error{FillQueueText(composer::kRotationFailedText, {fileName, turned.error()})};
  }
  rowsFile_ = std::move(*turned);
  if (angle == 90 || angle == 270) std::swap(imageWidth_, imageHeight_);
  if (clipped) {
    clipInRows_ = true;
    clipRow_.assign(static_cast<std::size_t>(imageWidth_) * storedBytes, 0);
  }
  return {};
}

Status D_LayoutObj_IMAGE::ClipMask(const ImageRequest& request, const std::string& fileName) {
  // The erosion keeps a white underlay from showing; without one it is not wanted.
  const int erosion = calibration_->WhiteManagement() != 0 ? request.erosion : 0;
  int unreadableRow = -1;
  platform::Result<std::unique_ptr<composer::ImageTempFile>> masked = composer::WriteClipMaskedCopy(
      *image_, request.clipMode, erosion, composer::ImageTempFolder(), &unreadableRow);
  if (!masked) {
    LogPrintf("Clip mask of %s: %s\r\n", request.path.c_str(), masked.error().c_str());
    if (unreadableRow >= 0) return Error{DamagedRow(unreadableRow)};
    return Error{FillQueueText(composer::kClipMaskFailedText, {fileName, masked.error()})};
  }
  maskedCopy_ = std::move(*masked);
  image_.reset();
  // The picture prints from its own file, as it would unmasked: the copy holds only what
  // the picture shows, and whatever a calibration prints from instead of that (a design's
  // channels, a palette's colour table) must not change under a mask that cuts nothing.
  if (Status opened = OpenSource(maskedCopy_->path(), request, fileName, true); !opened) return opened;
  clipImage_ = std::move(image_);
  clipRow_.assign(static_cast<std::size_t>(clipImage_->info().width) * 4, 0);
  return OpenSource(request.path, request, fileName, true);
}

Status D_LayoutObj_IMAGE::ReadClipAlpha(int row, std::span<std::uint8_t> alpha) {
  std::string whyNot;
  if (clipImage_->ReadRow(composer::SharedImage::RowForm::kRgba, row, clipRow_, {}, whyNot) != 0) {
    return Error{whyNot};
  }
  for (std::size_t column = 0; column < alpha.size(); ++column) alpha[column] = clipRow_[column * 4 + 3];
  return {};
}
