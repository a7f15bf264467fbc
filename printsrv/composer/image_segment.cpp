// Reading image rows and converting the pixels of one repeat segment of an object line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_object.h"

namespace {

// Packed Lab values index a table of 2^24 entries.
constexpr std::uint32_t kLabIndexMask = 0x00FF'FFFF;
// Column steps of colour-table images are 18.14 fixed point.
constexpr int kFixedShift = 14;
// No packed RGB colour: the first pixel of a segment always starts a run.
constexpr std::uint32_t kNoColour = 0xFFFF'FFFF;

composer::SharedImage::RowForm rowForm(D_LayoutObj_IMAGE::ReadMode mode) {
  using Form = composer::SharedImage::RowForm;
  switch (mode) {
    case D_LayoutObj_IMAGE::ReadMode::kRgba:
      return Form::kRgba;
    case D_LayoutObj_IMAGE::ReadMode::kIndex:
      return Form::kIndex;
    case D_LayoutObj_IMAGE::ReadMode::kChannels:
      return Form::kChannels;
    case D_LayoutObj_IMAGE::ReadMode::kRgb:
      break;
  }
  return Form::kRgb;
}

// A pixel of kBytes bytes copied `count` times, each copy a fixed-size move.
template <std::size_t kBytes>
void repeatPixel(std::uint8_t* output, std::size_t count, const std::uint8_t* pixel) {
  std::array<std::uint8_t, kBytes> value;
  std::memcpy(value.data(), pixel, kBytes);
  for (std::size_t i = 0; i < count; ++i, output += kBytes) std::memcpy(output, value.data(), kBytes);
}

using PixelRepeat = void (*)(std::uint8_t*, std::size_t, const std::uint8_t*);
template <std::size_t... kSizes>
constexpr std::array<PixelRepeat, sizeof...(kSizes)> pixelRepeats(std::index_sequence<kSizes...>) {
  return {&repeatPixel<kSizes + 1>...};
}
// By pixel size, 1 to 16 bytes.
constexpr auto kPixelRepeats = pixelRepeats(std::make_index_sequence<16>{});

// Fills `count` pixels at `output` with the `pixelBytes` bytes at `pixel`. A short run (an
// enlarged photograph's pixel makes a few) goes pixel by pixel in fixed-size moves, where
// each library copy would cost more than the pixels; a long one doubles the part filled
// at each step, a few copies instead of one a pixel.
void fillRepeated(std::uint8_t* output, std::size_t count, const std::uint8_t* pixel, std::size_t pixelBytes) {
  constexpr std::size_t kShortRun = 64;
  if (count <= kShortRun && pixelBytes >= 1 && pixelBytes <= kPixelRepeats.size()) {
    kPixelRepeats[pixelBytes - 1](output, count, pixel);
    return;
  }
  const std::size_t bytes = count * pixelBytes;
  std::size_t filled = std::min(bytes, pixelBytes);
  std::memcpy(output, pixel, filled);
  while (filled < bytes) {
    const std::size_t part = std::min(filled, bytes - filled);
    std::memcpy(output + filled, output, part);
    filled += part;
  }
}

}  // namespace

platform::Status D_LayoutObj_IMAGE::ReadImageRow(int row, std::span<std::uint8_t> bytes,
                                                std::span<std::uint32_t> indices, std::span<std::uint8_t> clipAlpha) {
  if (rowsFile_) {
    if (clipInRows_) {
      // Each stored pixel is the picture's bytes, then the clip mask's alpha.
      const auto pictureBytes = static_cast<std::size_t>(sourceBytes_);
      const std::size_t storedBytes = pictureBytes + 1;
      if (platform::Status read = rowsFile_->ReadAt(static_cast<std::uint64_t>(row) * clipRow_.size(), clipRow_);
          !read) {
        return read;
      }
      for (std::size_t column = 0; column < static_cast<std::size_t>(imageWidth_); ++column) {
        const std::uint8_t* stored = clipRow_.data() + column * storedBytes;
        std::memcpy(bytes.data() + column * pictureBytes, stored, pictureBytes);
        if (!clipAlpha.empty()) clipAlpha[column] = stored[pictureBytes];
      }
    } else {
      const std::uint64_t rowBytes =
          static_cast<std::uint64_t>(imageWidth_) * static_cast<std::uint64_t>(sourceBytes_);
      if (platform::Status read = rowsFile_->ReadAt(static_cast<std::uint64_t>(row) * rowBytes, bytes); !read) {
        return read;
      }
    }
    // Indices are stored little-endian.
    if (mode_ == ReadMode::kIndex) {
      for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = platform::loadLE<std::uint32_t>(bytes, i * 4);
    }
  } else {
    std::string whyNot;
    if (image_->ReadRow(rowForm(mode_), row, bytes, indices, whyNot) != 0) return platform::Error{whyNot};
  }
  if (!clipInRows_ && !clipAlpha.empty()) return ReadClipAlpha(row, clipAlpha);
  return {};
}

