/*
 * Reads and writes a tagged raster file made of a short head (magic and version), a locator that
 * points to a directory of tagged entries, fixed records, and image lines stored as
 * length-prefixed blocks. Opening a file for reading matches the magic in either byte order to set
 * the swapped flag. It then picks a layout from the version. Versions 2 and 12 are read through
 * the directory, version 14 through the same directory with its bytes masked, and versions 1 and
 * 6-8 by building directory entries from their fixed legacy headers. A file opened for writing
 * starts with a zeroed head, and CloseRasterFile completes it through finish. CopyRasterFile
 * chains opening, record copying, raw block copying and closing.
 */
#include "foundation/raster/tagged_raster_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <sys/stat.h>

#include "foundation/raster/raster_file_handle.h"
#include "foundation/raster/raster_lines.h"
#include "platform/byte_order.h"

using namespace raster;
using colour_chart::StoredOrder;

namespace raster {

// ---------------------------------------------------------------------------------------
// The mask of version-14 files. Made once and fixed for good, since every file written
// with it can only be read with the same bytes: byte i is the top byte of x(i + 1) of the
// generator x(n + 1) = x(n) x 1664525 + 1013904223 mod 2^32, x(0) = 0x574D5846 ("WMXF").
namespace {
constexpr std::uint8_t kMaskTable[kMaskLength] = {
    0x1B, 0x4E, 0xAD, 0x17, 0xCF, 0xAC, 0x59, 0x1E, 0x2D, 0xD5, 0x22, 0xC0, 0x37, 0x6C, 0xF6, 0xB4,
    0xAA, 0xE6, 0x54, 0xE6, 0xF6, 0x5E, 0xDC, 0xEC, 0x57, 0x49, 0x5F, 0xDE, 0xEB, 0xEA, 0xE2, 0xAF,
    0xB7, 0xD2, 0x2B, 0x5C, 0xEB, 0xD5, 0xCA, 0x7F, 0xE1, 0x22, 0xB3, 0x1F, 0x9F, 0x7D, 0xD5, 0xD0,
    0xE3, 0xC8, 0x5B, 0x71, 0xF1, 0x53, 0x61, 0x2C, 0xB8, 0xA6, 0x5E, 0x75, 0x04, 0xB3, 0x97, 0x2F,
    0xCB, 0xB1, 0x41, 0x45, 0xC9, 0x04, 0x34, 0x46, 0x0C, 0xF7, 0x5E, 0xE0, 0x11, 0x2B, 0x4F, 0x4A,
    0x95, 0xFC, 0x7E, 0xEC, 0x44, 0x4D, 0x40, 0xE7, 0xDF, 0x65, 0x7D, 0x41, 0x93, 0xE3, 0x92, 0xD1,
    0x83, 0xEE, 0x07, 0x46, 0xCF, 0x1B, 0xFB, 0xC9, 0x95, 0xBC, 0x60, 0x26, 0xBD, 0x8C, 0x78, 0x78,
    0x81, 0xF0, 0x37, 0xC7, 0x07, 0x36, 0x62, 0x0F, 0x85, 0x97, 0x98, 0x9D, 0xB8, 0xD8, 0xA9, 0xC5,
};
}  // namespace

// Masking and unmasking are the same XOR, so this one call serves both reading and writing. The
// table index restarts at zero for every span, so the locator, the directory and each fixed record
// are masked from their own first byte.
void applyMask(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= kMaskTable[i % kMaskLength];
}

// Swapped means the magic was found reversed, so the file is big-endian. Both load helpers then
// read big-endian and otherwise read little-endian.
std::uint16_t load16(std::span<const std::uint8_t> bytes, std::size_t offset, bool swapped) {
  return swapped ? platform::loadBE<std::uint16_t>(bytes, offset) : platform::loadLE<std::uint16_t>(bytes, offset);
}

std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t offset, bool swapped) {
  return swapped ? platform::loadBE<std::uint32_t>(bytes, offset) : platform::loadLE<std::uint32_t>(bytes, offset);
}

