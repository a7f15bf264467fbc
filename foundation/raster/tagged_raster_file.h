#pragma once
// Tagged raster files: indexed raster designs stored as "WMXF" files of versions 1, 2, 6,
// 7, 8, 12 and 14. A design is a palette, an image of palette indices (or true-colour
// samples) stored as run-length coded lines (raster_lines.h), and records found through a
// directory of tags: texts, channel separations with their tone levels, colour variants
// as patch sets, and blocks the format carries without interpreting. Every version is
// read in either byte order; new files are always written as version 14, whose directory
// and fixed records are masked.
//
// Records come back as owned values. The results keep the format's integers: an open that
// fails gives no handle and leaves errno (kRasterFileUnreadable for a file that is not a
// raster file this reader understands, or is damaged); a record read gives the record's
// count, 0 when the file has none, -1 on error; a copy gives 0 or a C error number.
//
// Nothing read is trusted: counts, sizes and offsets are checked against the file and the
// limits below before anything is allocated or indexed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/colour/colour_chart_file.h"

namespace raster {

// The error number of a file that is not a raster file of a known version, or is damaged.
inline constexpr int kRasterFileUnreadable = 3002;

inline constexpr std::uint16_t kWrittenVersion = 14;
inline constexpr std::size_t kMaxDirectoryEntries = 30;
inline constexpr std::size_t kBlockSamples = 1024;  // samples of every block but a line's last

// Limits of what a file may claim. A line buffer holds width x 3 + 600 bytes, so the width
// bounds the memory of a line; the height bounds the line tables.
inline constexpr std::int32_t kMaxWidth = 1 << 20;
inline constexpr std::int32_t kMaxHeight = 1 << 24;
inline constexpr std::int32_t kMaxColours = 1 << 24;  // a 24-bit sample names at most this many
inline constexpr std::size_t kMaxChannels = 256;
inline constexpr int kMinLevels = 2;
inline constexpr int kMaxLevels = 64;

enum Tag : int {
  kHeaderTag = 0,
  kRecord1Tag = 1,
  kPaletteTag = 2,
  kTextTag = 3,
  kPairsTag = 6,
  kChannelsTag = 7,
  kBytesTag = 8,
  kLegacyPatchSetsTag = 9,
  kBlockLengthsTag = 10,
  kLineOffsetsTag = 11,
  kRecord20Tag = 20,
  kChannelRecordsTag = 21,
  kPatchSetsTag = 23,
  kLevelMatrixTag = 24,
  kColourBlockTag = 25,
  kCarriedBlockTag = 26,
  kIntArraysTag = 27,
  kSecondPatchSetsTag = 28,
  kRecord30Tag = 30,
  kInfoTag = 100,  // tags 0, 1, 20 and 30 read and written together as a RasterInfo
};

// One directory entry as the reader uses it (native order, unmasked).
struct RasterDirectoryEntry {
  std::uint8_t tag = 0;
  std::uint32_t count = 0;  // 24 bits in the file
  std::uint32_t offset = 0;
  std::uint16_t elementSize = 0;  // as stored
  bool operator==(const RasterDirectoryEntry&) const = default;
};

// Tag 0. Values C and D are carried; D above the height turns both to 0 on opening.
struct RasterHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;
  std::uint16_t resolution100 = 0;  // resolution x 100
  std::uint16_t colours = 0;
  std::uint8_t sampleBits = 0;
  std::uint8_t formFlags = 0;  // bits 0-2 of byte 21
  bool operator==(const RasterHeader&) const = default;
};

// Tag 1: values the format carries without interpreting.
struct RasterRecord1 {
  std::uint8_t e = 0;
  std::int32_t f = 0, g = 0, h = 0, i = 0;
  bool operator==(const RasterRecord1&) const = default;
};

