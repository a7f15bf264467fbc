// The records of a tagged raster file: how each tag is read from any version and byte
// order into its in-memory form, and written into a version-14 file.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/raster/raster_file_handle.h"
#include "foundation/raster/tagged_raster_file.h"
#include "platform/byte_order.h"

using namespace raster;
using colour_chart::StoredOrder;

// ---------------------------------------------------------------------------------------
// Records in memory

namespace {

constexpr std::size_t kDescriptionOffset = 2466;
constexpr std::size_t kNameOffset = 2530;
constexpr std::size_t kTextWidth = 64;
constexpr std::size_t kLegacyValuesOffset = 2434;
constexpr std::size_t kPerLevelOffset = 384;
constexpr std::size_t kPointerSlot = 2636;

}  // namespace

std::string RasterChannel::description() const { return platform::loadFixedText(bytes, kDescriptionOffset, kTextWidth); }
std::string RasterChannel::name() const { return platform::loadFixedText(bytes, kNameOffset, kTextWidth); }
// The adjustment is one signed byte at offset 2627; a stored value outside -100..100 reads as 100,
// so a byte of 0x80 (-128) gives 100 while 0x9C (-100) is kept as -100.
int RasterChannel::adjustment() const {
  const int stored = static_cast<std::int8_t>(bytes[2627]);
  return stored < -100 || stored > 100 ? 100 : stored;
}
std::int16_t RasterChannel::paletteIndex() const { return platform::loadLE<std::int16_t>(bytes, 2632); }
void RasterChannel::setDescription(std::string_view text) {
  platform::storeFixedText(bytes, kDescriptionOffset, kTextWidth, text);
}
void RasterChannel::setName(std::string_view text) { platform::storeFixedText(bytes, kNameOffset, kTextWidth, text); }
// Clamping here means a value written by this setter always reads back unchanged through
// adjustment(); for example 150 is stored as 100 and -300 as -100.
void RasterChannel::setAdjustment(int adjustment) {
  bytes[2627] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(adjustment, -100, 100)));
}
// The display colour takes three bytes, 2629 to 2631, directly before the little-endian palette
// index at 2632, whose two bytes readStoredChannels swaps for big-endian files.
void RasterChannel::setDisplayColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  bytes[2629] = red;
  bytes[2630] = green;
  bytes[2631] = blue;
}
void RasterChannel::setPaletteIndex(std::int16_t index) { platform::storeLE(std::span(bytes), 2632, index); }

