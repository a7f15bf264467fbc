#pragma once
// How a calibration lays its transparent ink under the others: the 3180-byte record of the
// folder's `transparent` file, and the `transparent_info` text the operator reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

inline constexpr int kMaxTransparentLinks = 12;

// One ink linked to the transparent ink.
struct TransparentLink {
  static constexpr std::size_t kLength = 260;
  std::uint8_t channel = 0;  // channel index of the linked ink
  std::array<std::uint8_t, 3> reserved{};
  // The link curve: above version 630 eight values (the first 8 bytes), older versions
  // 256 values.
  std::array<std::uint8_t, 256> curve{};

  bool operator==(const TransparentLink&) const = default;
};

struct TransparentRule {
  static constexpr std::size_t kLength = 3180;
  // A transparent ink limit of 0 in the file stands for 300 % (765).
  static constexpr std::int32_t kDefaultInkLimit = 765;
  static constexpr std::uint8_t kNewObjectMixingMode = 4;

  std::uint8_t mixingMode = 0;
  std::uint8_t linkCount = 0;           // at most 12
  std::uint8_t transparentChannel = 0;  // channel index of the transparent ink
  std::array<std::uint8_t, 5> reserved{};
  std::array<TransparentLink, kMaxTransparentLinks> links{};
  std::int32_t inkLimit = 0;  // percent x 255 / 100
  std::array<std::uint8_t, 48> reservedTail{};

  std::array<std::uint8_t, kLength> Encode() const;
  static TransparentRule Decode(std::span<const std::uint8_t, kLength> bytes);

  bool operator==(const TransparentRule&) const = default;
};

// The record of a `transparent` file of a calibration with channelCount channels: refused
// when the file is shorter than the record, links more than 12 inks, or names a channel
// the calibration does not have.
platform::Result<TransparentRule> ReadTransparentFile(std::span<const std::uint8_t> file, int channelCount);

// The `transparent_info` text: its mixing mode and, in mode 0, the names of the linked
// channels (a name per link, in link order). Lines end in CR LF.
std::string TransparentInfoText(const TransparentRule& rule, const std::vector<std::string>& linkedChannelNames);