// Tags 0, 1, 20 and 30 together.
struct RasterInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t f = 0, g = 0, h = 0, i = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;
  std::int32_t colours = 0;
  double resolution = 0;
  // Read back as 1.0 for any nonzero stored value, else 0.0; its whole part x 1000000 is stored.
  double j = 0;
  std::uint8_t sampleBits = 0;  // 0 when writing: the fewest from 6 up whose indices hold the colours
  std::uint8_t formFlags = 0;
  std::uint8_t e = 0;
  std::uint8_t k = 0;
  std::uint8_t l = 0;
  bool operator==(const RasterInfo&) const = default;
};

using PaletteEntry = std::array<std::uint8_t, 4>;  // byte 0 zero, bytes 1-3 the colour
using TextRecord = std::array<std::uint8_t, 128>;
using IntPair = std::array<std::int32_t, 2>;  // tag 6

// One channel of a separated design: its 2640-byte record (native order) and its level
// map, one byte per palette colour giving this channel's level for that colour.
class RasterChannel {
 public:
  static constexpr std::size_t kLength = 2640;

  std::array<std::uint8_t, kLength> bytes{};
  std::vector<std::uint8_t> levelMap;

  std::uint8_t level(std::size_t index) const { return bytes[index]; }  // 0..63
  std::uint8_t secondLevel(std::size_t index) const { return bytes[64 + index]; }
  std::uint8_t nearestLevelIndex(std::uint8_t value) const { return bytes[128 + value]; }
  std::string description() const;
  std::string name() const;
  // -100..100; any other stored value reads as 100.
  int adjustment() const;
  int levels() const { return bytes[2628]; }
  std::array<std::uint8_t, 3> displayColour() const { return {bytes[2629], bytes[2630], bytes[2631]}; }
  std::int16_t paletteIndex() const;

  void setDescription(std::string_view text);
  void setName(std::string_view text);
  void setAdjustment(int adjustment);
  void setLevels(int levels) { bytes[2628] = static_cast<std::uint8_t>(levels); }
  void setDisplayColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void setPaletteIndex(std::int16_t index);

  bool operator==(const RasterChannel&) const = default;
};

// Fills both level copies (level i = i x 255 / (levels - 1)) and the nearest-level table
// of a channel whose level count is 2..64; other counts leave the channel as it is.
void BuildLevelTables(RasterChannel& channel);
// The index of the level nearest to value, the lowest index winning a tie.
int NearestLevel(const RasterChannel& channel, int value);

// Tag 21: 902 bytes (versions 2 and 12 store the first 606).
class ChannelRecord {
 public:
  static constexpr std::size_t kLength = 902;
  std::array<std::uint8_t, kLength> bytes{};

  std::array<std::uint8_t, 3> displayColour() const { return {bytes[0], bytes[1], bytes[2]}; }
  int levels() const;
  std::string description() const;
  std::string name() const;
  std::int32_t level(std::size_t index) const;
  std::int32_t secondLevel(std::size_t index) const;
  int adjustment() const { return static_cast<std::int8_t>(bytes[598]); }
  bool operator==(const ChannelRecord&) const = default;
};

// One colour variant of the design: an opaque 256-byte head (its patch count at 250 is
// kept equal to the patches) and one patch per palette colour or per channel.
struct PatchSet {
  static constexpr std::size_t kHeadLength = 256;
  std::array<std::uint8_t, kHeadLength> head{};
  std::vector<ColorPatchRecord> patches;
  bool operator==(const PatchSet&) const = default;
};

// Tag 25: a carried 16548-byte block and one carried byte per palette colour.
struct ColourBlock {
  static constexpr std::size_t kLength = 16548;
  std::array<std::uint8_t, kLength> block{};
  std::vector<std::uint8_t> perColour;
  bool operator==(const ColourBlock&) const = default;
};

// Tag 26: a carried 6928-byte block.
using CarriedBlock = std::array<std::uint8_t, 6928>;

// Tag 27: a carried 12-byte element and its int32 array (whose length the element's int32
// at offset 4 states; the writer sets it from the array).
struct IntArrayRecord {
  std::array<std::uint8_t, 12> head{};
  std::vector<std::int32_t> values;
  bool operator==(const IntArrayRecord&) const = default;
};