// ---------------------------------------------------------------------------------------
// The stream

bool RasterFileHandle::seekTo(std::uint64_t offset) {
  // The cached position matches the stream after every read and write, so reading or writing
  // adjacent spans in sequence needs no seek.
  if (offset == position) return true;
  // Offsets above the off_t maximum are refused before the cast, which would otherwise turn them
  // into a wrong or negative offset.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      fseeko(stream.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
    return false;
  position = offset;
  return true;
}

bool RasterFileHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  // Spans that inside rejects fail with errno set to kRasterFileUnreadable, and the stream is not
  // touched.
  if (!inside(offset, bytes.size())) {
    errno = kRasterFileUnreadable;
    return false;
  }
  if (!seekTo(offset)) return false;
  const std::size_t done = std::fread(bytes.data(), 1, bytes.size(), stream.get());
  // Position advances by the bytes actually moved, so it still matches the stream after a short
  // read.
  position += done;
  if (done != bytes.size()) {
    // A short read without a stream error is an early end of file and is reported as unreadable. A
    // real read error leaves errno as the read left it. clearerr resets the stream flags so later
    // reads start clean.
    if (!std::ferror(stream.get())) errno = kRasterFileUnreadable;
    std::clearerr(stream.get());
    return false;
  }
  return true;
}

bool RasterFileHandle::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!seekTo(offset)) return false;
  const std::size_t done = std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  position += done;
  if (done != bytes.size()) {
    std::clearerr(stream.get());
    return false;
  }
  return true;
}

// The directory stores offsets as 32 bits, so nothing may end past 2^32 - 1. For example, 32 bytes
// written at position 0xFFFFFFF0 fail with EFBIG.
bool RasterFileHandle::writeHere(std::span<const std::uint8_t> bytes) {
  // Directory offsets are 32 bits wide.
  if (position + bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    errno = EFBIG;
    return false;
  }
  return writeAt(position, bytes);
}

// This is a linear scan. When two entries share a tag, the first one wins, and nullptr means the
// tag is absent.
const RasterDirectoryEntry* RasterFileHandle::entry(int tag) const {
  for (const RasterDirectoryEntry& found : directory)
    if (found.tag == tag) return &found;
  return nullptr;
}

}  // namespace raster

void RasterFileCloser::operator()(RasterFileHandle* handle) const { delete handle; }

// ---------------------------------------------------------------------------------------
// Opening