// Fills two identical rows of evenly spaced 0..255 levels at bytes 0 and 64, then a 256-byte table
// at 128 giving the nearest level index for each byte value. When the level count lies outside
// kMinLevels..kMaxLevels, the channel is left unchanged.
void raster::BuildLevelTables(RasterChannel& channel) {
  const int levels = channel.levels();
  if (levels < kMinLevels || levels > kMaxLevels) return;
  for (int i = 0; i < levels; ++i) {
    // With 16 levels, level i is i x 255 / 15, giving 0, 17, 34 and so on up to 255; integer
    // division rounds each step down.
    const auto level = static_cast<std::uint8_t>(i * 255 / (levels - 1));
    channel.bytes[static_cast<std::size_t>(i)] = level;
    channel.bytes[64 + static_cast<std::size_t>(i)] = level;
  }
  // Each of the 256 entries is filled only after both level rows are written, so NearestLevel
  // compares against the levels just built.
  for (int value = 0; value < 256; ++value)
    channel.bytes[128 + static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(NearestLevel(channel, value));
}

// A linear scan over at most kMaxLevels levels; the level count is clamped first, so zero or one
// level returns index 0.
int raster::NearestLevel(const RasterChannel& channel, int value) {
  const int levels = std::clamp(channel.levels(), 0, kMaxLevels);
  int best = 0;
  // The strict less-than keeps the lower index on a tie: with levels 0 and 10, a value of 5 gives
  // index 0; with levels 0, 17 and 34, a value of 25 gives index 1 (distance 8 against 9).
  for (int i = 1; i < levels; ++i)
    if (std::abs(channel.level(static_cast<std::size_t>(i)) - value) <
        std::abs(channel.level(static_cast<std::size_t>(best)) - value))
      best = i;
  return best;
}

// Channel record fields are little-endian: a 16-bit level count at 4, two 40-byte texts at 6 and
// 46, then two rows of 64 int32 levels at 86 and 342, and channelRecordFrom puts one more byte at
// 598, right after the second row.
int ChannelRecord::levels() const { return platform::loadLE<std::uint16_t>(bytes, 4); }
std::string ChannelRecord::description() const { return platform::loadFixedText(bytes, 6, 40); }
std::string ChannelRecord::name() const { return platform::loadFixedText(bytes, 46, 40); }
std::int32_t ChannelRecord::level(std::size_t index) const {
  return platform::loadLE<std::int32_t>(bytes, 86 + 4 * index);
}
std::int32_t ChannelRecord::secondLevel(std::size_t index) const {
  return platform::loadLE<std::int32_t>(bytes, 342 + 4 * index);
}


// ---------------------------------------------------------------------------------------
// Reading

namespace {

// Both helpers do nothing when the field would run past the span, and turn a big-endian field into
// little-endian in place.
void swapPair(std::span<std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 <= bytes.size()) std::swap(bytes[offset], bytes[offset + 1]);
}

void reverse4(std::span<std::uint8_t> bytes, std::size_t offset) {
  if (offset + 4 <= bytes.size())
    std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// A handle marked swapped holds a big-endian file; ColorPatchRecord::fromStored uses this order to
// decode each stored patch.
StoredOrder orderOf(const RasterFileHandle& handle) {
  return handle.swapped ? StoredOrder::kBigEndian : StoredOrder::kLittleEndian;
}

// Reads the file from an offset onward, every read checked against the file.
class Cursor {
 public:
  // Reads go through the handle at a running offset; the offset advances only after a successful
  // read or skip, so a failed step leaves the cursor where it was.
  Cursor(RasterFileHandle& handle, std::uint64_t offset) : handle_(handle), offset_(offset) {}

  bool read(std::span<std::uint8_t> bytes) {
    if (!handle_.readAt(offset_, bytes)) return false;
    offset_ += bytes.size();
    return true;
  }
  // The range is checked against the file before the vector is resized, so a length taken from a
  // damaged entry fails instead of allocating that many bytes.
  bool read(std::vector<std::uint8_t>& bytes, std::uint64_t length) {
    if (!handle_.inside(offset_, length)) return fail();
    bytes.resize(static_cast<std::size_t>(length));
    return read(std::span(bytes));
  }
  // Reads `length` bytes and keeps the first out.size() (the rest of out zero).
  bool readCut(std::span<std::uint8_t> out, std::size_t length) {
    // `out` is zeroed before reading, so it stays all zero when the read fails; with a 36-byte
    // `out` and a length of 40, the first 36 bytes are kept and the cursor moves 40 bytes on.
    std::fill(out.begin(), out.end(), 0);
    std::vector<std::uint8_t> stored;
    if (!read(stored, length)) return false;
    std::copy_n(stored.begin(), std::min(length, out.size()), out.begin());
    return true;
  }
  bool skip(std::uint64_t length) {
    if (!handle_.inside(offset_, length)) return fail();
    offset_ += length;
    return true;
  }

 private:
  RasterFileHandle& handle_;
  std::uint64_t offset_;
};

// All elements of an entry as stored, checked against the file before anything is made.
bool readEntryBytes(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<std::uint8_t>& bytes) {
  // count x elementSize is formed in 64 bits, so the product cannot wrap before the cursor checks
  // it against the file.
  return Cursor(handle, entry.offset).read(bytes, std::uint64_t{entry.count} * entry.elementSize);
}

bool validLevels(int levels) { return levels >= kMinLevels && levels <= kMaxLevels; }

// Needs elementSize of at least 4, which readPalette checks. Legacy layouts store three colour
// bytes, so their entries get 0 in the first slot; other layouts copy all four stored bytes.
std::vector<PaletteEntry> paletteFrom(const RasterFileHandle& handle, std::span<const std::uint8_t> bytes,
                                      std::size_t count, std::size_t elementSize) {
  std::vector<PaletteEntry> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* stored = bytes.data() + i * elementSize;
    palette[i] = handle.layout == Layout::kLegacy512 || handle.layout == Layout::kLegacy128
                     ? PaletteEntry{0, stored[0], stored[1], stored[2]}
                     : PaletteEntry{stored[0], stored[1], stored[2], stored[3]};
  }
  return palette;
}

int readPalette(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<PaletteEntry>& out) {
  // Entries narrower than four bytes are rejected before anything is read.
  if (entry.elementSize < 4) return fail(), -1;
  std::vector<std::uint8_t> bytes;
  if (!readEntryBytes(handle, entry, bytes)) return -1;
  out = paletteFrom(handle, bytes, entry.count, entry.elementSize);
  return static_cast<int>(entry.count);
}

// The colour word of a legacy colour record: colour in the low 24 bits, flags above. A
// big-endian file holds the colour in its top 24 bits and the flag bits reversed below.
std::uint32_t legacyColourWord(std::span<const std::uint8_t> record, bool swapped) {
  // A little-endian file already stores the word in the in-memory form.
  if (!swapped) return platform::loadLE<std::uint32_t>(record, 44);
  const std::uint32_t stored = platform::loadBE<std::uint32_t>(record, 44);
  std::uint32_t word = stored >> 8;
  // Bits 0x80, 0x40, 0x20 and 0x10 of the stored word become bits 24 to 27; for example, stored
  // 0xAABBCC40 gives 0x02AABBCC, with bit 25 set.
  for (int bit = 0; bit < 4; ++bit)
    if (stored & (0x80u >> bit)) word |= 1u << (24 + bit);
  // The low four stored bits move unchanged to bits 28 to 31.
  word |= (stored & 0x0Fu) << 28;
  return word;
}

// A patch made from an 80-byte legacy colour record.
ColorPatchRecord patchFromLegacyColour(std::span<const std::uint8_t> record, bool swapped) {
  // Bytes 0 to 2 give the display colour, 4 to 43 the name and 44 the colour word; a set Lab bit
  // wins over the RGB bit, and with neither set the patch keeps no kind and no values.
  constexpr std::uint32_t kRgbBit = 1u << 25;
  constexpr std::uint32_t kLabBit = 1u << 27;
  ColorPatchRecord patch;
  patch.setDisplayColour(record[0], record[1], record[2]);
  patch.setPresent(true);
  patch.setName(platform::loadFixedText(record, 4, 40));
  const std::uint32_t word = legacyColourWord(record, swapped);
  // The three Lab values are floats at 48, 52 and 56, read in the file's byte order.
  if (word & kLabBit) {
    patch.setKind(colour_chart::kLabValues);
    for (std::size_t i = 0; i < 3; ++i)
      patch.setFloatValue(i, swapped ? platform::loadBE<float>(record, 48 + 4 * i)
                                     : platform::loadLE<float>(record, 48 + 4 * i));
  } else if (word & kRgbBit) {
    // The RGB values are the colour word's three low bytes, highest first, so 0xAABBCC gives 0xAA,
    // 0xBB, 0xCC.
    patch.setKind(colour_chart::kRgbValues);
    patch.setIntValue(0, static_cast<std::int32_t>((word >> 16) & 0xFF));
    patch.setIntValue(1, static_cast<std::int32_t>((word >> 8) & 0xFF));
    patch.setIntValue(2, static_cast<std::int32_t>(word & 0xFF));
  }
  return patch;
}

// Only channels with an empty name are renamed, and only after a successful read.
void nameUnnamedChannels(std::vector<RasterChannel>& channels) {
  for (RasterChannel& channel : channels)
    if (channel.name().empty()) {
      char name[8];
      // A channel with 4 levels becomes "#04", one with 16 becomes "#16"; snprintf keeps the text
      // inside the 8-byte buffer.
      std::snprintf(name, sizeof name, "#%02d", channel.levels());
      channel.setName(name);
    }
}

// Directory versions: each channel as stored, then its level map and maybe a pad byte.
int readStoredChannels(RasterFileHandle& handle, const RasterDirectoryEntry& entry,
                       std::vector<RasterChannel>& out) {
  // At most kMaxChannels channels are accepted; each stored element is the channel record, then
  // one level-map byte per palette colour, then maybe one pad byte.
  const std::uint64_t colours = static_cast<std::uint64_t>(handle.colours);
  const std::uint64_t count = entry.count;
  if (count > kMaxChannels) return fail(), -1;
  // Files from elsewhere pad by this rule; the files this system writes agree with it.
  const std::uint64_t pad = colours % 2 == 1 && count % 2 == 1 && handle.firstLineOffset % 2 == 0 ? 1 : 0;
  // The stride adds the level map and pad to the entry's element size: with 5 colours and 3
  // channels in a file whose first line starts at an even offset, each element is elementSize + 5
  // + 1 bytes.
  const std::uint64_t element = entry.elementSize + colours + pad;
  std::vector<std::uint8_t> bytes;
  if (!Cursor(handle, entry.offset).read(bytes, count * element)) return -1;
  std::vector<RasterChannel> channels(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* stored = bytes.data() + i * element;
    RasterChannel& channel = channels[i];
    // A stored record longer than RasterChannel::kLength is cut to it; the map bytes are taken
    // from after the full stored record either way.
    std::copy_n(stored, std::min<std::size_t>(entry.elementSize, RasterChannel::kLength), channel.bytes.begin());
    // Only the two 16-bit fields at 2432 and 2632 are turned to little-endian; the other bytes are
    // kept as stored.
    if (handle.swapped) {
      swapPair(channel.bytes, 2432);
      swapPair(channel.bytes, 2632);
    }
    // The four bytes at kPointerSlot are cleared on reading, as writeChannels clears them on
    // writing, so nothing stored there reaches the caller.
    std::fill_n(channel.bytes.begin() + kPointerSlot, 4, 0);
    channel.levelMap.assign(stored + entry.elementSize, stored + entry.elementSize + colours);
    // A single channel with a level count outside the allowed range fails the whole read, and
    // `out` is left as it was.
    if (!validLevels(channel.levels())) return fail(), -1;
  }
  // Older writers kept every channel's per-level values in channel 0, 64 bytes a channel.
  const bool perLevelInFirst =
      channels.size() >= 2 && std::all_of(channels.begin() + 1, channels.end(), [](const RasterChannel& channel) {
        return std::all_of(channel.bytes.begin() + kPerLevelOffset,
                           channel.bytes.begin() + kPerLevelOffset + channel.levels(),
                           [](std::uint8_t value) { return value == 0; });
      });
  // Runs only when there are at least two channels and every channel after the first has all zero
  // bytes over its own level count at kPerLevelOffset.
  if (perLevelInFirst)
    for (std::size_t k = 1; k < channels.size(); ++k) {
      // Channel k's values sit in channel 0 at 384 + 64 x k: channel 2 with 16 levels copies bytes
      // 512 to 527 of channel 0 to its own offset 384.
      const std::size_t from = kPerLevelOffset + 64 * k;
      const auto levels = static_cast<std::size_t>(channels[k].levels());
      // A slice reaching past kLegacyValuesOffset is not copied, so that channel keeps its zeros.
      if (from + levels <= kLegacyValuesOffset)
        std::copy_n(channels[0].bytes.begin() + from, levels, channels[k].bytes.begin() + kPerLevelOffset);
    }
  out = std::move(channels);
  return static_cast<int>(count);
}

// Legacy 8242-byte records: a white channel 0, then one channel per record, whose level
// map spreads the record's palette colours over its levels.
int readFirstFormChannels(RasterFileHandle& handle, const RasterDirectoryEntry& entry,
                          std::vector<RasterChannel>& out) {
  // One slot more than the records is needed for the white channel 0.
  if (entry.count + 1 > kMaxChannels) return fail(), -1;
  std::vector<std::uint8_t> bytes;
  if (!readEntryBytes(handle, entry, bytes)) return -1;
  const bool swapped = handle.swapped;
  const auto colours = static_cast<std::size_t>(handle.colours);
  // Each record is a kFirstChannelForm-byte slice; readChannels sends an entry here only when its
  // element size equals kFirstChannelForm, so the slices match the stored layout.
  auto record = [&](std::size_t k) { return std::span<const std::uint8_t>(bytes).subspan(k * kFirstChannelForm, kFirstChannelForm); };

  // The 16-bit values at offset 2 of all records must add up to the palette's colour count;
  // otherwise the records are taken as not describing this palette and 0 channels are returned
  // without failing.
  std::size_t sum = 0;
  for (std::size_t k = 0; k < entry.count; ++k) sum += load16(record(k), 2, swapped);
  if (sum != colours) return 0;  // the records do not describe this palette

  std::vector<PaletteEntry> palette;
  // Without a palette tag the palette stays empty, and any record then fails the index check
  // below.
  if (const RasterDirectoryEntry* paletteEntry = handle.entry(kPaletteTag); paletteEntry && readPalette(handle, *paletteEntry, palette) < 0)
    return -1;

  std::vector<RasterChannel> channels(entry.count + 1);
  RasterChannel& white = channels[0];
  white.setDisplayColour(255, 255, 255);
  // The white channel has 16 levels and maps every palette colour to level 0.
  white.setLevels(16);
  white.levelMap.assign(colours, 0);
  BuildLevelTables(white);
  for (std::size_t k = 0; k < entry.count; ++k) {
    const std::span<const std::uint8_t> stored = record(k);
    RasterChannel& channel = channels[k + 1];
    // n is the stored value at offset 2 plus one, and n - 1 colour indices are read from offset 6.
    const std::size_t entries = load16(stored, 2, swapped);  // the record's colours, n - 1
    const std::size_t n = entries + 1;
    // The level count is n held to 2..32: 1 colour gives 2 levels, 40 colours give 32.
    const int levels = static_cast<int>(std::clamp<std::size_t>(n, 2, 32));
    const std::uint16_t index = load16(stored, 8198, swapped);
    // Keeping entries to 4096 keeps the last colour index read (at 6 + 2 x 4095) ahead of the
    // palette index at 8198.
    if (entries > 4096 || index >= palette.size()) return fail(), -1;
    channel.setLevels(levels);
    channel.setPaletteIndex(static_cast<std::int16_t>(index));
    channel.setDisplayColour(palette[index][1], palette[index][2], palette[index][3]);
    channel.levelMap.assign(colours, 0);
    // Colour j gets level (n - j - 1) x (levels - 1) / n; with n = 4 and 4 levels the three listed
    // colours get 2, 1 and 0. Colours not listed stay at level 0.
    for (std::size_t j = 0; j + 2 <= n; ++j) {
      const auto colour = static_cast<std::int16_t>(load16(stored, 6 + 2 * j, swapped));
      // A negative or out-of-palette colour index fails the whole read.
      if (colour < 0 || static_cast<std::size_t>(colour) >= colours) return fail(), -1;
      channel.levelMap[static_cast<std::size_t>(colour)] =
          static_cast<std::uint8_t>((n - j - 1) * static_cast<std::size_t>(levels - 1) / n);
    }
    BuildLevelTables(channel);
  }
  out = std::move(channels);
  return static_cast<int>(out.size());
}

// Legacy 1792- or 2420-byte records, then a row of 32 level bytes per palette colour.
int readSecondFormChannels(RasterFileHandle& handle, const RasterDirectoryEntry& entry,
                           std::vector<RasterChannel>& out) {
  // Each palette colour has one 32-byte row holding a level byte for each of up to 32 channels.
  constexpr std::size_t kRowLength = 32;
  // At least two records are needed, since the last one is moved into slot 0 and the count drops
  // by one.
  if (entry.count > kMaxChannels || entry.count < 2) return fail(), -1;
  const auto colours = static_cast<std::size_t>(handle.colours);
  const bool swapped = handle.swapped;
  Cursor cursor(handle, entry.offset);
  std::vector<std::uint8_t> records, rows;
  // The rows are read directly after the records, so both reads must succeed for any channel to be
  // made.
  if (!cursor.read(records, std::uint64_t{entry.count} * entry.elementSize) ||
      !cursor.read(rows, std::uint64_t{colours} * kRowLength))
    return -1;
  std::vector<RasterChannel> channels(entry.count);
  for (std::size_t k = 0; k < entry.count; ++k) {
    const std::span<const std::uint8_t> stored =
        std::span<const std::uint8_t>(records).subspan(k * entry.elementSize, entry.elementSize);
    RasterChannel& channel = channels[k];
    channel.setDescription(platform::loadFixedText(stored, 0, 40));
    // The level count is a 32-bit value at offset 40 and must fall within the allowed range.
    const auto levels = static_cast<std::int32_t>(load32(stored, 40, swapped));
    if (!validLevels(levels)) return fail(), -1;
    channel.setLevels(levels);
    // The channel keeps the first 16 of the record's 32 values.
    for (std::size_t i = 0; i < 16; ++i)
      platform::storeLE(std::span(channel.bytes), kLegacyValuesOffset + 2 * i, load16(stored, 48 + 2 * i, swapped));
    channel.setDisplayColour(stored[112], stored[113], stored[114]);
    // Only records of at least 2166 bytes hold a palette index at 2164; shorter records leave it
    // as the channel was made.
    if (stored.size() >= 2166) channel.setPaletteIndex(static_cast<std::int16_t>(load16(stored, 2164, swapped)));
    channel.levelMap.assign(colours, 0);
    // Record k takes column k of the rows; records from index 32 on keep an all-zero level map.
    if (k < kRowLength)
      for (std::size_t c = 0; c < colours; ++c) channel.levelMap[c] = rows[c * kRowLength + k];
    BuildLevelTables(channel);
  }
  // The last record becomes channel 0 and the others keep their places: records 0, 1, 2 and 3
  // become channels 3, 1 and 2.
  channels.front() = std::move(channels.back());
  channels.pop_back();
  out = std::move(channels);
  return static_cast<int>(out.size());
}

// Returns the channel count, 0 when the records do not fit the palette, or -1.
int readChannels(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<RasterChannel>& out) {
  int count = -1;
  // Directory layouts store channels in the in-memory form; legacy layouts are told apart by the
  // entry's element size.
  if (handle.layout == Layout::kDirectory || handle.layout == Layout::kMasked)
    count = readStoredChannels(handle, entry, out);
  else if (entry.elementSize == kFirstChannelForm)
    count = readFirstFormChannels(handle, entry, out);
  else
    count = readSecondFormChannels(handle, entry, out);
  if (count > 0) nameUnnamedChannels(out);
  return count;
}

// The channels of the file, read once and kept by the handle (the channel records and the
// level matrix are made from them when the file has none of its own).
const std::vector<RasterChannel>* fileChannels(RasterFileHandle& handle) {
  // The read happens once per handle; when the file has no channels tag, the empty vector is kept
  // and later calls return it without reading again.
  if (!handle.channelsLoaded) {
    const RasterDirectoryEntry* entry = handle.entry(kChannelsTag);
    if (entry && readChannels(handle, *entry, handle.channels) < 0) return nullptr;
    // A failed read returns before this flag is set, so a later call tries again.
    handle.channelsLoaded = true;
  }
  return &handle.channels;
}

// Writes the patch count as a 16-bit value at 250, so the head always matches the patches vector.
void storeHeadCount(PatchSet& set) {
  platform::storeLE(std::span(set.head), 250, static_cast<std::uint16_t>(set.patches.size()));
  std::fill_n(set.head.begin() + 252, 4, 0);  // the pointer slot carries nothing
}

// Legacy patch sets: a 32-byte head and an 80-byte colour record per palette colour; the
// patches follow the channels when the design has them, else the palette.
int readLegacyPatchSets(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<PatchSet>& out) {
  // Each set is a head followed by one legacy colour record per palette colour.
  const auto colours = static_cast<std::size_t>(handle.colours);
  const std::size_t setLength = kLegacySetHeadLength + colours * kLegacyPatchColourLength;
  std::vector<std::uint8_t> bytes;
  if (!Cursor(handle, entry.offset).read(bytes, std::uint64_t{entry.count} * setLength)) return -1;
  // The channels are needed to choose which colour records become patches, and may be read here
  // for the first time.
  const std::vector<RasterChannel>* channels = fileChannels(handle);
  if (!channels) return -1;
  std::vector<PatchSet> sets(entry.count);
  for (std::size_t s = 0; s < entry.count; ++s) {
    const std::span<const std::uint8_t> stored = std::span<const std::uint8_t>(bytes).subspan(s * setLength, setLength);
    auto colourRecord = [&](std::size_t c) {
      return stored.subspan(kLegacySetHeadLength + c * kLegacyPatchColourLength, kLegacyPatchColourLength);
    };
    PatchSet& set = sets[s];
    std::copy_n(stored.begin(), kLegacySetHeadLength, set.head.begin());
    // With channels, each set gets one patch per channel; without them, one per palette colour.
    if (!channels->empty()) {
      for (std::size_t k = 0; k < channels->size(); ++k) {
        ColorPatchRecord patch;
        const int index = (*channels)[k].paletteIndex();
        // Channel 0 is always a present white patch.
        if (k == 0) {
          patch.setDisplayColour(255, 255, 255);
          patch.setPresent(true);
        } else if (index >= 0 && static_cast<std::size_t>(index) < colours) {
          // A channel whose palette index lies outside the palette gets a default patch, so the
          // patch count still equals the channel count.
          patch = patchFromLegacyColour(colourRecord(static_cast<std::size_t>(index)), handle.swapped);
        }
        set.patches.push_back(patch);
      }
    } else {
      for (std::size_t c = 0; c < colours; ++c)
        set.patches.push_back(patchFromLegacyColour(colourRecord(c), handle.swapped));
    }
    // A set with more patches than kMaxPatchCount fails the whole read.
    if (set.patches.size() > colour_chart::kMaxPatchCount) return fail(), -1;
    storeHeadCount(set);
  }
  out = std::move(sets);
  return static_cast<int>(entry.count);
}

// Patch sets of the directory versions: each head as stored, then its patches of
// `patchLength` bytes. Tag 9 heads may be the 40-byte form, whose count sits at 32.
int readPatchSets(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::size_t patchLength,
                  std::vector<PatchSet>& out) {
  // The short 40-byte head is accepted only for patches shorter than a full patch record; every
  // other head must reach byte 252 so the 16-bit count at 250 fits.
  constexpr std::size_t kShortHead = 40;
  const std::size_t headLength = entry.elementSize;
  const bool shortHead = patchLength < colour_chart::kPatchRecordLength && headLength == kShortHead;
  if (!shortHead && headLength < 252) return fail(), -1;
  Cursor cursor(handle, entry.offset);
  std::vector<PatchSet> sets;
  std::vector<std::uint8_t> stored;
  for (std::size_t s = 0; s < entry.count; ++s) {
    PatchSet set;
    if (!cursor.read(stored, headLength)) return -1;
    std::copy_n(stored.begin(), std::min(headLength, PatchSet::kHeadLength), set.head.begin());
    // The patch count is read at 32 in a short head and at 250 otherwise; storeHeadCount later
    // writes it at 250 in the in-memory head.
    const std::size_t count = load16(stored, shortHead ? 32 : 250, handle.swapped);
    std::vector<std::uint8_t> patches;
    if (!cursor.read(patches, std::uint64_t{count} * patchLength)) return -1;
    // Each patch is decoded from its stored bytes in the file's byte order.
    for (std::size_t i = 0; i < count; ++i)
      set.patches.push_back(ColorPatchRecord::fromStored(
          std::span<const std::uint8_t>(patches).subspan(i * patchLength, patchLength), orderOf(handle)));
    storeHeadCount(set);
    sets.push_back(std::move(set));
  }
  out = std::move(sets);
  return static_cast<int>(entry.count);
}

// Each stored record is cut to or padded up to ChannelRecord::kLength.
int readChannelRecords(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<ChannelRecord>& out) {
  std::vector<std::uint8_t> bytes;
  if (!readEntryBytes(handle, entry, bytes)) return -1;
  std::vector<ChannelRecord> records(entry.count);
  for (std::size_t i = 0; i < entry.count; ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * entry.elementSize),
                std::min<std::size_t>(entry.elementSize, ChannelRecord::kLength), records[i].bytes.begin());
    // Only the 16-bit level count at 4 is turned to little-endian; the other fields stay as
    // stored.
    if (handle.swapped) swapPair(records[i].bytes, 4);
  }
  out = std::move(records);
  return static_cast<int>(entry.count);
}