// A record in memory, by tag:
//   100 RasterInfo; 0 RasterHeader; 1 RasterRecord1; 2 palette; 3 texts; 6 pairs;
//   7 channels; 8 and 24 bytes; 9, 23 and 28 patch sets; 10 block lengths; 11 line
//   offsets; 21 channel records; 25 ColourBlock; 26 CarriedBlock; 27 int arrays.
using RasterRecord =
    std::variant<std::monostate, RasterInfo, RasterHeader, RasterRecord1, std::vector<PaletteEntry>,
                 std::vector<TextRecord>, std::vector<IntPair>, std::vector<RasterChannel>, std::vector<std::uint8_t>,
                 std::vector<PatchSet>, std::vector<std::uint16_t>, std::vector<std::uint32_t>,
                 std::vector<ChannelRecord>, ColourBlock, CarriedBlock, std::vector<IntArrayRecord>>;

class RasterFileHandle;
struct RasterFileCloser {
  void operator()(RasterFileHandle* handle) const;  // frees without finishing the file
};
// An open raster file. Give it back with CloseRasterFile to finish a written file.
using RasterFile = std::unique_ptr<RasterFileHandle, RasterFileCloser>;

}  // namespace raster

// Opens a file. A mode beginning with "r" reads an existing file of any known version; a
// mode beginning with "w" creates a new version-14 file ("b" is added when missing). No
// handle on failure, with errno set: kRasterFileUnreadable when a file opened for reading
// is not a raster file, is of an unknown version or is damaged in its fixed records.
raster::RasterFile OpenRasterFile(const std::string& path, std::string mode);

// Finishes a written file whose image is complete (directory, locator, line tables and
// head), then closes it. 0, or 1 when finishing or closing failed. A file that got fewer
// blocks than its image needs is closed unfinished: its head stays zero.
int CloseRasterFile(raster::RasterFile handle);

// The first entry of the tag (the one every read uses), or none.
std::optional<raster::RasterDirectoryEntry> FindRasterEntry(const raster::RasterFileHandle& handle, int tag);
// The count of the first entry of the tag; 0 when absent.
int GetRasterRecordCount(const raster::RasterFileHandle& handle, int tag);

// Reads a record into `out` (replacing what it holds): the count read, 0 when the file has
// no such record, -1 on error (the record is damaged, or has no form of its own: records 20
// and 30 come with tag 100). Absent records made from others: 21 from the channels, 23 from
// the legacy patch sets (tag 9), 24 from the channels' level maps; an absent 25 gives an
// empty block with a zeroed byte per colour and the count 0.
int ReadRasterRecord(raster::RasterFileHandle& handle, int tag, raster::RasterRecord& out);
// Reads tags 2, 8, 10, 11 and 24 as bytes into the caller's buffer (palette entries, the
// bytes, uint16 and uint32 little-endian). -1 when the buffer is too small or on error.
int ReadRasterRecordInto(raster::RasterFileHandle& handle, int tag, std::span<std::uint8_t> buffer);

// Writes a record at the current end of the file and enters it in the directory. The
// alternative of `data` must be the tag's. 0, or -1 when the write fails or the record is
// refused (wrong kind, beyond the limits, directory full); the entry then stays unwritten.
// An empty record writes nothing.
int WriteRasterRecord(raster::RasterFileHandle& handle, int tag, const raster::RasterRecord& data);

// Copies a raster file into a new version-14 file: its records (the channels go with the
// level matrix), then its lines block by block as stored. The callback gets the number of
// the line just copied (from 0) and the height; answering false stops the copy (result
// ECANCELED, the target left unfinished). 0, or the C error number of the first failure
// (kRasterFileUnreadable for a damaged source; a failure while closing the target wins).
using RasterCopyProgress = std::function<bool(int line, int height)>;
int CopyRasterFile(const std::string& source, const std::string& target, const RasterCopyProgress& progress = {});

// What a handle is, for callers that need to know.
std::uint16_t RasterFileVersion(const raster::RasterFileHandle& handle);
bool RasterFileSwapped(const raster::RasterFileHandle& handle);  // read from a big-endian file
