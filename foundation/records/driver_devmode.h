#pragma once
// The driver settings record: a flat little-endian byte block whose length the driver
// reports (158 to 668 bytes). Bytes 0 to 147 are the head every driver shares; the rest
// belongs to the driver and is kept byte for byte. The record is stored whole as a
// calibration's `cfg` and as each job's `.cfg`, so its layout is a file format.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/byte_order.h"
#include "platform/result.h"

namespace devmode {

inline constexpr std::size_t kHeadLength = 148;
inline constexpr std::size_t kMinLength = 158;
inline constexpr std::size_t kMaxLength = 668;

inline constexpr std::size_t kModelNameOffset = 0;
inline constexpr std::size_t kModelNameWidth = 36;
inline constexpr std::size_t kCalibrationVersionOffset = 36;
inline constexpr std::size_t kSubTypeOffset = 41;
inline constexpr std::size_t kDotSettingOffset = 42;
inline constexpr std::size_t kResolutionExponentOffset = 43;
inline constexpr std::size_t kMediaWidthOffset = 44;
inline constexpr std::size_t kMediaLengthOffset = 48;
inline constexpr std::size_t kHorizontalResolutionOffset = 52;
inline constexpr std::size_t kVerticalResolutionOffset = 54;
inline constexpr std::size_t kCapabilitiesOffset = 56;
inline constexpr std::size_t kFlagsOffset = 60;
inline constexpr std::size_t kChannelCountOffset = 64;
inline constexpr std::size_t kCalibrationModeOffset = 65;
inline constexpr std::size_t kCalibrationNameOffset = 66;
inline constexpr std::size_t kCalibrationNameWidth = 42;
inline constexpr std::size_t kInkIdsOffset = 108;
inline constexpr std::size_t kInkIdSlots = 24;
inline constexpr std::size_t kModelGroupOffset = 132;
inline constexpr std::size_t kRecordVersionOffset = 144;

// The calibration store writes at most this many bytes of a calibration name.
inline constexpr std::size_t kMaxCalibrationNameLength = 40;
inline constexpr int kMaxChannels = 16;

// Flag bits of the word at offset 60.
inline constexpr std::int32_t kFlagIdentityHeadOrder = 0x1;
inline constexpr std::int32_t kFlagNewCalibration = 0x4;
inline constexpr std::int32_t kFlagParametersChanged = 0x8;

// Calibration modes (offset 65, signed).
inline constexpr std::int8_t kModeSpotColours = -1;
inline constexpr std::int8_t kModeNormal = 4;
inline constexpr std::int8_t kModeEngraving = 5;
inline constexpr std::int8_t kModeChannels = 6;

// The number of drop sizes a stored dot setting stands for: 0 is read as 1 and 24 as 3
// (values older drivers wrote); every other value is itself.
std::uint8_t NormalizedDotSetting(std::uint8_t stored);

}  // namespace devmode

// Accessors over the head of a settings record held elsewhere (a driver's buffer, a
// DriverDevmode). Built over const bytes it only reads. The bytes must hold at least
// the head; the view never touches the driver's part beyond it.
template <class Byte>
class BasicDevmodeView {
  static constexpr bool kWritable = !std::is_const_v<Byte>;

 public:
  explicit BasicDevmodeView(std::span<Byte> bytes) : bytes_(bytes) {}