namespace {

// Finding these bytes in reverse order at offset 0 marks a big-endian file.
constexpr std::uint8_t kMagic[4] = {'W', 'M', 'X', 'F'};

// swapPair and reverse4 turn big-endian 16- and 32-bit fields of a legacy header into
// little-endian in place. Offsets whose field would run past the span are skipped.
void swapPair(std::span<std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 <= bytes.size()) std::swap(bytes[offset], bytes[offset + 1]);
}
void reverse4(std::span<std::uint8_t> bytes, std::size_t offset) {
  if (offset + 4 <= bytes.size()) std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// Header fields sit at fixed offsets: 32-bit width, height, c and d at 0-12, 16-bit resolution100
// and colours at 16 and 18, the sample bit count at 20 and the flags at 21.
RasterHeader headerFrom(std::span<const std::uint8_t> bytes, bool swapped) {
  RasterHeader header;
  header.width = static_cast<std::int32_t>(load32(bytes, 0, swapped));
  header.height = static_cast<std::int32_t>(load32(bytes, 4, swapped));
  header.c = static_cast<std::int32_t>(load32(bytes, 8, swapped));
  header.d = static_cast<std::int32_t>(load32(bytes, 12, swapped));
  header.resolution100 = load16(bytes, 16, swapped);
  header.colours = load16(bytes, 18, swapped);
  header.sampleBits = bytes[20];
  // A big-endian file laid the flag bits out from the top of the byte.
  const std::uint8_t flags = swapped ? static_cast<std::uint8_t>((bytes[21] >> 5) | (bytes[21] << 3)) : bytes[21];
  header.formFlags = flags & 0x07;
  return header;
}

// Reads a fixed record of up to `length` bytes (shorter records as far as they go), masked
// in version 14. Absent: all zero.
bool readFixedRecord(RasterFileHandle& handle, int tag, std::span<std::uint8_t> out) {
  // The element size serves as the record length and the count is not used. A record longer than
  // out is cut to out's size.
  std::fill(out.begin(), out.end(), 0);
  const RasterDirectoryEntry* found = handle.entry(tag);
  if (!found) return true;
  const std::size_t length = std::min<std::size_t>(found->elementSize, out.size());
  if (!handle.readAt(found->offset, out.first(length))) return false;
  if (handle.layout == Layout::kMasked) applyMask(out.first(length));
  return true;
}

// The locator holds a 16-bit entry count at byte 0 and a 32-bit directory offset at byte 4. Each
// entry holds a tag byte, a 24-bit count in bytes 1-3, a 32-bit offset at 4 and a 16-bit element
// size at 8.
bool openDirectory(RasterFileHandle& handle) {
  std::array<std::uint8_t, kLocatorLength> locator{};
  if (!handle.readAt(kHeadLength, locator)) return fail();
  if (handle.layout == Layout::kMasked) applyMask(locator);
  const std::uint16_t count = load16(locator, 0, handle.swapped);
  const std::uint32_t offset = load32(locator, 4, handle.swapped);
  // Capping the count bounds the allocation for the entry bytes before any of them are read.
  if (count > kMaxDirectoryEntries) return fail();
  std::vector<std::uint8_t> entries(count * kEntryLength);
  if (!handle.readAt(offset, entries)) return fail();
  if (handle.layout == Layout::kMasked) applyMask(entries);
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> stored = std::span(entries).subspan(i * kEntryLength, kEntryLength);
    RasterDirectoryEntry entry;
    entry.tag = stored[0];
    // The 24-bit count follows the file's byte order. For example, stored bytes 00 01 02 give 258
    // when swapped and 0x020100 otherwise.
    entry.count = handle.swapped ? (std::uint32_t{stored[1]} << 16 | std::uint32_t{stored[2]} << 8 | stored[3])
                                 : (std::uint32_t{stored[1]} | std::uint32_t{stored[2]} << 8 | std::uint32_t{stored[3]} << 16);
    entry.offset = load32(stored, 4, handle.swapped);
    entry.elementSize = load16(stored, 8, handle.swapped);
    handle.directory.push_back(entry);
  }

  // Only the header record is required. Records 1, 20 and 30 read as zeros when they are absent.
  if (!handle.entry(kHeaderTag)) return fail();
  std::array<std::uint8_t, kHeaderLength> header{};
  std::array<std::uint8_t, kRecord1Length> record1{};
  std::array<std::uint8_t, kRecord20Length> record20{};
  if (!readFixedRecord(handle, kHeaderTag, header) || !readFixedRecord(handle, kRecord1Tag, record1) ||
      !readFixedRecord(handle, kRecord20Tag, record20) || !readFixedRecord(handle, kRecord30Tag, handle.record30))
    return fail();
  handle.header = headerFrom(header, handle.swapped);
  const bool swapped = handle.swapped;
  // Value E and the reserved byte after it were stored as one 16-bit word.
  handle.record1 = {record1[swapped ? 1 : 0], static_cast<std::int32_t>(load32(record1, 4, swapped)),
                    static_cast<std::int32_t>(load32(record1, 8, swapped)),
                    static_cast<std::int32_t>(load32(record1, 12, swapped)),
                    static_cast<std::int32_t>(load32(record1, 16, swapped))};
  handle.resolution1000000 = static_cast<std::int32_t>(load32(record20, 0, swapped));
  handle.j1000000 = static_cast<std::int32_t>(load32(record20, 4, swapped));
  handle.k = record20[9];
  handle.colours = static_cast<std::int32_t>(load32(record20, 12, swapped));
  // When the line-offsets table has entries, its first 32-bit value gives the first line's offset.
  // Otherwise firstLineOffset keeps its prior value.
  if (const RasterDirectoryEntry* lines = handle.entry(kLineOffsetsTag); lines && lines->count > 0) {
    std::array<std::uint8_t, 4> first{};
    if (!handle.readAt(lines->offset, first)) return fail();
    handle.firstLineOffset = load32(first, 0, swapped);
  }
  return true;
}

