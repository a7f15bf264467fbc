#pragma once
// One 256-byte patch record of a calibration's density test or calibration page. The
// measuring dialogs and the calibration steps exchange these records byte for byte and
// the folder stores them as they are, so the record keeps its bytes and the accessors
// read and write its fields in place (little-endian, fixed offsets).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/colour/colour_space.h"

inline constexpr std::size_t kPatchRecordLength = 256;

// Byte 0 of a record.
enum PatchRecordKind : std::uint8_t {
  kPatchLabel = 1,      // a text from byte 1
  kPatchInkHeader = 2,  // density test: the ink of a row (limit, kind, name)
  kPatchColour = 3,     // a patch to measure
  kPatchPaper = 4,
};

// Ink values a patch record has room for (bytes 3 up to the spectrum at 20 hold 17; the
// system's calibrations have at most 16 channels).
inline constexpr std::size_t kPatchInkValues = 16;

class PatchRecord {
 public:
  static constexpr std::size_t kMeasuredOffset = 1;
  static constexpr std::size_t kPatchMarkOffset = 2;  // 1 in every patch
  static constexpr std::size_t kInkValuesOffset = 3;
  static constexpr std::size_t kInkLimitOffset = 4;
  static constexpr std::size_t kInkKindOffset = 8;
  static constexpr std::size_t kInkNameOffset = 12;
  static constexpr std::size_t kInkNameWidth = 32;
  static constexpr std::size_t kSpectrumOffset = 20;
  static constexpr std::size_t kExtendedSpectrumOffset = 84;
  static constexpr std::size_t kExtendedSpectrumSamples = 36;
  static constexpr std::size_t kSpotColourOffset = 92;  // name patch of a spot ink
  static constexpr std::size_t kRgbOffset = 240;
  static constexpr std::size_t kLabelWidth = 19;  // bytes 1..19, before the spectrum

  PatchRecord() = default;  // all bytes zero
  static PatchRecord fromBytes(std::span<const std::uint8_t, kPatchRecordLength> bytes);

  std::span<const std::uint8_t, kPatchRecordLength> bytes() const { return bytes_; }
  std::span<std::uint8_t, kPatchRecordLength> mutableBytes() { return bytes_; }

  std::uint8_t kind() const { return bytes_[0]; }
  void setKind(std::uint8_t kind) { bytes_[0] = kind; }

  // Patches and the paper: set by the measuring dialogs once measured.
  bool measured() const { return bytes_[kMeasuredOffset] != 0; }
  void setMeasured(bool measured) { bytes_[kMeasuredOffset] = measured ? 1 : 0; }

  // A patch (kind 3, byte 2 set) with the ink values of the first channels.
  void makePatch(std::span<const std::uint8_t> inkValues);
  std::uint8_t inkValue(std::size_t channel) const;  // channel < kPatchInkValues
  void setInkValue(std::size_t channel, std::uint8_t value);

  // Labels.
  std::string label() const;
  void makeLabel(std::string_view text);

  // Ink headers of the density test.
  std::int32_t inkLimit() const;
  std::int32_t inkKind() const;
  std::string inkName() const;
  void makeInkHeader(std::int32_t inkLimit, std::int32_t inkKind, std::string_view name);
  std::array<std::uint8_t, 3> spotDisplayColour() const;

  // The 16-sample spectrum of a measured patch or paper.
  Spectrum spectrum() const;
  void setSpectrum(SpectrumView spectrum);

  // The RGB a patch shows (density test) or prints (calibration page).
  std::array<std::uint8_t, 3> rgb() const;
  void setRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  bool operator==(const PatchRecord&) const = default;

 private:
  std::array<std::uint8_t, kPatchRecordLength> bytes_{};
};