// A channel record made from a channel of tag 7.
ChannelRecord channelRecordFrom(const RasterChannel& channel) {
  // Fills a channel record from a channel, for files with no channel records of their own.
  ChannelRecord record;
  const auto colour = channel.displayColour();
  // The display colour is copied to the start of the record.
  std::copy(colour.begin(), colour.end(), record.bytes.begin());
  platform::storeLE(std::span(record.bytes), 4, static_cast<std::uint16_t>(channel.levels()));
  // The 64-byte texts are cut to the record's 40-byte fields.
  platform::storeFixedText(record.bytes, 6, 40, channel.description());
  platform::storeFixedText(record.bytes, 46, 40, channel.name());
  for (std::size_t i = 0; i < 64; ++i) {
    platform::storeLE(std::span(record.bytes), 86 + 4 * i, std::int32_t{channel.level(i)});
    platform::storeLE(std::span(record.bytes), 342 + 4 * i, std::int32_t{channel.secondLevel(i)});
  }
  // The adjustment byte is copied as stored, unclamped.
  record.bytes[598] = channel.bytes[2627];
  return record;
}

// Byte c x channels + k: channel k's level for palette colour c.
std::vector<std::uint8_t> levelMatrixFrom(const std::vector<RasterChannel>& channels, std::size_t colours) {
  // With 3 channels, colour 2's level for channel 1 is byte 2 x 3 + 1 = 7. A level map shorter
  // than the palette leaves its remaining bytes 0.
  std::vector<std::uint8_t> matrix(colours * channels.size(), 0);
  for (std::size_t k = 0; k < channels.size(); ++k)
    for (std::size_t c = 0; c < colours && c < channels[k].levelMap.size(); ++c)
      matrix[c * channels.size() + k] = channels[k].levelMap[c];
  return matrix;
}

