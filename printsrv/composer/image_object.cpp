#include "printsrv/composer/image_object.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/inks/ink_table.h"
#include "foundation/log/debug_log.h"
#include "platform/paths.h"
#include "platform/pxf/colourway_file.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_clip_mask.h"
#include "printsrv/composer/image_source_rename.h"

namespace {

using platform::Error;
using platform::Status;

// Conversion mode of the colour flags (bits 4 to 7).
constexpr int kConversionIcc = 2;
int conversionMode(int colourFlags) { return (colourFlags >> 4) & 0x0F; }

// Calibration modes that print an image's design channels with their own inks.
constexpr int kModeSpotColours = 255;
constexpr int kModeChannels = 6;

// Rows read at once: a half-drop repeat shows up to this many image rows on one line;
// with more, rows are read again.
constexpr std::size_t kHalfDropRows = 4;

// The most design channels a layer colour table mixes (2^23 rows).
constexpr std::size_t kMaxLayerChannels = 24;

// Job types of the layout.
constexpr int kJobWhite = 1;
constexpr int kJobGlossy = 2;

// Only a file that is not there is "not found"; one that exists but cannot be opened (no
// permission, a folder) is a file that cannot be read.
bool isMissing(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

std::int64_t floorMod(std::int64_t value, std::int64_t modulus) { return ((value % modulus) + modulus) % modulus; }

}  // namespace

D_LayoutObj_IMAGE::D_LayoutObj_IMAGE(const ObjectContext& context, int left, int top, int width, int height)
    : D_LayoutObj(left, top, width, height),
      calibration_(context.calibration),
      bytesPerPixel_(context.bytesPerPixel),
      preview_(context.preview),
      progress_(context.progress) {}

D_LayoutObj_IMAGE::~D_LayoutObj_IMAGE() {
  // The file is renamed once this object no longer reads it.
  image_.reset();
  if (renameSource_) composer::RenameSourceImage(path_);
}

std::size_t D_LayoutObj_IMAGE::keptBytes() const {
  std::size_t bytes = line_.size() + mask_.size() + colourTable_.size() + entryAlpha_.size() +
                      columns_.size() * sizeof(int) + runRgb_.size() + runInks_.size() +
                      runLengths_.size() * sizeof(int);
  for (const SourceRow& row : rows_) {
    bytes += row.bytes.size() + row.indices.size() * sizeof(std::uint32_t) + row.converted.size() +
             row.clipAlpha.size();
  }
  bytes += clipRow_.size();
  if (pattern_) bytes += sizeof(composer::ImagePattern) + pattern_->record().pixels.size();
  return bytes;
}

Status D_LayoutObj_IMAGE::Load(const ImageRequest& request, const ImagePageSettings& page) {
  const std::string fileName(platform::fileNameOf(request.path));
  path_ = request.path;
  colourFlags_ = request.colourFlags;
  tone_ = composer::ImageToneTable(request.gamma, request.contrast, request.brightness);
  const bool clipMasked = request.clipMode == composer::kClipKeepAlpha || request.clipMode == composer::kClipCreateMask;
  if (clipMasked && progress_) progress_(FillQueueText(composer::kComputeClipMaskText, {request.path}), 0);
  // A clip mask is made of the whole picture; its copy is cropped instead.
  if (Status opened = OpenSource(request.path, request, fileName, !clipMasked); !opened) return opened;
  // A colourway the design's colourway file no longer holds must not print as the design's
  // own colours.
  const std::vector<PxfColorway>& colourways = image_->info().colorways;
  if (!platform::pxf::hasColourway(request.colourway, colourways.size())) {
    const std::string missing = FillQueueText(
        composer::kColourwayMissingText, {std::to_string(request.colourway),
                                          platform::fileNameOf(platform::pxf::colourwayFilePath(request.path)),
                                          std::to_string(colourways.size())});
    LogPrintf("Image %s: %s\r\n", request.path.c_str(), missing.c_str());
    return Error{missing};
  }
  std::string loading = FillQueueText(composer::kLoadingText, {fileName});
  const bool inColourway = request.colourway >= 0 && static_cast<std::size_t>(request.colourway) < colourways.size();
  if (inColourway) {
    loading = FillQueueText(composer::kLoadingColourwayText,
                            {fileName, colourways[static_cast<std::size_t>(request.colourway)].name});
    colourway_ = request.colourway;
  }
  if (clipMasked) {
    if (Status masked = ClipMask(request, fileName); !masked) return masked;
  }
  const PxfImageInfo& info = image_->info();
  selectedLayer_ = request.selectedLayer;
  if (progress_) progress_(loading, 0);

  // A grey or RGB picture with spot channels prints as the picture it shows; only a design
  // of inks prints channel by channel.
  const bool inkDesign =
      (info.imageType == kPxfTypeInks || info.imageType == kPxfTypeMultiChannel) && !info.channels.empty();
  if (inkDesign) {
    // Only a job that separates inks itself prints through the pattern (see
    // ChooseReadMode): a preview shows the image's colours, white management its RGB.
    if (!request.patternPath.empty() && !preview_ && calibration_->WhiteManagement() <= 0) {
      platform::Result<std::unique_ptr<composer::ImagePattern>> pattern =
          composer::ImagePattern::Load(request.patternPath, page.xResolution, page.yResolution);
      if (!pattern) return Error{pattern.error()};
      pattern_ = std::move(pattern).value();
    }
    if (!request.remapPath.empty()) {
      platform::Result<composer::LevelRemap> remap = composer::ReadLevelRemap(request.remapPath);
      if (!remap) return Error{remap.error()};
      remap_ = std::move(remap).value();
    }
  } else if (!request.patternPath.empty()) {
    LogPrintf("Image %s: only designs of ink channels print through a pattern; %s is not used\r\n", fileName.c_str(),
              request.patternPath.c_str());
  }
  if (!preview_) {
    const std::span<const std::uint8_t> embedded =
        request.useEmbeddedProfile ? std::span<const std::uint8_t>(info.iccProfile) : std::span<const std::uint8_t>();
    transform_ = std::make_unique<composer::ImageColourTransform>(calibration_->ImageProfiles(), page.proofing,
                                                                  embedded);
  }
  // An image read from the top only would be decoded again for every row above the last.
  if (info.cannotSeek) LogPrintf("--- 'cant_seek' image type: prerip enable\r\n");
  if (Status chosen = ChooseReadMode(fileName, info, page.jobType, request.preRip || info.cannotSeek); !chosen) {
    return chosen;
  }

  imageWidth_ = info.width;
  imageHeight_ = info.height;
  if (mode_ == ReadMode::kRgba || !entryAlpha_.empty() || clipImage_) mask_.assign(static_cast<std::size_t>(w), 255);
  // Direct ICC conversion: whole rows through the transform, then sampled.
  const bool direct = mode_ == ReadMode::kRgb || mode_ == ReadMode::kRgba;
  if (!preview_ && direct && conversionMode(colourFlags_) == kConversionIcc && transform_->Active()) {
    directIcc_ = transform_->PrepareRows(mode_ == ReadMode::kRgba);
    if (!directIcc_) LogPrintf("Image %s: no row transform; converted without ICC\r\n", fileName.c_str());
  }
  if (Status separable = CheckColourCalibration(fileName); !separable) return separable;
  return FinishLoad(fileName, request.rotation);
}

Status D_LayoutObj_IMAGE::CheckColourCalibration(const std::string& fileName) const {
  if (preview_ || calibration_->ColourCalibrationFinished()) return {};
  // Design channels taken as inks, and device channels straight from the ICC transform,
  // need no separation; every other picture would print as no ink at all.
  if (channelMode_ || (directIcc_ && transform_->ToDevice())) return {};
  const std::string name = calibration_->Name();
  LogPrintf("Image %s: calibration %s has no colour separation yet\r\n", fileName.c_str(), name.c_str());
  return Error{FillQueueText(composer::kColourCalibrationUnfinishedText, {name})};
}

Status D_LayoutObj_IMAGE::OpenSource(const std::string& openPath, const ImageRequest& request,
                                     const std::string& fileName, bool cropped) {
  std::string whyNot;
  image_ = cropped ? composer::OpenSharedImage(openPath, request.colourway, request.cropX, request.cropY,
                                               request.cropWidth, request.cropHeight, &whyNot)
                   : composer::OpenSharedImage(openPath, request.colourway, 0, 0, 0, 0, &whyNot);
  if (image_) return {};
  LogPrintf("Image %s: %s\r\n", request.path.c_str(), whyNot.c_str());
  if (whyNot == composer::kTableFullReason) {
    return Error{FillQueueText(composer::kTooManyPicturesText, {fileName, std::to_string(composer::kMaxOpenImages)})};
  }
  if (whyNot.empty() || isMissing(request.path)) return Error{FillQueueText(composer::kImageNotFoundText, {fileName})};
  return Error{FillQueueText(composer::kImageUnreadableText,
                             {fileName, platform::pxf::reasonWithoutPath(whyNot, request.path)})};
}

Status D_LayoutObj_IMAGE::FinishLoad(const std::string& fileName, int rotation) {
  if (rotation != 0) {
    if (Status turned = Rotate(fileName, rotation); !turned) return turned;
  }
  line_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel_), 0);
  columns_.assign(static_cast<std::size_t>(w), 0);
  // A patterned design reads its layer table at the columns every other picture steps
  // through; any other colour table is stepped through in fixed point.
  fixedPointColumns_ = !colourTable_.empty() && !pattern_;
  if (!preview_ && (mode_ == ReadMode::kRgb || mode_ == ReadMode::kRgba)) AllocateRuns();
  SetRepeat(w, h, 0, 0);
  return {};
}