// The 512-byte header of version 1, turned into the 128-byte form of versions 6-8.
std::array<std::uint8_t, 128> legacyHeaderFromVersion1(std::span<const std::uint8_t> old, bool swapped) {
  std::array<std::uint8_t, 128> header{};
  // A big-endian double cannot be trusted to mean anything here: it reads as 10.
  const double resolution = swapped ? 10.0 : platform::loadLE<double>(old, 40);
  const double scaled = std::isfinite(resolution) ? std::clamp(resolution * 100.0, 0.0, 65535.0) : 0.0;
  platform::storeLE(std::span(header), 0, static_cast<std::uint16_t>(scaled));
  platform::storeLE(std::span(header), 2, load16(old, 50, swapped));
  platform::storeLE(std::span(header), 4, load16(old, 48, swapped));
  platform::storeLE(std::span(header), 6, load16(old, 54, swapped));
  platform::storeLE(std::span(header), 8, load16(old, 52, swapped));
  platform::storeLE(std::span(header), 10, static_cast<std::uint16_t>(old[383] << 8));
  platform::storeLE(std::span(header), 12, load16(old, 390, swapped));
  platform::storeLE(std::span(header), 14, load16(old, 388, swapped));
  platform::storeLE(std::span(header), 16, load16(old, 386, swapped));
  platform::storeLE(std::span(header), 18, load16(old, 384, swapped));
  platform::storeLE(std::span(header), 20, static_cast<std::uint16_t>(old[58]));
  platform::storeLE(std::span(header), 22, static_cast<std::uint16_t>(old[382]));
  return header;
}

bool addLegacyEntry(RasterFileHandle& handle, int tag, std::uint64_t count, std::uint64_t offset,
                    std::uint16_t elementSize) {
  // Counts above kMaxCount and offsets above 32 bits are refused so that every legacy entry fits
  // the directory's fields.
  if (count > kMaxCount || offset > std::numeric_limits<std::uint32_t>::max()) return false;
  handle.directory.push_back(
      {static_cast<std::uint8_t>(tag), static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(offset), elementSize});
  return true;
}