// The block is read cut to its in-memory size, then one byte per palette colour follows the stored
// element.
int readColourBlock(RasterFileHandle& handle, const RasterDirectoryEntry& entry, ColourBlock& out) {
  Cursor cursor(handle, entry.offset);
  ColourBlock block;
  std::vector<std::uint8_t> perColour;
  if (!cursor.readCut(block.block, entry.elementSize) ||
      !cursor.read(perColour, static_cast<std::uint64_t>(handle.colours)))
    return -1;
  // For big-endian files, the six 4-byte fields at 4, 8, 16, 20, 24 and 28 are reversed to
  // little-endian.
  if (handle.swapped)
    for (std::size_t offset : {4, 8, 16, 20, 24, 28}) reverse4(block.block, offset);
  // Bytes 32 to 35 are cleared, as writeRecord clears them when writing.
  std::fill_n(block.block.begin() + 32, 4, 0);
  block.perColour = std::move(perColour);
  out = std::move(block);
  return static_cast<int>(entry.count);
}

int readIntArrays(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<IntArrayRecord>& out) {
  // Each head needs 12 bytes: the value count at 4 and a cleared field at 8.
  if (entry.elementSize < 12) return fail(), -1;
  Cursor cursor(handle, entry.offset);
  std::vector<IntArrayRecord> records;
  std::vector<std::uint8_t> stored;
  for (std::size_t i = 0; i < entry.count; ++i) {
    IntArrayRecord record;
    if (!cursor.read(stored, entry.elementSize)) return -1;
    std::copy_n(stored.begin(), 12, record.head.begin());
    // The count at 4 is reversed for big-endian files before it is read as little-endian.
    if (handle.swapped) reverse4(record.head, 4);
    std::fill_n(record.head.begin() + 8, 4, 0);
    const auto length = platform::loadLE<std::uint32_t>(record.head, 4);
    std::vector<std::uint8_t> values;
    // The values follow the stored element, so the next record starts after them; the cursor
    // checks the length before any allocation.
    if (!cursor.read(values, std::uint64_t{length} * 4)) return -1;
    record.values.resize(length);
    // Each value is a 32-bit number in the file's byte order.
    for (std::size_t v = 0; v < length; ++v) record.values[v] = static_cast<std::int32_t>(load32(values, 4 * v, handle.swapped));
    records.push_back(std::move(record));
  }
  out = std::move(records);
  return static_cast<int>(entry.count);
}