Status D_LayoutObj_IMAGE::ChooseReadMode(const std::string& fileName, const PxfImageInfo& info, int jobType,
                                         bool preRip) {
  const bool rgba = info.imageType == kPxfTypeRgba;
  sourceBytes_ = 3;
  if (preview_) {
    mode_ = ReadMode::kRgb;
    return {};
  }
  if (calibration_->WhiteManagement() > 0) {
    mode_ = rgba ? ReadMode::kRgba : ReadMode::kRgb;
    sourceBytes_ = rgba ? 4 : 3;
    return {};
  }
  if (pattern_) {
    if (Status made = MakeLayerTable(fileName, info); !made) return made;
    mode_ = ReadMode::kChannels;
    imageChannels_ = static_cast<int>(info.channels.size());
    sourceBytes_ = imageChannels_ + 1;  // a leading alpha byte, then the channels
    return {};
  }
  if (info.imageType == kPxfTypeIndexed && info.entryCount > 0) {
    if (Status made = MakeColourTable(fileName, info, jobType); !made) return made;
    mode_ = ReadMode::kIndex;
    sourceBytes_ = 4;
    return {};
  }
  if (info.imageType == kPxfTypePackedLab && !calibration_->LabLookupTable().empty()) {
    mode_ = ReadMode::kIndex;
    sourceBytes_ = 4;
    labTable_ = true;
    return {};
  }
  if (rgba) {
    if (preRip) {
      LogPrintf("Pre ripping (%s RGBA)\r\n", fileName.c_str());
      return PreRip(fileName, info, false);
    }
    mode_ = ReadMode::kRgba;
    sourceBytes_ = 4;
    return {};
  }
  const int calibrationMode = calibration_->CalibrationModeByte();
  if ((info.imageType == kPxfTypeInks || info.imageType == kPxfTypeMultiChannel) && !info.channels.empty() &&
      (calibrationMode == kModeSpotColours || calibrationMode == kModeChannels)) {
    mode_ = ReadMode::kChannels;
    imageChannels_ = static_cast<int>(info.channels.size());
    sourceBytes_ = imageChannels_ + 1;  // a leading alpha byte, then the channels
    channelMode_ = true;
    return {};
  }
  if (info.imageType == kPxfTypeMultiChannel && !info.channels.empty()) {
    // The calibration mixes the design channels into inks through a colour table of the
    // level combinations the image uses.
    LogPrintf("Pre ripping (%s channels)\r\n", fileName.c_str());
    return PreRip(fileName, info, true);
  }
  if (preRip) {
    LogPrintf("Pre ripping (%s RGB)\r\n", fileName.c_str());
    return PreRip(fileName, info, false);
  }
  mode_ = ReadMode::kRgb;
  return {};
}