// p walks through the file section by section and ends at the first image line. Header and record1
// entries get offset 0 because their values are filled into the handle directly from the legacy
// header.
bool openLegacy(RasterFileHandle& handle, std::uint8_t headByte6) {
  const bool swapped = handle.swapped;
  const bool version1 = handle.layout == Layout::kLegacy512;
  std::array<std::uint8_t, 128> legacy{};
  std::uint8_t paletteBlocks = 0;
  bool formFlagsFollow = false;
  std::uint64_t p = 0;
  if (version1) {
    std::array<std::uint8_t, 512> old{};
    if (!handle.readAt(kHeadLength, old)) return fail();
    legacy = legacyHeaderFromVersion1(old, swapped);
    paletteBlocks = old[57];
    formFlagsFollow = old[56] != 0;
    p = kHeadLength + old.size();
  } else {
    if (!handle.readAt(kHeadLength, legacy)) return fail();
    // In big-endian files of versions 6-8, bytes 0-23 are twelve 16-bit words and bytes 24-47 are
    // six 32-bit section sizes. After this swap, the u16 and i32 lambdas can read little-endian.
    if (swapped) {
      for (std::size_t offset = 0; offset < 24; offset += 2) swapPair(legacy, offset);
      for (std::size_t offset = 24; offset < 48; offset += 4) reverse4(legacy, offset);
    }
    p = kHeadLength + legacy.size();
  }
  auto u16 = [&](std::size_t offset) { return platform::loadLE<std::uint16_t>(legacy, offset); };
  auto i32 = [&](std::size_t offset) { return platform::loadLE<std::int32_t>(legacy, offset); };

  RasterHeader& header = handle.header;
  header.resolution100 = u16(0);
  header.width = u16(2);
  header.height = u16(4);
  header.c = u16(6);
  header.d = u16(8);
  header.formFlags = u16(10) & 0x07;
  header.colours = u16(20);
  // The sample bit count is fixed per version (1 gives 8, 6 gives 9, 7 gives 12). Version 8 takes
  // it from head byte 6.
  header.sampleBits = handle.version == 1 ? 8 : handle.version == 6 ? 9 : handle.version == 7 ? 12 : headByte6;
  // Word 10 packs the form flags in its low three bits and the first record1 value in its high
  // byte.
  handle.record1 = {static_cast<std::uint8_t>(u16(10) >> 8), u16(12), u16(14), u16(16), u16(18)};
  const std::uint64_t colours = header.colours;
  const std::uint16_t texts = u16(22);
  // The six section sizes at 24-44 are added to p below, so a negative one fails the open.
  for (std::size_t offset = 24; offset <= 44; offset += 4)
    if (i32(offset) < 0) return fail();

  // The records lie one after another in a fixed order.
  bool placed = addLegacyEntry(handle, kHeaderTag, 1, 0, kHeaderLength) &&
                addLegacyEntry(handle, kRecord1Tag, 1, 0, kRecord1Length) &&
                addLegacyEntry(handle, kPaletteTag, colours, p, kLegacyColourLength);
  // The palette is followed by 1024 more entries per palette block. For example, 256 colours and 1
  // block skip 1280 entries.
  p += (colours + 1024u * paletteBlocks) * kLegacyColourLength;
  if (texts != 0) {
    placed = placed && addLegacyEntry(handle, kTextTag, texts, p, 128);
    p += std::uint64_t{texts} * 128;
  }
  // The version 1 flag block takes the form flags from its third byte and occupies 576 bytes in
  // all.
  if (version1 && formFlagsFollow) {
    std::array<std::uint8_t, 4> flags{};
    if (!handle.readAt(p, flags)) return fail();
    header.formFlags = flags[2] & 0x07;
    p += 576;
  }
  p += static_cast<std::uint64_t>(i32(24));
  // The first channel section gets an entry only if its whole elements lie inside the file and
  // each element's second byte is nonzero. p advances by the full size either way.
  if (const auto size = static_cast<std::uint64_t>(i32(28)); size != 0) {
    const std::uint64_t count = size / kFirstChannelForm;
    bool valid = count > 0 && handle.inside(p, count * kFirstChannelForm);
    for (std::uint64_t i = 0; valid && i < count; ++i) {
      std::array<std::uint8_t, 2> head{};
      if (!handle.readAt(p + i * kFirstChannelForm, head)) return fail();
      valid = head[1] != 0;
    }
    if (valid) placed = placed && addLegacyEntry(handle, kChannelsTag, count, p, kFirstChannelForm);
    p += size;
  }
  // A size that is not a multiple of the short form uses the long form. Fewer than two elements
  // add no entry. If both channel sections add entries, entry() returns the first section's.
  if (const auto size = static_cast<std::uint64_t>(i32(32)); size > 1) {
    const std::size_t element = size % kShortChannelForm != 0 ? kLongChannelForm : kShortChannelForm;
    const std::uint64_t count = size / element;
    if (count >= 2)
      placed = placed && addLegacyEntry(handle, kChannelsTag, count, p, static_cast<std::uint16_t>(element));
    p += size;
  }
  p += static_cast<std::uint64_t>(i32(36)) + static_cast<std::uint64_t>(i32(40));
  if (const auto size = static_cast<std::uint64_t>(i32(44)); size != 0) {
    // Each patch set is a set head plus one patch colour per palette colour, and the count is the
    // number of whole sets in the section.
    const std::uint64_t set = colours * kLegacyPatchColourLength + kLegacySetHeadLength;
    placed = placed && addLegacyEntry(handle, kLegacyPatchSetsTag, size / set, p, PatchSet::kHeadLength);
    p += size;
  }
  // Versions 6-8 keep a 4-byte line-offset table followed by a 2-byte length for each block, with
  // ceil(width / kBlockSamples) blocks per line. Version 1 has neither, so its image starts right
  // after the earlier sections.
  if (!version1) {
    const std::uint64_t height = header.height;
    const std::uint64_t blocks = (static_cast<std::uint64_t>(header.width) + kBlockSamples - 1) / kBlockSamples;
    placed = placed && addLegacyEntry(handle, kLineOffsetsTag, height, p, 4) &&
             addLegacyEntry(handle, kBlockLengthsTag, blocks * height, p + height * 4, 2);
    p += height * 4 + blocks * height * 2;
  }
  if (!placed) return fail();
  handle.firstLineOffset = p;
  return true;
}

