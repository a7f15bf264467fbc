#pragma once
// Colour charts: named colour patches laid out in pages of columns and rows, stored as
// `.xcd` files. In memory a chart is its 32-byte chart record and its 100-byte patch
// records. The records keep their byte layout (little-endian, fixed offsets) because
// chart pages, spot-colour lookups and the raster files exchange them as bytes; the
// accessors below read and write the fields in place.
//
// The in-memory form is the version-11 file form, except that Lab and spectrum patches
// hold float32 values where the file holds the values x 10000 as int32.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace colour_chart {

inline constexpr std::size_t kChartRecordLength = 32;
inline constexpr std::size_t kPatchRecordLength = 100;
inline constexpr std::size_t kMaxPatchCount = 65535;  // the count field is 16 bits wide

inline constexpr std::uint16_t kWrittenVersion = 11;
// The error number of a file that is not a colour chart of a known version, or is damaged.
inline constexpr int kNotAColourChart = 3003;

// Chart flags (the word at offset 8).
inline constexpr std::uint32_t kSpacingMask = 0x0F;      // millimetres between chips
inline constexpr std::uint32_t kColumnOrderFlag = 0x10;  // a page lists its patches column by column
inline constexpr std::uint32_t kCarriedFlag = 0x20;      // kept as found
inline constexpr std::uint32_t kSystemChartFlag = 0x40;  // set by every producer of charts in the system

// Patch flags (byte 3).
inline constexpr std::uint8_t kKindMask = 0x07;
inline constexpr std::uint8_t kPresentFlag = 0x08;  // the patch holds a colour
inline constexpr std::uint8_t kEditMarks = 0x30;    // set while a chart is edited, cleared by the reader

// Patch kinds (flag bits 0-2); 6 and 7 are not used.
enum PatchKind : std::uint8_t {
  kDisplayColourOnly = 0,
  kRgbValues = 1,  // int32 red, green, blue (0..255) in value words 0-2
  kLabValues = 2,  // float32 L, a, b in value words 0-2, the other 13 words 0
  kNumber = 3,     // int32 in value word 0 (legacy charts only)
  kSpectrum = 4,   // 16 float32 reflectances
  kInkValues = 5,  // one byte per ink channel from byte 36
};

inline constexpr std::size_t kNameWidth = 32;  // bytes 4-35, NUL-terminated
inline constexpr std::size_t kValueOffset = 36;
inline constexpr std::size_t kValueWords = 16;  // 64 bytes from offset 36

// The byte order of a stored record.
enum class StoredOrder { kLittleEndian, kBigEndian };

}  // namespace colour_chart

// The 32-byte head of a chart in memory and in version-10 and 11 files.
class ColorChartRecord {
 public:
  ColorChartRecord() = default;  // all fields zero
  // Takes every byte as it is, the reserved bytes 14-31 included.
  static ColorChartRecord fromBytes(std::span<const std::uint8_t, colour_chart::kChartRecordLength> bytes);
  std::span<const std::uint8_t, colour_chart::kChartRecordLength> bytes() const { return bytes_; }

  std::uint8_t columns() const { return bytes_[0]; }  // patches per row of a page
  std::uint8_t rows() const { return bytes_[1]; }     // rows per page
  // The number of patch records; a ColorChartFile keeps it equal to its patch count.
  std::uint16_t count() const;
  std::uint16_t pageWidth() const;   // millimetres
  std::uint16_t pageHeight() const;  // millimetres
  std::uint32_t flags() const;
  std::uint8_t spacing() const { return static_cast<std::uint8_t>(flags() & colour_chart::kSpacingMask); }
  bool columnOrder() const { return (flags() & colour_chart::kColumnOrderFlag) != 0; }
  std::uint8_t chipWidth() const { return bytes_[12]; }   // 0: page width / columns
  std::uint8_t chipHeight() const { return bytes_[13]; }  // 0: page height / rows

  void setColumns(std::uint8_t columns) { bytes_[0] = columns; }
  void setRows(std::uint8_t rows) { bytes_[1] = rows; }
  void setPageWidth(std::uint16_t millimetres);
  void setPageHeight(std::uint16_t millimetres);
  void setFlags(std::uint32_t flags);
  void setSpacing(std::uint8_t millimetres);  // 0..15; higher bits are dropped
  void setColumnOrder(bool columnOrder);
  void setChipWidth(std::uint8_t millimetres) { bytes_[12] = millimetres; }
  void setChipHeight(std::uint8_t millimetres) { bytes_[13] = millimetres; }

  bool operator==(const ColorChartRecord&) const = default;

 private:
  friend class ColorChartFile;
  void setCount(std::uint16_t count);

  std::array<std::uint8_t, colour_chart::kChartRecordLength> bytes_{};
};