// Reads an entry of 16- or 32-bit numbers; the element size must match the type exactly.
template <class T>
int readNumbers(RasterFileHandle& handle, const RasterDirectoryEntry& entry, std::vector<T>& out) {
  if (entry.elementSize != sizeof(T)) return fail(), -1;
  std::vector<std::uint8_t> bytes;
  if (!readEntryBytes(handle, entry, bytes)) return -1;
  std::vector<T> numbers(entry.count);
  for (std::size_t i = 0; i < entry.count; ++i)
    numbers[i] = static_cast<T>(sizeof(T) == 2 ? load16(bytes, 2 * i, handle.swapped) : load32(bytes, 4 * i, handle.swapped));
  out = std::move(numbers);
  return static_cast<int>(entry.count);
}

// Builds the info from the values the handle already holds; nothing is read from the file.
RasterInfo infoOf(const RasterFileHandle& handle) {
  RasterInfo info;
  const RasterHeader& header = handle.header;
  info.width = header.width;
  info.height = header.height;
  info.f = handle.record1.f;
  info.g = handle.record1.g;
  info.h = handle.record1.h;
  info.i = handle.record1.i;
  info.c = header.c;
  info.d = header.d;
  info.colours = handle.colours;
  // The micro-unit resolution wins when non-zero, else the hundredths field: 0 and 30000 give 300.
  info.resolution = handle.resolution1000000 != 0 ? handle.resolution1000000 / 1000000.0 : header.resolution100 / 100.0;
  // Any resolution below 1 is reported as 10.
  if (info.resolution < 1) info.resolution = 10;
  // J is given only as 1 or 0, depending on whether its stored value is non-zero.
  info.j = handle.j1000000 != 0 ? 1.0 : 0.0;
  info.sampleBits = header.sampleBits;
  info.formFlags = header.formFlags;
  info.e = handle.record1.e;
  info.k = handle.k;
  info.l = handle.record30[0];
  return info;
}