bool knownVersion(std::uint16_t version) {
  switch (version) {
    case 1: case 2: case 6: case 7: case 8: case 12: case 14:
      return true;
    default:
      return false;
  }
}

bool openForReading(RasterFileHandle& handle) {
  struct stat status {};
  if (fstat(fileno(handle.stream.get()), &status) != 0) return false;
  // Only regular files are accepted. fileSize is stored here, before the first read through
  // readAt.
  if (!S_ISREG(status.st_mode)) return fail();
  handle.fileSize = static_cast<std::uint64_t>(status.st_size);

  std::array<std::uint8_t, kHeadLength> head{};
  if (!handle.readAt(0, head)) return fail();
  if (std::equal(head.begin(), head.begin() + 4, std::begin(kMagic)))
    handle.swapped = false;
  else if (std::equal(head.begin(), head.begin() + 4, std::rbegin(kMagic)))
    handle.swapped = true;
  else
    return fail();
  handle.version = load16(head, 4, handle.swapped);
  if (!knownVersion(handle.version)) return fail();
  handle.layout = handle.version == 1                          ? Layout::kLegacy512
                  : handle.version >= 6 && handle.version <= 8 ? Layout::kLegacy128
                  : handle.version == 14                       ? Layout::kMasked
                                                               : Layout::kDirectory;
  const bool opened = handle.layout == Layout::kDirectory || handle.layout == Layout::kMasked
                          ? openDirectory(handle)
                          : openLegacy(handle, head[handle.swapped ? 7 : 6]);  // bytes 6-7 swap as a word
  if (!opened) return fail();

  RasterHeader& header = handle.header;
  // Width, height and sample bits are checked here for every layout, since the legacy and
  // directory paths fill the header differently.
  if (header.width < 1 || header.width > kMaxWidth || header.height < 1 || header.height > kMaxHeight ||
      header.sampleBits < 1 || header.sampleBits > 24)
    return fail();
  handle.blocksPerLine = (static_cast<std::size_t>(header.width) + kBlockSamples - 1) / kBlockSamples;
  // A d beyond the height clears both c and d.
  if (header.d > header.height) header.c = header.d = 0;
  // The colour count from record 20 takes precedence, and zero falls back to the header's count.
  if (handle.colours == 0) handle.colours = header.colours;
  if (handle.colours < 0 || handle.colours > kMaxColours) return fail();
  handle.pending = true;
  return true;
}

}  // namespace

RasterFile OpenRasterFile(const std::string& path, std::string mode) {
  // Binary mode is always forced, so "r" becomes "rb". A mode that starts with neither 'r' nor 'w'
  // fails with EINVAL.
  if (mode.find('b') == std::string::npos) mode += 'b';
  const bool reading = !mode.empty() && mode[0] == 'r';
  if (!reading && (mode.empty() || mode[0] != 'w')) {
    errno = EINVAL;
    return nullptr;
  }
  RasterFile handle(new RasterFileHandle);
  handle->stream.reset(std::fopen(path.c_str(), mode.c_str()));
  if (!handle->stream) return nullptr;
  if (reading) {
    if (!openForReading(*handle)) {
      // errno is saved around handle.reset(), because destroying the handle may change it.
      const int error = errno;
      handle.reset();
      errno = error;
      return nullptr;
    }
    return handle;
  }
  handle->writing = true;
  // Head and locator stay zero until the finished file is closed.
  const std::array<std::uint8_t, kHeadLength + kLocatorLength> zeros{};
  if (!handle->writeHere(zeros)) return nullptr;
  return handle;
}

