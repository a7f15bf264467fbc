#pragma once
// The model image `klt` of a legacy calibration: a head, the channel, colour and mix
// records, one record per grid plane, and a three-dimensional grid of ink combinations.
// The image comes from outside the system, so its head is checked against its own size
// before any block is read; the grid itself is read in place from the mapped file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace legacy {

inline constexpr std::string_view kKltCorruptedText = "File 'klt' corrupted!";

inline constexpr int kMaxModelChannels = 12;
inline constexpr int kMaxModelColours = 12;
inline constexpr int kMaxModelMixes = 12;
inline constexpr int kMaxPlanes = 501;
inline constexpr int kMaxGridSide = 256;
inline constexpr std::size_t kColourRecordLength = 17256;
inline constexpr std::size_t kPlaneRecordLength = 24;
inline constexpr std::size_t kWideHeadLength = 16;
inline constexpr std::size_t kNarrowHeadLength = 12;
// Heads of versions below this one are 12 bytes, with byte-sized counts and no spots.
inline constexpr std::int32_t kWideHeadVersion = 330;

struct KltImageHeader {
  std::int32_t version = 0;
  std::int16_t channels = 0;  // c; channel 0 is black
  std::int16_t planes = 0;    // P
  std::int16_t columns = 0;   // X
  std::int16_t rows = 0;      // Y
  std::uint8_t colours = 0;   // n
  std::uint8_t spots = 0;     // s
};

// The 16-byte head as the object keeps it (a 12-byte head widened, spots 0).
std::array<std::uint8_t, kWideHeadLength> EncodeHeader(const KltImageHeader& header);

// Where each block of a checked image lies.
struct KltLayout {
  KltImageHeader header;
  std::size_t inkOffset = 0;     // channels records
  std::size_t colourOffset = 0;  // colours records
  std::size_t planeOffset = 0;   // planes records of 6 float32
  std::size_t gridOffset = 0;    // planes x rows x columns cells of channels + 1 bytes
  std::size_t mixOffset = 0;     // mixCount records
  int mixCount = 0;
  std::size_t cellLength = 0;
};

// Versions 330 to 350 index their planes by hue, the others by L*.
bool HasHueLayout(std::int32_t version);

// Versions above this one test a colour against its L* plane's a*/b* range before
// indexing the grid; older ones hold the index to the grid.
inline constexpr std::int32_t kLastClampedGridVersion = 420;

// trunc(value + 0.5) as a grid index, or nothing when the value is no usable number
// (a plane record with a zero step gives one).
std::optional<long> RoundedIndex(double value);

// The head of an image and where its blocks lie, or kKltCorruptedText when a count is
// out of its range (channels 1..12, colours 2..12, spots below colours, channels - spots -
// 1 mixes in 0..12, planes 1..501, columns and rows 1..256) or the image is shorter than
// the blocks its head declares.
platform::Result<KltLayout> CheckKltImage(std::span<const std::uint8_t> image);

// One colour, channel or mix record of the image.
struct LegacyColorRecord {
  std::array<char, 92> name{};  // zero-terminated
  std::int32_t angle = 0;       // hue angle in whole degrees
  std::array<std::array<float, 16>, 256> spectra{};  // reflectance per level, percent
  std::uint8_t reserved = 0;
  std::uint8_t subInkCount = 0;  // device channels the colour prints with, 1 to 3
  std::array<std::uint8_t, 3> subInkChannels{};
  std::array<std::array<std::uint8_t, 256>, 3> levelMaps{};  // device level per colour level
  std::array<std::uint8_t, 3> reserved2{};
};

// `bytes` holds kColourRecordLength bytes.
LegacyColorRecord DecodeColorRecord(std::span<const std::uint8_t> bytes);

// A plane record: first a*, first b*, last a*, last b*, a* step, b* step (L* planes), or
// first L*, first C*, two unused values, L* step, C* step (hue planes).
using PlaneRecord = std::array<float, 6>;
PlaneRecord DecodePlaneRecord(std::span<const std::uint8_t> image, const KltLayout& layout, int plane);
// What a plane the image does not hold reads as: not in use in either layout.
inline constexpr PlaneRecord kUnusedPlaneRecord{1000, 1000, 1000, 1000, 1000, 1000};
// Whether the plane holds cells: its test value (the first of an L* plane, the second of a
// hue plane) is below 500.
bool PlaneInUse(const PlaneRecord& record, bool hueLayout);

}  // namespace legacy