// A tag the file does not hold: some are made from others.
int readAbsent(RasterFileHandle& handle, int tag, RasterRecord& out) {
  // Returns 0 with `out` empty for tags that cannot be made.
  switch (tag) {
    case kChannelRecordsTag:
    case kLevelMatrixTag: {
      const std::vector<RasterChannel>* channels = fileChannels(handle);
      if (!channels) return -1;
      // With no channels there is nothing to derive, and 0 is returned.
      if (channels->empty()) return 0;
      if (tag == kLevelMatrixTag) {
        // The derived matrix returns the palette's colour count, the row count of a stored matrix.
        out = levelMatrixFrom(*channels, static_cast<std::size_t>(handle.colours));
        return handle.colours;
      }
      std::vector<ChannelRecord> records;
      for (const RasterChannel& channel : *channels) records.push_back(channelRecordFrom(channel));
      out = std::move(records);
      return static_cast<int>(channels->size());
    }
    case kPatchSetsTag:
      // Patch sets may be stored under the legacy tag only, and are then read from it.
      if (handle.entry(kLegacyPatchSetsTag)) return ReadRasterRecord(handle, kLegacyPatchSetsTag, out);
      return 0;
    // A missing colour block gives one zero byte per colour but a count of 0.
    case kColourBlockTag: {
      ColourBlock block;
      block.perColour.assign(static_cast<std::size_t>(handle.colours), 0);
      out = std::move(block);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// Returns the number of elements read, 0 for an absent tag that cannot be made, or -1.
int ReadRasterRecord(RasterFileHandle& handle, int tag, RasterRecord& out) {
  // `out` is cleared first, so a failed or empty read leaves it holding nothing.
  out = std::monostate{};
  // A handle opened for writing cannot be read.
  if (handle.writing) return fail(EBADF), -1;
  switch (tag) {
    case kInfoTag:
      out = infoOf(handle);
      return 1;
    case kHeaderTag:
      out = handle.header;
      return 1;
    case kRecord1Tag:
      out = handle.record1;
      return 1;
    default:
      break;
  }
  const RasterDirectoryEntry* entry = handle.entry(tag);
  // Tags the directory lacks are made from other tags where possible.
  if (!entry) return readAbsent(handle, tag, out);
  const bool legacy = handle.layout == Layout::kLegacy512 || handle.layout == Layout::kLegacy128;
  switch (tag) {
    case kPaletteTag:
      return readPalette(handle, *entry, out.emplace<std::vector<PaletteEntry>>());
    case kTextTag: {
      std::vector<std::uint8_t> bytes;
      if (!readEntryBytes(handle, *entry, bytes)) return -1;
      auto& texts = out.emplace<std::vector<TextRecord>>(entry->count);
      // Each text record keeps at most 128 bytes of its element.
      for (std::size_t i = 0; i < entry->count; ++i)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * entry->elementSize),
                    std::min<std::size_t>(entry->elementSize, 128), texts[i].begin());
      return static_cast<int>(entry->count);
    }
    case kPairsTag: {
      // Each element needs at least two 32-bit values; bytes past the first eight are not read.
      if (entry->elementSize < 8) return fail(), -1;
      std::vector<std::uint8_t> bytes;
      if (!readEntryBytes(handle, *entry, bytes)) return -1;
      auto& pairs = out.emplace<std::vector<IntPair>>(entry->count);
      for (std::size_t i = 0; i < entry->count; ++i)
        for (std::size_t v = 0; v < 2; ++v)
          pairs[i][v] = static_cast<std::int32_t>(load32(bytes, i * entry->elementSize + 4 * v, handle.swapped));
      return static_cast<int>(entry->count);
    }
    case kChannelsTag: {
      const std::vector<RasterChannel>* channels = fileChannels(handle);
      if (!channels) return -1;
      if (channels->empty()) return 0;
      // The cached channels are copied into `out`.
      out = *channels;
      return static_cast<int>(channels->size());
    }
    case kBytesTag:
    case kLevelMatrixTag: {
      auto& bytes = out.emplace<std::vector<std::uint8_t>>();
      return readEntryBytes(handle, *entry, bytes) ? static_cast<int>(entry->count) : -1;
    }
    case kLegacyPatchSetsTag:
      return legacy ? readLegacyPatchSets(handle, *entry, out.emplace<std::vector<PatchSet>>())
                    : readPatchSets(handle, *entry, 48, out.emplace<std::vector<PatchSet>>());
    case kPatchSetsTag:
    case kSecondPatchSetsTag:
      return readPatchSets(handle, *entry, colour_chart::kPatchRecordLength, out.emplace<std::vector<PatchSet>>());
    case kBlockLengthsTag:
      // Files with version 1 hold no line tables, so these two tags read as empty there.
      return handle.version == 1 ? 0 : readNumbers(handle, *entry, out.emplace<std::vector<std::uint16_t>>());
    case kLineOffsetsTag:
      return handle.version == 1 ? 0 : readNumbers(handle, *entry, out.emplace<std::vector<std::uint32_t>>());
    case kChannelRecordsTag:
      return readChannelRecords(handle, *entry, out.emplace<std::vector<ChannelRecord>>());
    case kColourBlockTag:
      return readColourBlock(handle, *entry, out.emplace<ColourBlock>());
    case kCarriedBlockTag:
      // The block is read cut to its in-memory size.
      return Cursor(handle, entry->offset).readCut(out.emplace<CarriedBlock>(), entry->elementSize)
                 ? static_cast<int>(entry->count)
                 : -1;
    case kIntArraysTag:
      return readIntArrays(handle, *entry, out.emplace<std::vector<IntArrayRecord>>());
    default:
      // Records 20 and 30 are read as part of a RasterInfo; other tags have no known form.
      return fail(EINVAL), -1;
  }
}

// Flattens a record into little-endian bytes; only palettes, byte vectors and 16- and 32-bit
// number vectors are accepted.
int ReadRasterRecordInto(RasterFileHandle& handle, int tag, std::span<std::uint8_t> buffer) {
  RasterRecord record;
  const int count = ReadRasterRecord(handle, tag, record);
  // A count of 0 or -1 is returned without touching the buffer.
  if (count <= 0) return count;
  std::vector<std::uint8_t> bytes;
  // A palette gives four bytes per colour, in its in-memory order.
  if (auto* palette = std::get_if<std::vector<PaletteEntry>>(&record))
    for (const PaletteEntry& colour : *palette) bytes.insert(bytes.end(), colour.begin(), colour.end());
  else if (auto* raw = std::get_if<std::vector<std::uint8_t>>(&record))
    bytes = std::move(*raw);
  else if (auto* lengths = std::get_if<std::vector<std::uint16_t>>(&record))
    for (std::uint16_t length : *lengths) bytes.insert(bytes.end(), {std::uint8_t(length), std::uint8_t(length >> 8)});
  else if (auto* offsets = std::get_if<std::vector<std::uint32_t>>(&record))
    for (std::uint32_t offset : *offsets)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(offset >> shift));
  else
    return fail(EINVAL), -1;
  // When the bytes do not fit, the buffer is left unchanged and ERANGE is set.
  if (bytes.size() > buffer.size()) return fail(ERANGE), -1;
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return count;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Appends a value in little-endian order, whatever the platform.
template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  platform::storeLE(std::span(bytes), at, value);
}

// Entries written with this keep the next entry at an even offset.
void padToEven(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() % 2 == 1) bytes.push_back(0);
}

// Writes the elements of a new entry at the end of the file. The entry is kept only when
// every byte was written.
int writeEntry(RasterFileHandle& handle, int tag, std::size_t count, std::size_t elementSize,
               std::span<const std::uint8_t> bytes) {
  // Counts and element sizes must fit their directory fields: the size is 16-bit.
  if (count > kMaxCount || elementSize > std::numeric_limits<std::uint16_t>::max()) return fail(EINVAL), -1;
  if (handle.directory.size() >= kMaxDirectoryEntries) return fail(ENOSPC), -1;
  // The entry points to where its bytes begin, the handle's current write position.
  const std::uint64_t offset = handle.position;
  // A failed write adds no directory entry.
  if (!handle.writeHere(bytes)) return -1;
  // The tag is kept in 8 bits.
  handle.directory.push_back({static_cast<std::uint8_t>(tag), static_cast<std::uint32_t>(count),
                              static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(elementSize)});
  return 0;
}