// This returns a copy, which stays valid when a later push_back reallocates the directory vector.
std::optional<RasterDirectoryEntry> FindRasterEntry(const RasterFileHandle& handle, int tag) {
  if (const RasterDirectoryEntry* found = handle.entry(tag)) return *found;
  return std::nullopt;
}

int GetRasterRecordCount(const RasterFileHandle& handle, int tag) {
  const RasterDirectoryEntry* found = handle.entry(tag);
  // An absent tag counts as zero records.
  return found ? static_cast<int>(found->count) : 0;
}

std::uint16_t RasterFileVersion(const RasterFileHandle& handle) { return handle.version; }
bool RasterFileSwapped(const RasterFileHandle& handle) { return handle.swapped; }

// ---------------------------------------------------------------------------------------
// Closing

namespace {

// Values are always appended in little-endian order, whatever the order of the file that was read.
template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  platform::storeLE(std::span(bytes), at, value);
}

// Directory, locator, line tables and last the head: a file cut short anywhere before
// keeps a zero head and is never taken for a finished one.
bool finish(RasterFileHandle& handle) {
  // The directory goes right after the last record or block written. Each entry is a tag, a 24-bit
  // little-endian count, a 32-bit offset, a 16-bit element size and two zero bytes.
  const std::uint64_t directoryOffset = handle.position;
  std::vector<std::uint8_t> directory;
  for (const RasterDirectoryEntry& entry : handle.directory) {
    directory.push_back(entry.tag);
    for (int shift = 0; shift < 24; shift += 8) directory.push_back(static_cast<std::uint8_t>(entry.count >> shift));
    append(directory, entry.offset);
    append(directory, entry.elementSize);
    append(directory, std::uint16_t{0});
  }
  applyMask(directory);
  if (!handle.writeHere(directory)) return false;

  std::vector<std::uint8_t> locator;
  // This layout matches what openDirectory reads: the entry count at byte 0 and the directory
  // offset at byte 4.
  append(locator, static_cast<std::uint16_t>(handle.directory.size()));
  append(locator, std::uint16_t{0});
  append(locator, static_cast<std::uint32_t>(directoryOffset));
  applyMask(locator);
  if (!handle.writeAt(kHeadLength, locator)) return false;

  const RasterDirectoryEntry* lengthsEntry = handle.entry(kBlockLengthsTag);
  const RasterDirectoryEntry* offsetsEntry = handle.entry(kLineOffsetsTag);
  if (!lengthsEntry || !offsetsEntry) return false;
  std::vector<std::uint8_t> lengths, offsets;
  std::uint64_t lineOffset = handle.firstLineOffset;
  for (std::size_t line = 0; line < static_cast<std::size_t>(handle.header.height); ++line) {
    append(offsets, static_cast<std::uint32_t>(lineOffset));
    for (std::size_t block = 0; block < handle.blocksPerLine; ++block) {
      const std::uint16_t length = handle.blockLengths[line * handle.blocksPerLine + block];
      append(lengths, length);
      lineOffset += length;
    }
  }
  if (!handle.writeAt(lengthsEntry->offset, lengths) || !handle.writeAt(offsetsEntry->offset, offsets)) return false;

  // The head is written last and then flushed, so a failure before this point leaves the zero head
  // in place.
  std::vector<std::uint8_t> head(std::begin(kMagic), std::end(kMagic));
  append(head, kWrittenVersion);
  append(head, std::uint16_t{0});
  return handle.writeAt(0, head) && std::fflush(handle.stream.get()) == 0;
}

}  // namespace