std::string D_LayoutObj_IMAGE::DamagedRow(int imageRow) const {
  return FillQueueText(composer::kDamagedRowText, {platform::fileNameOf(path_), std::to_string(imageRow)});
}

const D_LayoutObj_IMAGE::SourceRow* D_LayoutObj_IMAGE::FetchRow(int imageRow) {
  // The row held already, else the one used longest ago makes room.
  SourceRow* slot = &rows_.front();
  for (SourceRow& row : rows_) {
    if (row.row == imageRow) {
      row.lastUse = ++useCounter_;
      return &row;
    }
    if (row.lastUse < slot->lastUse) slot = &row;
  }
  const platform::Status read = ReadImageRow(imageRow, slot->bytes, slot->indices, slot->clipAlpha);
  if (!read) {
    // A damaged row fails the line, naming the file; the log says why once per image.
    if (!reportedReadFailure_) LogPrintf("Image %s row %d: %s\r\n", path_.c_str(), imageRow, read.error().c_str());
    reportedReadFailure_ = true;
    if (lineFailure_.empty()) lineFailure_ = DamagedRow(imageRow);
    slot->row = -1;
    slot->lastUse = 0;
    return nullptr;
  }
  if (directIcc_) transform_->ConvertRow(slot->bytes.data(), slot->converted.data(), imageWidth_);
  slot->row = imageRow;
  slot->lastUse = ++useCounter_;
  return slot;
}

void D_LayoutObj_IMAGE::ReadSegment(int tileRow, int tileColumn, int count, std::uint8_t* output,
                                    std::uint8_t* maskOutput) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  const auto segmentBytes = static_cast<std::size_t>(count) * pixelBytes;
  const int imageRow = std::min(imageHeight_ - 1, static_cast<int>(tileRow * yScale_));
  const SourceRow* row = FetchRow(imageRow);
  if (!row) {
    std::memset(output, preview_ ? 255 : 0, segmentBytes);
    if (maskOutput) std::memset(maskOutput, 0, static_cast<std::size_t>(count));
    return;
  }

  // The image columns the segment shows: a colour table's in fixed-point steps, as the
  // tables were built for. A mask is taken at the very columns of the colours it masks.
  int* columns = columns_.data();
  if (fixedPointColumns_) {
    const auto step = static_cast<std::int64_t>(xScale_ * (1 << kFixedShift));
    std::int64_t fixed = static_cast<std::int64_t>(tileColumn) * step;
    const auto lastColumn = static_cast<std::int64_t>(imageWidth_) - 1;
    for (int k = 0; k < count; ++k, fixed += step) {
      columns[k] = static_cast<int>(std::min(fixed >> kFixedShift, lastColumn));
    }
  } else {
    double position = tileColumn * xScale_;
    for (int k = 0; k < count; ++k, position += xScale_) {
      columns[k] = std::min(imageWidth_ - 1, static_cast<int>(position));
    }
  }
  const bool clipped = !row->clipAlpha.empty();
  if (maskOutput && clipped) {
    for (int k = 0; k < count; ++k) maskOutput[k] = row->clipAlpha[static_cast<std::size_t>(columns[k])];
  }
  if (separation_) {
    Separate(*row, tileRow, count, output);
    return;
  }
  if (pattern_) {
    ConvertLayers(*row, tileRow, count, output);
    return;
  }
  if (maskOutput && entryAlpha_.empty() && !clipped) {
    for (int k = 0; k < count; ++k) maskOutput[k] = row->bytes[static_cast<std::size_t>(columns[k]) * 4 + 3];
  }

  if (directIcc_ && transform_->ToDevice()) {
    // The transform wrote the device channels; channels the calibration has beyond them
    // stay empty.
    const auto deviceBytes = static_cast<std::size_t>(transform_->OutputBytes());
    const std::size_t copied = std::min(deviceBytes, pixelBytes);
    std::memset(output, 0, segmentBytes);
    for (int k = 0; k < count; ++k) {
      std::memcpy(output + static_cast<std::size_t>(k) * pixelBytes,
                  row->converted.data() + static_cast<std::size_t>(columns[k]) * deviceBytes, copied);
    }
    return;
  }
  if (preview_) {
    for (int k = 0; k < count; ++k) {
      std::memcpy(output + static_cast<std::size_t>(k) * 3,
                  row->bytes.data() + static_cast<std::size_t>(columns[k]) * static_cast<std::size_t>(sourceBytes_), 3);
    }
    return;
  }
  if (channelMode_) {
    // Design channel c + 1 prints with ink c: the ground (channel 0, after the pixel's
    // leading byte) is no ink.
    const std::size_t copied = std::min(static_cast<std::size_t>(imageChannels_ - 1), pixelBytes);
    std::memset(output, 0, segmentBytes);
    for (int k = 0; k < count; ++k) {
      std::memcpy(output + static_cast<std::size_t>(k) * pixelBytes,
                  row->bytes.data() + static_cast<std::size_t>(columns[k]) * static_cast<std::size_t>(sourceBytes_) + 2,
                  copied);
    }
    return;
  }
  if (labTable_) {
    const std::span<std::uint8_t> table = calibration_->LabLookupTable();
    const std::size_t entryBytes = 1 + pixelBytes;
    for (int k = 0; k < count; ++k) {
      const std::uint32_t value = row->indices[static_cast<std::size_t>(columns[k])] & kLabIndexMask;
      const std::size_t at = static_cast<std::size_t>(value) * entryBytes;
      std::uint8_t* target = output + static_cast<std::size_t>(k) * pixelBytes;
      if (at + entryBytes > table.size()) {
        std::memset(target, 0, pixelBytes);
        continue;
      }
      std::uint8_t* entry = table.data() + at;
      if (entry[0] == 0) {
        const float L = static_cast<float>(((value >> 16) & 0xFF) * 100.0 / 255);
        const auto a = static_cast<float>(static_cast<std::int8_t>((value >> 8) & 0xFF));
        const auto b = static_cast<float>(static_cast<std::int8_t>(value & 0xFF));
        calibration_->LabToInks(L, a, b, std::span<std::uint8_t>(entry + 1, pixelBytes));
        entry[0] = 1;
      }
      std::memcpy(target, entry + 1, pixelBytes);
    }
    return;
  }
  if (!colourTable_.empty()) {
    for (int k = 0; k < count; ++k) {
      const std::size_t entry =
          std::min<std::size_t>(row->indices[static_cast<std::size_t>(columns[k])], tableEntries_ - 1);
      std::memcpy(output + static_cast<std::size_t>(k) * pixelBytes, colourTable_.data() + entry * pixelBytes,
                  pixelBytes);
      // A pre-ripped RGBA image keeps its alpha with its colours, unless a clip mask's
      // copy gives the alpha.
      if (maskOutput && !entryAlpha_.empty() && !clipped) maskOutput[k] = entryAlpha_[entry];
    }
    return;
  }
  if (directIcc_) {
    ConvertRgb(row->converted.data(), 3, columns, count, output);
  } else {
    ConvertRgb(row->bytes.data(), static_cast<std::size_t>(sourceBytes_), columns, count, output);
  }
}