Status D_LayoutObj_IMAGE::MakeColourTable(const std::string& fileName, const PxfImageInfo& info, int jobType) {
  // The calibration's builders rewrite the description; the shared image keeps its own.
  PxfImageInfo description = info;
  if (remap_.read) {
    for (PxfChannel& channel : description.channels) {
      const int top = std::max(1, static_cast<int>(channel.levelCount)) - 1;
      for (std::uint8_t& level : channel.entryLevels) level = static_cast<std::uint8_t>(std::min<int>(remap_.table[level], top));
    }
  }
  const int layer = selectedLayer_;
  const int colourway = colourway_;
  cmsHTRANSFORM transform = transform_ ? transform_->RgbTransform() : nullptr;
  std::optional<std::vector<std::uint8_t>> table;
  if (jobType == kJobWhite) {
    LogPrintf("**JOBTYPE_WHITE sel_layer=%d\r\n", layer);
    table = calibration_->ExtractChannel(description, static_cast<int>(InkKind::White), layer);
  } else if (jobType == kJobGlossy) {
    LogPrintf("**JOBTYPE_GLOSSY sel_layer=%d\r\n", layer);
    table = calibration_->ExtractChannel(description, static_cast<int>(InkKind::Glossy), layer);
  } else {
    if (jobType >= 3) {
      // Layer jobs print the special layers ("@white", "@glossy") only where asked below.
      for (PxfChannel& channel : description.channels) {
        if (channel.isSpecialLayer()) std::fill(channel.entryLevels.begin(), channel.entryLevels.end(), 0);
      }
    }
    table = calibration_->CreateImageColormap(description, colourway, tone_, 0, colourFlags_, transform);
    if (table && (jobType == 4 || jobType == 5)) {
      const std::optional<std::vector<std::uint8_t>> white =
          calibration_->ExtractChannel(description, static_cast<int>(InkKind::White), layer);
      if (white && white->size() == table->size()) {
        for (std::size_t i = 0; i < table->size(); ++i)
          if ((*white)[i] != 0) (*table)[i] = (*white)[i];
      }
    }
  }
  const auto entries = static_cast<std::size_t>(info.entryCount);
  if (!table || table->size() < entries * static_cast<std::size_t>(bytesPerPixel_)) {
    LogPrintf("Image %s: no colour table: %s\r\n", fileName.c_str(), calibration_->LastColourMapError().c_str());
    return Error{FillQueueText(composer::kTooManyLayersText, {fileName})};
  }
  colourTable_ = std::move(*table);
  tableEntries_ = entries;
  return {};
}