// A null handle returns 1. finish runs only for a file opened for writing whose info is written
// and whose every block has arrived. Any other file is closed as it stands.
int CloseRasterFile(RasterFile handle) {
  if (!handle) return 1;
  int result = 0;
  const std::uint64_t imageBlocks = handle->blocksPerLine * static_cast<std::uint64_t>(handle->header.height);
  if (handle->writing && handle->infoWritten && handle->blocksWritten == imageBlocks && !finish(*handle)) result = 1;
  // release hands the stream to fclose, so destroying the handle does not close it a second time.
  if (std::fclose(handle->stream.release()) != 0) result = 1;
  return result;
}

// ---------------------------------------------------------------------------------------
// Copying

namespace {

// The records are read and written in this order, one tag at a time.
constexpr int kCopiedTags[] = {kInfoTag,          kPaletteTag,    kTextTag,          kPairsTag,
                               kBytesTag,         kChannelRecordsTag, kPatchSetsTag, kLevelMatrixTag,
                               kColourBlockTag,   kCarriedBlockTag,   kIntArraysTag, kSecondPatchSetsTag};

// This falls back to EIO when a failure left errno at zero.
int lastError() { return errno != 0 ? errno : EIO; }

int copyRecords(RasterFileHandle& source, RasterFileHandle& target) {
  // The channels go over with the level matrix, which writes them after itself.
  RasterRecord channels;
  const int channelCount = ReadRasterRecord(source, kChannelsTag, channels);
  if (channelCount < 0) return lastError();
  // The channels are kept on the target instead of being written here. An empty or absent channel
  // record leaves target.channels untouched.
  if (channelCount > 0) target.channels = std::get<std::vector<RasterChannel>>(channels);

  for (int tag : kCopiedTags) {
    RasterRecord record;
    const int count = ReadRasterRecord(source, tag, record);
    if (count < 0) return lastError();
    if (count == 0) continue;
    if (WriteRasterRecord(target, tag, record) != 0) return lastError();
  }
  return 0;
}

// Blocks are copied raw without decoding. Version 1 has no lengths table, so each of its blocks is
// read with length 0. The progress callback runs after each line, and a false result stops the
// copy with ECANCELED.
int copyLines(RasterFileHandle& source, RasterFileHandle& target, const RasterCopyProgress& progress) {
  const std::size_t blocks = RasterBlocksPerLine(source);
  const auto height = static_cast<std::size_t>(source.header.height);
  std::vector<std::uint16_t> lengths;
  if (source.version != 1) {
    RasterRecord table;
    if (ReadRasterRecord(source, kBlockLengthsTag, table) < 0) return lastError();
    if (auto* stored = std::get_if<std::vector<std::uint16_t>>(&table)) lengths = std::move(*stored);
    // A table shorter than width blocks times height would be indexed out of range in the loop
    // below, so it is refused.
    if (lengths.size() < blocks * height) return kRasterFileUnreadable;
  }
  std::vector<std::uint8_t> buffer(RasterLineBufferLength(source));
  for (std::size_t line = 0; line < height; ++line) {
    for (std::size_t block = 0; block < blocks; ++block) {
      const std::size_t length = lengths.empty() ? 0 : lengths[line * blocks + block];
      const int read = ReadNextBlock(source, buffer, length);
      if (read < 0) return lastError();
      if (WriteRawBlock(target, std::span(buffer).first(static_cast<std::size_t>(read))) != 0) return lastError();
    }
    if (progress && !progress(static_cast<int>(line), static_cast<int>(height))) return ECANCELED;
  }
  return 0;
}

}  // namespace

int CopyRasterFile(const std::string& sourcePath, const std::string& targetPath, const RasterCopyProgress& progress) {
  // errno is cleared so that lastError reports only failures from this call.
  errno = 0;
  RasterFile source = OpenRasterFile(sourcePath, "rb");
  if (!source) return lastError();
  RasterFile target = OpenRasterFile(targetPath, "wb");
  if (!target) return lastError();
  int error = copyRecords(*source, *target);
  if (error == 0) error = copyLines(*source, *target, progress);
  errno = 0;
  // The target is always closed. A close failure replaces any earlier error code, and 0 means the
  // copy succeeded.
  if (CloseRasterFile(std::move(target)) != 0) error = lastError();
  return error;
}