void D_LayoutObj_IMAGE::ConvertRgb(const std::uint8_t* pixels, std::size_t pixelBytes, const int* columns, int count,
                                   std::uint8_t* output) {
  // An enlarged image shows each of its pixels many times over, and flat areas repeat a
  // colour: each run of one colour is converted once, up to kRunsPerCall runs in one call.
  const auto inkBytes = static_cast<std::size_t>(bytesPerPixel_);
  const bool secondCache = ((colourFlags_ >> 4) & 0x0F) == 1;
  std::uint8_t* const runRgb = runRgb_.data();
  int* const runLengths = runLengths_.data();
  int k = 0;
  while (k < count) {
    std::size_t runs = 0;
    std::uint32_t runColour = kNoColour;
    for (; k < count; ++k) {
      const std::uint8_t* source = pixels + static_cast<std::size_t>(columns[k]) * pixelBytes;
      const std::uint8_t red = tone_[source[0]], green = tone_[source[1]], blue = tone_[source[2]];
      const std::uint32_t colour = (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
      if (colour != runColour) {
        if (runs == kRunsPerCall) break;
        std::uint8_t* rgb = runRgb + 3 * runs;
        rgb[0] = red;
        rgb[1] = green;
        rgb[2] = blue;
        runLengths[runs++] = 0;
        runColour = colour;
      }
      ++runLengths[runs - 1];
    }

    // Ink bytes beyond the calibration's channels stay empty, as they are for every pixel.
    const std::span<std::uint8_t> inks(runInks_.data(), runs * inkBytes);
    std::memset(inks.data(), 0, inks.size());
    calibration_->RgbLineToInks(std::span<const std::uint8_t>(runRgb, 3 * runs), inks, inkBytes, secondCache);
    const std::uint8_t* from = inks.data();
    for (std::size_t run = 0; run < runs; ++run, from += inkBytes) {
      const auto runLength = static_cast<std::size_t>(runLengths[run]);
      fillRepeated(output, runLength, from, inkBytes);
      output += runLength * inkBytes;
    }
  }
}

void D_LayoutObj_IMAGE::ConvertLayers(const SourceRow& row, int tileRow, int count, std::uint8_t* output) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  const auto sourceBytes = static_cast<std::size_t>(sourceBytes_);
  for (int k = 0; k < count; ++k) {
    // The design channels follow the leading byte; the first channel is the ground.
    const auto column = static_cast<std::size_t>(columns_[static_cast<std::size_t>(k)]);
    const std::uint8_t* channel = row.bytes.data() + column * sourceBytes + 1;
    const int threshold = pattern_->Threshold(k, tileRow);
    std::size_t entry = 0;
    for (int c = 1; c < imageChannels_; ++c) entry = (entry << 1) | (remap_.table[channel[c]] > threshold ? 1 : 0);
    std::memcpy(output + static_cast<std::size_t>(k) * pixelBytes, colourTable_.data() + entry * pixelBytes,
                pixelBytes);
  }
}