  std::string modelName() const { return text(devmode::kModelNameOffset, devmode::kModelNameWidth); }
  std::int32_t calibrationVersion() const { return get<std::int32_t>(devmode::kCalibrationVersionOffset); }
  std::uint8_t subType() const { return get<std::uint8_t>(devmode::kSubTypeOffset); }
  std::uint8_t dotSetting() const { return get<std::uint8_t>(devmode::kDotSettingOffset); }
  std::uint8_t resolutionExponent() const { return get<std::uint8_t>(devmode::kResolutionExponentOffset); }
  std::int32_t mediaWidth() const { return get<std::int32_t>(devmode::kMediaWidthOffset); }
  std::int32_t mediaLength() const { return get<std::int32_t>(devmode::kMediaLengthOffset); }
  std::int16_t horizontalResolution() const { return get<std::int16_t>(devmode::kHorizontalResolutionOffset); }
  std::int16_t verticalResolution() const { return get<std::int16_t>(devmode::kVerticalResolutionOffset); }
  std::int32_t capabilities() const { return get<std::int32_t>(devmode::kCapabilitiesOffset); }
  std::int32_t flags() const { return get<std::int32_t>(devmode::kFlagsOffset); }
  std::int8_t channelCount() const { return get<std::int8_t>(devmode::kChannelCountOffset); }
  std::int8_t calibrationMode() const { return get<std::int8_t>(devmode::kCalibrationModeOffset); }
  std::string calibrationName() const { return text(devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth); }
  // The ink id of a slot 0..23 (channels 0 to count-1 are used).
  std::uint8_t inkId(std::size_t slot) const { return get<std::uint8_t>(devmode::kInkIdsOffset + slot); }
  std::int32_t modelGroup() const { return get<std::int32_t>(devmode::kModelGroupOffset); }
  std::int16_t recordVersion() const { return get<std::int16_t>(devmode::kRecordVersionOffset); }

  void setModelName(std::string_view name) const requires kWritable {
    platform::storeFixedText(bytes_, devmode::kModelNameOffset, devmode::kModelNameWidth, name);
  }
  void setCalibrationVersion(std::int32_t version) const requires kWritable {
    set(devmode::kCalibrationVersionOffset, version);
  }
  void setDotSetting(std::uint8_t setting) const requires kWritable { set(devmode::kDotSettingOffset, setting); }
  // Writes the normalised dot setting back, as a calibration does when it loads a record.
  void normalizeDotSetting() const requires kWritable { setDotSetting(devmode::NormalizedDotSetting(dotSetting())); }
  void setFlags(std::int32_t flags) const requires kWritable { set(devmode::kFlagsOffset, flags); }
  void setChannelCount(std::int8_t count) const requires kWritable { set(devmode::kChannelCountOffset, count); }
  void setCalibrationMode(std::int8_t mode) const requires kWritable { set(devmode::kCalibrationModeOffset, mode); }
  // At most 40 bytes of the name are kept, cut at a character boundary; the rest of the
  // 42-byte field is zero-filled.
  void setCalibrationName(std::string_view name) const requires kWritable {
    platform::storeFixedText(bytes_, devmode::kCalibrationNameOffset, devmode::kMaxCalibrationNameLength + 1, name);
    std::span<std::uint8_t> tail = bytes_.subspan(devmode::kCalibrationNameOffset + devmode::kMaxCalibrationNameLength + 1,
                                                  devmode::kCalibrationNameWidth - devmode::kMaxCalibrationNameLength - 1);
    std::fill(tail.begin(), tail.end(), 0);
  }
  void setInkId(std::size_t slot, std::uint8_t inkId) const requires kWritable {
    set(devmode::kInkIdsOffset + slot, inkId);
  }
  void setModelGroup(std::int32_t group) const requires kWritable { set(devmode::kModelGroupOffset, group); }

 private:
  template <class T>
  T get(std::size_t offset) const {
    return platform::loadLE<T>(std::span<const std::uint8_t>(bytes_.data(), bytes_.size()), offset);
  }
  template <class T>
  void set(std::size_t offset, T value) const {
    platform::storeLE<T>(bytes_, offset, value);
  }
  std::string text(std::size_t offset, std::size_t width) const {
    return platform::loadFixedText(std::span<const std::uint8_t>(bytes_.data(), bytes_.size()), offset, width);
  }

  std::span<Byte> bytes_;
};

using DevmodeView = BasicDevmodeView<std::uint8_t>;
using ConstDevmodeView = BasicDevmodeView<const std::uint8_t>;

// A whole settings record owned by a host: read from a file or made by a driver.
class DriverDevmode {
 public:
  // Refuses a block outside 158..668 bytes.
  static platform::Result<DriverDevmode> fromBytes(std::vector<std::uint8_t> bytes);

  DevmodeView head() { return DevmodeView(bytes_); }
  ConstDevmodeView head() const { return ConstDevmodeView(std::span<const std::uint8_t>(bytes_)); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::span<std::uint8_t> mutableBytes() { return bytes_; }
  std::size_t length() const { return bytes_.size(); }

 private:
  explicit DriverDevmode(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::vector<std::uint8_t> bytes_;
};