// value x scale as an int32, held at the type's limits; NaN gives 0.
std::int32_t scaledInt32(double value, double scale) {
  // NaN gives 0; infinities are held at the int32 limits.
  if (std::isnan(value)) return 0;
  // For example 2.5 at scale 100 gives 250, and 1e300 is held at the int32 maximum.
  const double scaled = std::round(value * scale);
  return static_cast<std::int32_t>(std::clamp(scaled, double{std::numeric_limits<std::int32_t>::min()},
                                              double{std::numeric_limits<std::int32_t>::max()}));
}

// The fewest sample bits, from 6 up, whose indices below 2^(bits - 1) name every colour.
std::uint8_t sampleBitsFor(std::int32_t colours) {
  // With 40 colours: 2^5 = 32 is short, 2^6 = 64 covers them, so 7 bits; up to 32 colours keep 6
  // bits.
  std::uint8_t bits = 6;
  while ((std::int64_t{1} << (bits - 1)) < colours) ++bits;
  return bits;
}

int writeInfo(RasterFileHandle& handle, const RasterInfo& info) {
  // Blocks per line round up: a width of 2500 at 1024 samples a block gives 3.
  const std::uint64_t blocks = (static_cast<std::uint64_t>(std::max(info.width, 0)) + kBlockSamples - 1) / kBlockSamples;
  // The info can be written only once per handle, and the width, height, block count, colours and
  // sample bits must all be in range.
  if (handle.infoWritten || info.width < 1 || info.width > kMaxWidth || info.height < 1 ||
      info.height > kMaxHeight || blocks * static_cast<std::uint64_t>(info.height) > kMaxCount || info.colours < 0 ||
      info.colours > kMaxColours || info.sampleBits > 24)
    return fail(EINVAL), -1;
  // Four directory slots are needed, one for each record written below.
  if (handle.directory.size() + 4 > kMaxDirectoryEntries) return fail(ENOSPC), -1;

  RasterHeader header;
  header.width = info.width;
  header.height = info.height;
  header.c = info.c;
  header.d = info.d;
  // Resolution is kept in hundredths, held to 0..65535.
  header.resolution100 = static_cast<std::uint16_t>(std::clamp(scaledInt32(info.resolution, 100), 0, 65535));
  header.colours = static_cast<std::uint16_t>(std::min(info.colours, 65535));
  // Zero sample bits ask for the fewest bits that name every colour.
  header.sampleBits = info.sampleBits != 0 ? info.sampleBits : sampleBitsFor(info.colours);
  // Only the low three form flag bits are kept.
  header.formFlags = info.formFlags & 0x07;
  const RasterRecord1 record1{info.e, info.f, info.g, info.h, info.i};
  const std::int32_t resolution = scaledInt32(info.resolution, 1000000);
  // Only the whole part of J is kept: readers see it as a flag.
  const std::int32_t j = std::isfinite(info.j) ? scaledInt32(std::trunc(info.j), 1000000) : 0;

  // Record 30 is kRecord30Length zero bytes except its first byte, which holds L.
  std::vector<std::uint8_t> headerBytes, record1Bytes, record20Bytes, record30Bytes(kRecord30Length, 0);
  append(headerBytes, header.width);
  append(headerBytes, header.height);
  append(headerBytes, header.c);
  append(headerBytes, header.d);
  append(headerBytes, header.resolution100);
  append(headerBytes, header.colours);
  append(headerBytes, header.sampleBits);
  append(headerBytes, header.formFlags);
  // The header ends with a zero 16-bit field.
  append(headerBytes, std::uint16_t{0});
  append(record1Bytes, record1.e);
  // The record's E value is followed by three zero bytes before the four int32 values.
  append(record1Bytes, std::uint8_t{0});
  append(record1Bytes, std::uint16_t{0});
  for (std::int32_t value : {record1.f, record1.g, record1.h, record1.i}) append(record1Bytes, value);
  append(record20Bytes, resolution);
  append(record20Bytes, j);
  // Record 20 holds the micro-unit resolution, J, a zero byte, K, a zero 16-bit field and the
  // colour count.
  append(record20Bytes, std::uint8_t{0});
  append(record20Bytes, info.k);
  append(record20Bytes, std::uint16_t{0});
  append(record20Bytes, info.colours);
  // With J truncated, 2.7 is stored as 2000000 and read back as 1.
  record30Bytes[0] = info.l;

  const std::pair<int, std::vector<std::uint8_t>*> records[] = {
      {kHeaderTag, &headerBytes}, {kRecord1Tag, &record1Bytes}, {kRecord20Tag, &record20Bytes}, {kRecord30Tag, &record30Bytes}};
  // Each record is written through applyMask on a copy; the handle keeps the unmasked values.
  for (const auto& [tag, bytes] : records) {
    std::vector<std::uint8_t> masked = *bytes;
    applyMask(masked);
    if (writeEntry(handle, tag, 1, masked.size(), masked) != 0) return -1;
  }

  // The handle's values change only after all four records were written, so a failure leaves
  // infoWritten false.
  handle.header = header;
  handle.record1 = record1;
  handle.resolution1000000 = resolution;
  handle.j1000000 = j;
  handle.k = info.k;
  handle.colours = info.colours;
  std::fill(handle.record30.begin(), handle.record30.end(), 0);
  handle.record30[0] = info.l;
  // Line reading and writing use the block count and a line buffer sized from the header just set.
  handle.blocksPerLine = static_cast<std::size_t>(blocks);
  handle.lineBuffer.assign(handle.lineBufferLength(), 0);
  handle.infoWritten = true;
  return 0;
}

// Each channel is written as its full in-memory record with the pointer slot cleared, then one map
// byte per palette colour, then a pad byte when both the channel and colour counts are odd.
int writeChannels(RasterFileHandle& handle, const std::vector<RasterChannel>& channels) {
  if (channels.size() > kMaxChannels) return fail(EINVAL), -1;
  const auto colours = static_cast<std::size_t>(handle.colours);
  const bool pad = channels.size() % 2 == 1 && colours % 2 == 1;
  std::vector<std::uint8_t> bytes;
  for (const RasterChannel& channel : channels) {
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), channel.bytes.begin(), channel.bytes.end());
    // The pointer slot at kPointerSlot is cleared in the output only; the caller's channels keep
    // their bytes.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + kPointerSlot), 4, 0);
    std::vector<std::uint8_t> map = channel.levelMap;
    // A level map is cut or zero-filled to the palette's colour count.
    map.resize(colours, 0);
    bytes.insert(bytes.end(), map.begin(), map.end());
    if (pad) bytes.push_back(0);
  }
  // The element size is the record alone; readers add the level map and pad to find each stride.
  if (writeEntry(handle, kChannelsTag, channels.size(), RasterChannel::kLength, bytes) != 0) return -1;
  handle.channels = channels;
  handle.channelsWritten = true;
  return 0;
}

