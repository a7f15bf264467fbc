#pragma once
// The state of an open raster file, shared by the container (tagged_raster_file.cpp) and
// the lines (raster_lines.cpp). Callers outside foundation/raster never include it.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "foundation/raster/tagged_raster_file.h"

namespace raster {

// How a version lays its file out.
enum class Layout {
  kLegacy512,  // version 1: 512-byte header, records at fixed places, lines without tables
  kLegacy128,  // versions 6, 7 and 8: 128-byte header, records at fixed places
  kDirectory,  // versions 2 and 12
  kMasked,     // version 14: a directory whose locator, entries and fixed records are masked
};

inline constexpr std::size_t kHeadLength = 8;
inline constexpr std::size_t kLocatorLength = 8;
inline constexpr std::size_t kEntryLength = 12;
inline constexpr std::size_t kMaskLength = 128;
inline constexpr std::size_t kHeaderLength = 24;
inline constexpr std::size_t kRecord1Length = 20;
inline constexpr std::size_t kRecord20Length = 16;
inline constexpr std::size_t kRecord30Length = 64;
inline constexpr std::size_t kLegacyColourLength = 48;        // legacy palette records
inline constexpr std::size_t kLegacyPatchColourLength = 80;   // legacy patch-set records
inline constexpr std::size_t kLegacySetHeadLength = 32;
inline constexpr std::size_t kFirstChannelForm = 8242;        // legacy channel records
inline constexpr std::size_t kShortChannelForm = 1792;
inline constexpr std::size_t kLongChannelForm = 2420;
inline constexpr std::uint32_t kMaxCount = 0xFFFFFF;          // a directory count is 24 bits wide

// Sets errno and answers false: a damaged file gives kRasterFileUnreadable.
inline bool fail(int error = kRasterFileUnreadable) {
  errno = error;
  return false;
}

// XORs byte i of `bytes` with byte i mod 128 of the format's mask table.
void applyMask(std::span<std::uint8_t> bytes);

// Numbers of the file in its own byte order.
std::uint16_t load16(std::span<const std::uint8_t> bytes, std::size_t offset, bool swapped);
std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t offset, bool swapped);

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

class RasterFileHandle {
 public:
  // --- the stream
  std::unique_ptr<std::FILE, StreamCloser> stream;
  bool writing = false;
  std::uint64_t fileSize = 0;  // of a file opened for reading
  std::uint64_t position = 0;  // where the stream stands, so reading in order needs no seeks

  // Reads exactly bytes.size() bytes at `offset` of a file opened for reading, never past
  // its end. False on a short or failed read (errno set).
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
  // Writes at the current end of a file being written.
  bool writeHere(std::span<const std::uint8_t> bytes);
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool seekTo(std::uint64_t offset);
  // True when `length` bytes from `offset` lie inside the file (64-bit arithmetic).
  bool inside(std::uint64_t offset, std::uint64_t length) const {
    return offset <= fileSize && length <= fileSize - offset;
  }

  // --- the container
  std::uint16_t version = kWrittenVersion;
  Layout layout = Layout::kMasked;
  bool swapped = false;
  std::vector<RasterDirectoryEntry> directory;
  RasterHeader header;
  RasterRecord1 record1;
  std::int32_t resolution1000000 = 0;  // record 20
  std::int32_t j1000000 = 0;
  std::uint8_t k = 0;
  std::int32_t colours = 0;  // record 20's, else the header's
  std::array<std::uint8_t, 64> record30{};
  bool infoWritten = false;

  // The channels read once from the file (channel records and the level matrix are made
  // from them when the file has none), or the channels a written file holds.
  bool channelsLoaded = false;
  std::vector<RasterChannel> channels;
  bool channelsWritten = false;  // a tag-7 entry was written

  // --- the lines
  std::size_t blocksPerLine = 0;
  std::uint64_t firstLineOffset = 0;
  bool sampleMask = true;
  bool pending = true;  // tables still to be loaded (reading) or line area to reserve (writing)
  std::vector<std::uint64_t> lineOffsets;      // height + 1 when loaded
  std::size_t knownLines = 0;                  // version 1: offsets known for lines 0..knownLines-1
  std::size_t linesWalked = 0;                 // version 1: lines stepped over to find a line
  std::vector<std::uint16_t> blockLengths;     // written blocks, line after line
  std::uint64_t blocksWritten = 0;
  std::uint64_t nextBlockOffset = 0;           // sequential block reading
  bool blockReadingStarted = false;
  std::vector<std::uint8_t> lineBuffer;        // width x 3 + 600 bytes

  std::size_t lineBufferLength() const { return static_cast<std::size_t>(header.width) * 3 + 600; }
  // The version-1, 6, 7 and 8 files store run lengths, not run lengths minus one.
  bool legacyRuns() const { return layout == Layout::kLegacy512 || layout == Layout::kLegacy128; }
  const RasterDirectoryEntry* entry(int tag) const;
};

}  // namespace raster