Status D_LayoutObj_IMAGE::MakeLayerTable(const std::string& fileName, const PxfImageInfo& info) {
  if (info.channels.size() > kMaxLayerChannels) {
    LogPrintf("Image %s: %zu channels are more than a layer colour table mixes\r\n", fileName.c_str(),
              info.channels.size());
    return Error{FillQueueText(composer::kTooManyLayersText, {fileName})};
  }
  PxfImageInfo description = info;
  cmsHTRANSFORM transform = transform_ ? transform_->RgbTransform() : nullptr;
  std::optional<std::vector<std::uint8_t>> table =
      calibration_->CreateImageColormap(description, colourway_, tone_, 1, colourFlags_, transform);
  // One row for every set of the channels after the first.
  const std::size_t entries = std::size_t{1} << (info.channels.size() - 1);
  if (!table || table->size() < entries * static_cast<std::size_t>(bytesPerPixel_)) {
    LogPrintf("Image %s: no layer colour table: %s\r\n", fileName.c_str(),
              calibration_->LastColourMapError().c_str());
    return Error{FillQueueText(composer::kTooManyLayersText, {fileName})};
  }
  colourTable_ = std::move(*table);
  tableEntries_ = entries;
  return {};
}

void D_LayoutObj_IMAGE::SetRepeat(int tileWidth, int tileHeight, int shiftX, int shiftY) {
  tileWidth_ = std::max(tileWidth, 1);
  tileHeight_ = std::max(tileHeight, 1);
  // A shift of a whole repeat or more is taken within one repeat.
  const int sx = static_cast<int>(floorMod(shiftX, tileWidth_));
  const int sy = static_cast<int>(floorMod(shiftY, tileHeight_));
  dropX_ = sx != 0 ? tileWidth_ - sx : 0;
  dropY_ = sy != 0 ? tileHeight_ - sy : 0;
  xScale_ = static_cast<double>(imageWidth_) / tileWidth_;
  yScale_ = static_cast<double>(imageHeight_) / tileHeight_;
  lineKey_ = {};
  AllocateRows();
}

