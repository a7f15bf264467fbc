#pragma once
// Mask grid presets: the grid settings as a 108-byte little-endian record, stored as
// <data>/guidelines/<name>.msk. Presets are copied in and out by the operator, so a file
// is checked whole before it replaces the page's grid: its counts feed the duplication
// grid and its sizes the mask drawing.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "layout/mask_grid.h"
#include "platform/result.h"

inline constexpr std::size_t kMaskRecordSize = 108;
inline constexpr std::size_t kMaxMaskName = 31;
inline constexpr int kMaxMaskCount = 50;        // masks across or down
inline constexpr int kMaxMaskLength = 100000;   // mm, sizes, distances and |offsets|

std::array<std::uint8_t, kMaskRecordSize> EncodeMaskSettings(const MaskGridSettings& settings);
// Refuses a record of another size, a name without its terminating NUL within 32 bytes,
// counts outside 0..50, sizes or distances outside 0..100000 mm and offsets beyond
// +-100000 mm.
platform::Result<MaskGridSettings> DecodeMaskSettings(std::span<const std::uint8_t> bytes);

std::string MaskPresetPath(const std::string& dataFolder, std::string_view name);

// Reads the preset `name` over the whole grid (enabled flag and name included). A missing
// file only renames the grid; a refused file leaves it as it was and says why.
platform::Status LoadMaskSettings(MaskGridSettings& grid, const std::string& dataFolder, std::string_view name);

// Saves the grid under `name` (1 to 31 bytes, a plain file name); the grid takes the name.
platform::Status SaveMaskPreset(MaskGridSettings& grid, const std::string& dataFolder, std::string_view name);

// Copies a preset file from anywhere into the preset folder under its own file name; only
// a valid preset whose name ends in ".msk" is taken.
platform::Status ImportMaskPreset(const std::string& dataFolder, const std::string& sourcePath);

// Copies the preset `name` to `targetPath`, adding ".msk" unless the path ends in it.
platform::Status ExportMaskPreset(const std::string& dataFolder, std::string_view name, std::string targetPath);

platform::Status DeleteMaskPreset(const std::string& dataFolder, std::string_view name);
