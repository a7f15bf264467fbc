/*
 * Reads and writes positioning-mask presets as fixed-size binary records, one ".msk" file per
 * preset in the preset folder. EncodeMaskSettings and DecodeMaskSettings convert between
 * MaskGridSettings and a record. Decoding refuses a record of the wrong size, a name without a
 * terminating zero, or a grid field outside its limit. Load, save, import, export and delete find
 * each file from the preset name. Every read stops once the file exceeds one record, and every
 * write replaces its target atomically.
 */
#include "layout/mask_presets.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "layout/preset_folder.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"

namespace {

using platform::Error;
using platform::Status;

// Byte 0 holds the enabled flag, bytes 4 to 35 the name, and from byte 36 ten little-endian 32-bit
// fields. Bytes 1 to 3 and any bytes from 76 on are left zero by encoding.
constexpr std::size_t kNameOffset = 4, kNameWidth = 32, kFieldsOffset = 36;

// The ten grid fields in record order.
std::array<int MaskGridSettings::*, 10> GridFields() {
  // This order is the file format, and kLimits is matched to it index by index, so reordering
  // breaks both existing files and validation.
  return {&MaskGridSettings::columns,          &MaskGridSettings::rows,
          &MaskGridSettings::left,             &MaskGridSettings::top,
          &MaskGridSettings::horizontalSpacing, &MaskGridSettings::verticalSpacing,
          &MaskGridSettings::cellWidth,        &MaskGridSettings::cellHeight,
          &MaskGridSettings::totalWidth,       &MaskGridSettings::totalHeight};
}

// Which limit each field is held to.
enum class Limit { kCount, kOffset, kLength };
// The two counts are columns and rows. The first cell's corner, left and top, may be negative.
// Spacings, cell sizes and the overlay area may not.
constexpr std::array<Limit, 10> kLimits = {Limit::kCount,  Limit::kCount,  Limit::kOffset, Limit::kOffset,
                                           Limit::kLength, Limit::kLength, Limit::kLength, Limit::kLength,
                                           Limit::kLength, Limit::kLength};

bool WithinLimit(Limit limit, std::int32_t value) {
  switch (limit) {
    case Limit::kCount: return value >= 0 && value <= kMaxMaskCount;
    case Limit::kOffset: return value >= -kMaxMaskLength && value <= kMaxMaskLength;
    case Limit::kLength: return value >= 0 && value <= kMaxMaskLength;
  }
  // This is reached only for a value outside the enum.
  return false;
}

platform::Result<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::size_t limit) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return Error{file.error()};
  std::istream& in = file->stream();
  std::vector<std::uint8_t> bytes;
  char chunk[256];
  // The last partial chunk fails the stream but still leaves gcount above zero, so its bytes are
  // kept. A file shorter than the limit is returned as is, and DecodeMaskSettings then refuses its
  // size.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    // Reading stops at the first chunk that passes the limit, so a large file is never read whole.
    if (bytes.size() > limit) return Error{path + " is not a mask preset (too long)"};
  }
  return bytes;
}

platform::Result<MaskGridSettings> ReadPresetFile(const std::string& path) {
  auto bytes = ReadWholeFile(path, kMaskRecordSize);
  if (!bytes) return Error{bytes.error()};
  auto grid = DecodeMaskSettings(*bytes);
  if (!grid) return Error{path + ": " + grid.error()};
  return grid;
}

}  // namespace

std::array<std::uint8_t, kMaskRecordSize> EncodeMaskSettings(const MaskGridSettings& settings) {
  std::array<std::uint8_t, kMaskRecordSize> record{};
  record[0] = settings.enabled ? 1 : 0;
  platform::storeFixedText(record, kNameOffset, kNameWidth, settings.name);
  std::size_t at = kFieldsOffset;
  for (auto field : GridFields()) {
    platform::storeLE<std::int32_t>(record, at, settings.*field);
    at += 4;
  }
  return record;
}