// One 100-byte patch record: display colour, flags, name and 64 bytes of values by kind.
class ColorPatchRecord {
 public:
  ColorPatchRecord() = default;  // an absent patch: all bytes zero
  static ColorPatchRecord fromBytes(std::span<const std::uint8_t, colour_chart::kPatchRecordLength> bytes);
  std::span<const std::uint8_t, colour_chart::kPatchRecordLength> bytes() const { return bytes_; }
  std::span<std::uint8_t, colour_chart::kPatchRecordLength> mutableBytes() { return bytes_; }

  // A patch as a file stores it (the first 48 or all 100 bytes; a shorter record leaves
  // the rest zero) turned into its in-memory form: from a big-endian file the 16 value
  // words are byte-reversed and the flag bits converted from that order; the edit marks
  // are cleared; Lab and spectrum values become floats (value / 10000).
  static ColorPatchRecord fromStored(std::span<const std::uint8_t> stored, colour_chart::StoredOrder order);
  // The little-endian stored form: Lab and spectrum values become int32 value x 10000,
  // truncated toward zero (NaN 0, beyond int32 held at its limits). Where the truncated
  // integer would not read back as the same float but the next one away from zero does,
  // that one is stored, so a chart read and saved again keeps its values exactly.
  std::array<std::uint8_t, colour_chart::kPatchRecordLength> stored() const;

  std::uint8_t red() const { return bytes_[0]; }
  std::uint8_t green() const { return bytes_[1]; }
  std::uint8_t blue() const { return bytes_[2]; }
  std::uint8_t flags() const { return bytes_[3]; }
  std::uint8_t kind() const { return bytes_[3] & colour_chart::kKindMask; }
  bool present() const { return (bytes_[3] & colour_chart::kPresentFlag) != 0; }
  std::string name() const;
  // Value word 0..15 (bytes 36 + 4 x word).
  std::int32_t intValue(std::size_t word) const;
  float floatValue(std::size_t word) const;
  // Ink channel 0..63 of a kind-5 patch (byte 36 + channel).
  std::uint8_t inkValue(std::size_t channel) const;

  void setDisplayColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void setFlags(std::uint8_t flags) { bytes_[3] = flags; }
  void setKind(std::uint8_t kind);  // 0..7
  void setPresent(bool present);
  // Keeps at most 31 bytes, cut at a character boundary, and zero-fills the field.
  void setName(std::string_view name);
  void setIntValue(std::size_t word, std::int32_t value);
  void setFloatValue(std::size_t word, float value);
  void setInkValue(std::size_t channel, std::uint8_t value);

  bool operator==(const ColorPatchRecord&) const = default;

 private:
  std::array<std::uint8_t, colour_chart::kPatchRecordLength> bytes_{};
};

// A whole chart, owned: the chart record and its patches, whose number the record's
// count field always states (at most 65535).
class ColorChartFile {
 public:
  ColorChartFile() = default;  // a zero chart record and no patches
  // Refuses more than 65535 patches; the record's count is set from the patches.
  static platform::Result<ColorChartFile> fromParts(ColorChartRecord record, std::vector<ColorPatchRecord> patches);
  // The contiguous in-memory form: the chart record, then count patch records. Bytes
  // after the last patch (such as a spare record) are ignored; fewer bytes are refused.
  static platform::Result<ColorChartFile> fromBytes(std::span<const std::uint8_t> bytes);
  // The contiguous form: 32 + 100 x count bytes.
  std::vector<std::uint8_t> toBytes() const;

  const ColorChartRecord& record() const { return record_; }
  ColorChartRecord& record() { return record_; }

  std::size_t patchCount() const { return patches_.size(); }
  const std::vector<ColorPatchRecord>& patches() const { return patches_; }
  const ColorPatchRecord& patch(std::size_t index) const { return patches_.at(index); }
  ColorPatchRecord& patch(std::size_t index) { return patches_.at(index); }
  // Refused when the chart already holds 65535 patches.
  platform::Status appendPatch(const ColorPatchRecord& patch);
  void erasePatch(std::size_t index);

  // count / (columns x rows), rounded up; 0 when a page holds no patches.
  std::size_t pageCount() const;

  bool operator==(const ColorChartFile&) const = default;

 private:
  ColorChartRecord record_;
  std::vector<ColorPatchRecord> patches_;
};

// Reads a chart file of any known version (3, 5, 9, 10, 11 and headless legacy charts),
// little- or big-endian. Every count and size is checked against the file before it is
// used; a damaged or unknown file gives an error text. When errorNumber is given it
// receives 0 on success, the system's error number when the file cannot be opened or
// read, and colour_chart::kNotAColourChart when the file is not a colour chart of a
// known version or is damaged.
platform::Result<ColorChartFile> ReadColorChart(const std::string& path, int* errorNumber = nullptr);

// Writes the chart as a little-endian version-11 file. The file is replaced atomically
// (a temporary file in the same folder, renamed over it), so a failed write leaves any
// earlier file as it was. The chart is not changed.
platform::Status WriteColorChart(const std::string& path, const ColorChartFile& chart);