void D_LayoutObj_IMAGE::SetRepeatOffset(int vertical, int horizontal) {
  offsetY_ = std::max(vertical, 0);
  offsetX_ = std::max(horizontal, 0);
  lineKey_ = {};
}

void D_LayoutObj_IMAGE::AllocateRuns() {
  runRgb_.assign(kRunsPerCall * 3, 0);
  runInks_.assign(kRunsPerCall * static_cast<std::size_t>(bytesPerPixel_), 0);
  runLengths_.assign(kRunsPerCall, 0);
}

void D_LayoutObj_IMAGE::AllocateRows() {
  if (!image_) return;
  const std::size_t count = dropY_ != 0 ? kHalfDropRows : 1;
  if (rows_.size() == count) return;
  const auto width = static_cast<std::size_t>(imageWidth_);
  rows_.assign(count, SourceRow{});
  for (SourceRow& row : rows_) {
    if (mode_ == ReadMode::kIndex) {
      row.indices.assign(width, 0);
      // Indices read from a scratch file arrive as bytes first.
      if (rowsFile_) row.bytes.assign(width * 4, 0);
    } else {
      row.bytes.assign(width * static_cast<std::size_t>(sourceBytes_), 0);
    }
    if (directIcc_) row.converted.assign(width * static_cast<std::size_t>(transform_->OutputBytes()), 0);
    if (clipImage_) row.clipAlpha.assign(width, 0);
  }
}

const std::uint8_t* D_LayoutObj_IMAGE::GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t>) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  std::uint8_t* const first = line_.data() + static_cast<std::size_t>(firstColumn) * pixelBytes;
  lineFirst_ = firstColumn;

  // The repeat row and column this object row and first column show.
  const std::int64_t r = static_cast<std::int64_t>(row) + offsetY_;
  const std::int64_t tileRowIndex = r / tileHeight_;
  const std::int64_t u = tileRowIndex * dropX_ + firstColumn + offsetX_;
  const std::int64_t tileColumnIndex = u / tileWidth_;
  int column = static_cast<int>(u % tileWidth_);
  std::int64_t tileRow = dropY_ * tileColumnIndex + r;

  // Rows that read the same image rows give the same line: without a half drop one image
  // row (and, with a brick shift, one row of repeats) makes the whole line; with one,
  // each repeat column reads its own row, and only the same object row is known to match.
  // A patterned line differs from row to row wherever the image rows are the same.
  LineKey key{r, 0, firstColumn, lastColumn};
  if (dropY_ == 0) {
    key.row = std::min<std::int64_t>(imageHeight_ - 1, static_cast<std::int64_t>((r % tileHeight_) * yScale_));
    key.band = dropX_ != 0 ? tileRowIndex : 0;
  }
  if (!pattern_ && key == lineKey_) return first;

  lineFailure_.clear();
  std::uint8_t* output = first;
  std::uint8_t* mask = mask_.empty() ? nullptr : mask_.data() + firstColumn;
  int remaining = lastColumn - firstColumn + 1;
  while (remaining > 0) {
    const int count = std::min(remaining, tileWidth_ - column);
    ReadSegment(static_cast<int>(tileRow % tileHeight_), column, count, output, mask);
    output += static_cast<std::size_t>(count) * pixelBytes;
    if (mask) mask += count;
    remaining -= count;
    tileRow += dropY_;
    column = 0;
  }
  lineKey_ = lineFailure_.empty() ? key : LineKey{};
  return first;
}

const std::uint8_t* D_LayoutObj_IMAGE::GetMask() { return mask_.empty() ? nullptr : mask_.data() + lineFirst_; }