platform::Result<MaskGridSettings> DecodeMaskSettings(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMaskRecordSize) return Error{"a mask preset is 108 bytes"};
  const auto name = bytes.subspan(kNameOffset, kNameWidth);
  // A zero byte must fall inside the 32-byte field, which leaves at most 31 bytes of name text.
  if (std::find(name.begin(), name.end(), 0) == name.end()) return Error{"the preset name has no end"};
  MaskGridSettings settings;
  settings.enabled = bytes[0] != 0;
  settings.name = platform::loadFixedText(bytes, kNameOffset, kNameWidth);
  std::size_t at = kFieldsOffset;
  const auto fields = GridFields();
  for (std::size_t i = 0; i < fields.size(); ++i, at += 4) {
    const auto value = platform::loadLE<std::int32_t>(bytes, at);
    // One bad field refuses the whole record, for example columns = -1 fails the kCount check.
    if (!WithinLimit(kLimits[i], value)) return Error{"a mask count, size or offset is out of range"};
    settings.*fields[i] = value;
  }
  return settings;
}

std::string MaskPresetPath(const std::string& dataFolder, std::string_view name) {
  return PresetFolder(dataFolder) + "/" + std::string(name) + ".msk";
}

Status LoadMaskSettings(MaskGridSettings& grid, const std::string& dataFolder, std::string_view name) {
  if (!IsPresetName(name) || name.size() > kMaxMaskName) return Error{"no such mask preset"};
  const std::string path = MaskPresetPath(dataFolder, name);
  std::error_code error;
  // A missing preset is not an error. The grid keeps its current settings and only takes the name.
  // An error from exists also reads as missing here.
  if (!std::filesystem::exists(path, error)) {
    grid.name = std::string(name);
    return {};
  }
  auto preset = ReadPresetFile(path);
  if (!preset) return Error{preset.error()};
  grid = *preset;
  return {};
}

Status SaveMaskPreset(MaskGridSettings& grid, const std::string& dataFolder, std::string_view name) {
  if (!IsPresetName(name) || name.size() > kMaxMaskName) return Error{"a preset name has 1 to 31 characters"};
  std::error_code error;
  // A failure to create the folder is ignored at this point and surfaces as the failure of the
  // atomic write.
  std::filesystem::create_directories(PresetFolder(dataFolder), error);
  // Working on a copy means the caller's grid takes the new name only after the file is written.
  MaskGridSettings named = grid;
  named.name = std::string(name);
  const auto record = EncodeMaskSettings(named);
  if (Status written = platform::replaceFileAtomically(MaskPresetPath(dataFolder, name), record); !written.ok())
    return written;
  grid.name = named.name;
  return {};
}

Status ImportMaskPreset(const std::string& dataFolder, const std::string& sourcePath) {
  const std::string file = std::filesystem::path(sourcePath).filename().string();
  // IsPresetName is checked against the whole file name, ".msk" included.
  if (!file.ends_with(".msk") || !IsPresetName(file)) return Error{"not a mask preset file: " + sourcePath};
  auto bytes = ReadWholeFile(sourcePath, kMaskRecordSize);
  if (!bytes) return Error{bytes.error()};
  // Decoding here only validates the record. The bytes are stored exactly as read.
  if (auto preset = DecodeMaskSettings(*bytes); !preset) return Error{sourcePath + ": " + preset.error()};
  std::error_code error;
  std::filesystem::create_directories(PresetFolder(dataFolder), error);
  return platform::replaceFileAtomically(PresetFolder(dataFolder) + "/" + file, *bytes);
}

Status ExportMaskPreset(const std::string& dataFolder, std::string_view name, std::string targetPath) {
  if (!IsPresetName(name)) return Error{"no such mask preset"};
  auto bytes = ReadWholeFile(MaskPresetPath(dataFolder, name), kMaskRecordSize);
  if (!bytes) return Error{bytes.error()};
  // The check is case-sensitive: "grid" becomes "grid.msk", and "grid.MSK" becomes "grid.MSK.msk".
  if (!targetPath.ends_with(".msk")) targetPath += ".msk";
  return platform::replaceFileAtomically(targetPath, *bytes);
}

Status DeleteMaskPreset(const std::string& dataFolder, std::string_view name) {
  if (!IsPresetName(name)) return Error{"no such mask preset"};
  std::error_code error;
  // remove returns false when the file does not exist, so deleting a missing preset also fails.
  if (!std::filesystem::remove(MaskPresetPath(dataFolder, name), error) || error)
    return Error{"cannot delete the mask preset " + std::string(name)};
  return {};
}
