#pragma once
// The small records a calibration object is made of and exchanges with its callers: one
// ink channel, the one-entry conversion caches, the print server's page colour item, ink
// layers and the progress callback.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/colour/colour_space.h"
#include "foundation/inks/ink_table.h"

// Channels of a calibration (one per ink position at most).
inline constexpr int kMaxCalibrationChannels = 16;
inline constexpr std::size_t kChannelSlots = kMaxCalibrationChannels;
inline constexpr int kCurveLevels = 256;
// An ink channel keeps at most this many heads and tone inks (the dark ink and its
// light inks).
inline constexpr std::size_t kMaxChannelHeads = 10;
inline constexpr std::size_t kMaxToneInks = 4;
// Bytes of a channel name, the terminator not counted.
inline constexpr std::size_t kChannelNameLength = 31;

// One ink channel: the inks that print one tone of the calibration.
struct InkChannel {
  std::array<std::uint8_t, 3> displayColour{};  // R, G, B shown for the channel
  // The dark ink, then the light inks of its hue in settings order (ink positions).
  std::uint8_t toneInkCount = 0;
  std::array<std::uint8_t, kMaxToneInks> toneInks{};
  std::uint8_t spot = 0;         // 1 for a spot ink channel
  std::uint8_t transparent = 0;  // 1 for the transparent ink channel
  // 0 curve computed from the density test, 1 identity curve, 2 curve stored in `curves`.
  std::uint8_t curveState = 0;
  std::uint8_t inTransparentLayer = 0;  // linked to the transparent ink
  std::string name;                     // at most kChannelNameLength bytes
  // The heads (ink positions of the settings record) that print the channel.
  std::uint8_t headCount = 0;
  std::array<std::uint8_t, kMaxChannelHeads> heads{};
  std::int32_t group = 0;  // hue of the ink table: the channel's hue group
  std::int32_t hue = 0;    // measured hue in degrees, -1 for an achromatic ink
  InkKind kind = InkKind::NotUsed;
  std::int32_t maxChromaLevel = 0;  // level 0..255 of the most chromatic density step
  std::int32_t measured = 0;        // 1 when all 24 density steps were measured
  std::int32_t inkLimit = 0;        // percent, from the channel's density-test header
  Spectrum maxChromaSpectrum{};
  std::array<std::uint8_t, 64> levelData{};  // working data of the colour-map builders
  std::array<float, kCurveLevels> curve{};   // ink curve in percent

  // Sets the name, cut to kChannelNameLength bytes at a character boundary.
  void SetName(std::string_view text);
  // Appends a head; false (and nothing changes) when the channel holds kMaxChannelHeads.
  bool AddHead(std::uint8_t position);
  bool AddToneInk(std::uint8_t position);
};

// The last colour converted and the ink vector computed for it; keys -1 when empty.
struct RgbInkCache {
  std::int32_t red = -1;
  std::int32_t green = -1;
  std::int32_t blue = -1;
  std::array<std::uint8_t, kChannelSlots> inks{};
};

// What the print server's colour item of a page script holds for a spot colour lookup:
// a display colour, a kind (1 RGB, 2 Lab, 5 ink values, other chart kinds as found), the
// spot name and 12 value bytes (kind 1: R, G, B; kind 2: three little-endian float32 L,
// a, b; kind 5: twelve ink values).
struct PageColorItem {
  std::array<std::uint8_t, 3> displayColour{};
  std::uint8_t kind = 0;
  std::string spotName;
  std::array<std::uint8_t, 12> values{};
};

// One layer of an ink vector: the channels it covers (bit i = channel i) and its amount.
struct InkLayer {
  std::int32_t mask = 0;
  std::uint8_t amount = 0;
};

// Progress of a long computation: a text and a percentage.
using ProgressCallback = void (*)(std::string_view text, int percent);

// The progress callback that does nothing.
void DefaultProgressCallback(std::string_view text, int percent);