// One row of channel levels per palette colour. The channels the handle holds follow,
// each with its level map taken from the matrix.
int writeLevelMatrix(RasterFileHandle& handle, std::vector<std::uint8_t> matrix) {
  // The matrix must hold whole rows of channel levels, one row per palette colour.
  const auto colours = static_cast<std::size_t>(handle.colours);
  if (colours == 0 || matrix.size() % colours != 0) return fail(EINVAL), -1;
  // The row length is the channel count: 4 colours and 12 bytes give 3 channels per colour.
  const std::size_t row = matrix.size() / colours;
  // The pad byte is written but not counted: the entry holds colours x row bytes.
  padToEven(matrix);
  if (writeEntry(handle, kLevelMatrixTag, colours, row, matrix) != 0) return -1;
  // Channels already written are not written again; a handle with no channels writes only the
  // matrix.
  if (handle.channels.empty() || handle.channelsWritten) return 0;
  std::vector<RasterChannel> channels = handle.channels;
  for (std::size_t k = 0; k < channels.size(); ++k) {
    channels[k].levelMap.assign(colours, 0);
    // Channel k's map takes column k, so channel 1 takes colour 2's byte at 2 x 3 + 1 = 7;
    // channels beyond the row length get all-zero maps.
    if (k < row)
      for (std::size_t c = 0; c < colours; ++c) channels[k].levelMap[c] = matrix[c * row + k];
  }
  return writeChannels(handle, channels);
}

// Writes each set's head with its count refreshed, then its stored patches; the element size
// counts the head only.
int writePatchSets(RasterFileHandle& handle, int tag, const std::vector<PatchSet>& sets) {
  std::vector<std::uint8_t> bytes;
  for (const PatchSet& set : sets) {
    if (set.patches.size() > colour_chart::kMaxPatchCount) return fail(EINVAL), -1;
    PatchSet stored = set;
    // The copy carries the count, so the caller's set is not changed.
    storeHeadCount(stored);
    bytes.insert(bytes.end(), stored.head.begin(), stored.head.end());
    for (const ColorPatchRecord& patch : set.patches) {
      const auto patchBytes = patch.stored();
      bytes.insert(bytes.end(), patchBytes.begin(), patchBytes.end());
    }
  }
  return writeEntry(handle, tag, sets.size(), PatchSet::kHeadLength, bytes);
}

// Returns 0 on success or -1; the variant must match the tag's form, or EINVAL is set.
int writeRecord(RasterFileHandle& handle, int tag, const RasterRecord& data) {
  std::vector<std::uint8_t> bytes;
  // An info record of the wrong variant falls to the EINVAL at the end.
  if (tag == kInfoTag) {
    if (const auto* info = std::get_if<RasterInfo>(&data)) return writeInfo(handle, *info);
  } else if (!handle.infoWritten) {
    // Level maps and per-colour bytes are as long as the palette the RasterInfo names.
    return fail(EINVAL), -1;
  } else if (const auto* palette = std::get_if<std::vector<PaletteEntry>>(&data); palette && tag == kPaletteTag) {
    for (const PaletteEntry& colour : *palette) bytes.insert(bytes.end(), colour.begin(), colour.end());
    return writeEntry(handle, tag, palette->size(), 4, bytes);
  } else if (const auto* texts = std::get_if<std::vector<TextRecord>>(&data); texts && tag == kTextTag) {
    for (const TextRecord& text : *texts) bytes.insert(bytes.end(), text.begin(), text.end());
    return writeEntry(handle, tag, texts->size(), 128, bytes);
  } else if (const auto* pairs = std::get_if<std::vector<IntPair>>(&data); pairs && tag == kPairsTag) {
    for (const IntPair& pair : *pairs) {
      append(bytes, pair[0]);
      append(bytes, pair[1]);
    }
    return writeEntry(handle, tag, pairs->size(), 8, bytes);
  } else if (const auto* channels = std::get_if<std::vector<RasterChannel>>(&data); channels && tag == kChannelsTag) {
    return writeChannels(handle, *channels);
  } else if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&data)) {
    // A level matrix also writes the handle's channels when they are not yet written.
    if (tag == kLevelMatrixTag) return writeLevelMatrix(handle, *raw);
    if (tag == kBytesTag) {
      bytes = *raw;
      padToEven(bytes);
      // The count is the unpadded length.
      return writeEntry(handle, tag, raw->size(), 1, bytes);
    }
  } else if (const auto* records = std::get_if<std::vector<ChannelRecord>>(&data); records && tag == kChannelRecordsTag) {
    for (const ChannelRecord& record : *records) bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
    return writeEntry(handle, tag, records->size(), ChannelRecord::kLength, bytes);
  } else if (const auto* sets = std::get_if<std::vector<PatchSet>>(&data);
             sets && (tag == kPatchSetsTag || tag == kSecondPatchSetsTag)) {
    return writePatchSets(handle, tag, *sets);
  } else if (const auto* block = std::get_if<ColourBlock>(&data); block && tag == kColourBlockTag) {
    // The block's bytes 32 to 35 are cleared, as readColourBlock does.
    bytes.assign(block->block.begin(), block->block.end());
    std::fill_n(bytes.begin() + 32, 4, 0);
    std::vector<std::uint8_t> perColour = block->perColour;
    // The per-colour bytes are cut or zero-filled to the palette's colour count.
    perColour.resize(static_cast<std::size_t>(handle.colours), 0);
    bytes.insert(bytes.end(), perColour.begin(), perColour.end());
    padToEven(bytes);
    return writeEntry(handle, tag, 1, ColourBlock::kLength, bytes);
  } else if (const auto* carried = std::get_if<CarriedBlock>(&data); carried && tag == kCarriedBlockTag) {
    // The element size is the carried block's own size.
    return writeEntry(handle, tag, 1, carried->size(), *carried);
  } else if (const auto* arrays = std::get_if<std::vector<IntArrayRecord>>(&data); arrays && tag == kIntArraysTag) {
    for (const IntArrayRecord& record : *arrays) {
      // Each value count must fit the int32 field at 4.
      if (record.values.size() > std::numeric_limits<std::int32_t>::max()) return fail(EINVAL), -1;
      const std::size_t at = bytes.size();
      bytes.insert(bytes.end(), record.head.begin(), record.head.end());
      const std::span<std::uint8_t> head(bytes.data() + at, 12);
      // The head gets its value count at 4 and zero at 8; the values follow each head.
      platform::storeLE(head, 4, static_cast<std::int32_t>(record.values.size()));
      platform::storeLE(head, 8, std::uint32_t{0});
      for (std::int32_t value : record.values) append(bytes, value);
    }
    // The element size counts the head alone, matching readIntArrays, which reads each record's
    // values after its head.
    return writeEntry(handle, tag, arrays->size(), 12, bytes);
  }
  // Tags 0, 1, 20 and 30 go through the RasterInfo, 10 and 11 through the lines.
  return fail(EINVAL), -1;
}

// An empty variant or container counts as empty; a CarriedBlock is never empty here, so it is
// always written.
bool emptyRecord(const RasterRecord& data) {
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // The monostate a failed read leaves is empty, so passing it through writes nothing.
        if constexpr (std::is_same_v<T, std::monostate>) return true;
        else if constexpr (requires { value.empty(); } && !std::is_same_v<T, CarriedBlock>) return value.empty();
        else return false;
      },
      data);
}

}  // namespace

// Writes one record as a new directory entry; the info must come first.
int WriteRasterRecord(RasterFileHandle& handle, int tag, const RasterRecord& data) {
  // A handle opened for reading cannot be written.
  if (!handle.writing) return fail(EBADF), -1;
  // Empty data writes no entry and returns 0, even before the info is written.
  if (emptyRecord(data)) return 0;
  return writeRecord(handle, tag, data);
}
