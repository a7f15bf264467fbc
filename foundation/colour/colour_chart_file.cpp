/*
 * Reads, builds and writes colour chart files. ColorChartRecord and ColorPatchRecord keep
 * fixed-length little-endian byte records and expose their fields through loads and stores at
 * fixed offsets. ColorChartFile pairs one chart record with its patches; fromParts, appendPatch
 * and erasePatch set the record's count to the patch count. ReadColorChart reads at most
 * kLargestChartFile bytes and hands them to ChartDecoder. The decoder picks the layout by the
 * magic (as written, or reversed for big-endian files) and the version, or treats a file without
 * the magic as legacy records, and converts each layout to the in-memory form. WriteColorChart
 * writes kWrittenVersion in little-endian order.
 */
#include "foundation/colour/colour_chart_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

using namespace colour_chart;
using platform::Error;
using platform::Result;
using platform::Status;

namespace {

constexpr std::size_t kHeadLength = 8;
constexpr std::size_t kShortPatchLength = 48;  // versions 3, 5, 9 and 10
constexpr std::size_t kLegacyRecordLength = 72;
constexpr std::uint8_t kMagic[4] = {'W', 'M', 'X', 'F'};
// Lab and spectrum values are stored as integers in ten-thousandths, so 52.5 is stored as 525000.
constexpr double kValueScale = 10000.0;

// The largest file any known version needs: a version-11 chart of 65535 patches. Every
// other version needs less, so reading this much of a file is always enough, and a
// lying count can never make the reader take more.
constexpr std::size_t kLargestChartFile = kHeadLength + kChartRecordLength + kMaxPatchCount * kPatchRecordLength;
// A legacy chart has record 0 and at most one record per patch.
constexpr std::size_t kMaxLegacyRecords = kMaxPatchCount + 1;

// The flags every chart converted from an older layout gets: 1 mm spacing, made by the system.
constexpr std::uint32_t kConvertedChartFlags = 1 | kSystemChartFlag;

std::string errnoText(int error) { return std::strerror(error); }

// ---------------------------------------------------------------------------------------
// Value scaling between the in-memory floats and the stored integers.

float floatFromStored(std::int32_t stored) { return static_cast<float>(static_cast<double>(stored) / kValueScale); }

// Scales a float to ten-thousandths so that floatFromStored gives the same float back. NaN stores
// 0, and values outside the int32 range clamp to its ends.
std::int32_t storedFromFloat(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = static_cast<double>(value) * kValueScale;
  const double truncated = std::trunc(scaled);
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  const auto toward = static_cast<std::int32_t>(truncated);
  // Suppose the scaled double is 2.9999999, so truncation gives 2. If floatFromStored(3) is the
  // value, 3 is stored instead.
  if (floatFromStored(toward) == value) return toward;
  // A float read from the integer v is the float nearest v / 10000, which may lie just
  // nearer zero; truncation alone would store v - 1 and lose a unit on every save.
  const std::int32_t away = scaled > 0 ? toward + 1 : toward - 1;
  if (floatFromStored(away) == value) return away;
  // Neither neighbour reproduces the value, because it was not read from a stored integer, so the
  // truncated one is stored.
  return toward;
}

// Only these kinds hold floats in memory and integers on disk; the value words of other kinds are
// stored as they are.
bool holdsScaledValues(std::uint8_t kind) { return kind == kLabValues || kind == kSpectrum; }

// In a big-endian file the patch flags byte was laid out from its top bit down: kind in
// bits 7-5, present in bit 4, the remaining 4-bit field in bits 3-0.
std::uint8_t flagsFromBigEndian(std::uint8_t stored) {
  // Moves the fields into the little-endian layout: kind in bits 0-2, present in bit 3, the rest
  // in bits 4-7. A stored 0xB5 gives kind 5, present 1 and rest 5, so the result is 0x5D.
  const auto kind = static_cast<std::uint8_t>(stored >> 5);
  const auto present = static_cast<std::uint8_t>((stored >> 4) & 1);
  const auto rest = static_cast<std::uint8_t>(stored & 0x0F);
  return static_cast<std::uint8_t>(kind | (present << 3) | (rest << 4));
}

// The chart flags word of a big-endian file, read as a big-endian value: spacing in bits
// 31-28, column order in 27, flag 5 in 26, flag 6 in 25, the other 25 bits below.
std::uint32_t chartFlagsFromBigEndian(std::uint32_t stored) {
  // Moves the fields into the little-endian layout: spacing in bits 0-3, column order in 4, flag 5
  // in 5, flag 6 in 6, the rest from bit 7 up. A stored 0x30000000 gives 3, and 0x08000000 gives
  // 0x10.
  const std::uint32_t spacing = (stored >> 28) & 0x0F;
  const std::uint32_t columnOrder = (stored >> 27) & 1;
  const std::uint32_t carried = (stored >> 26) & 1;
  const std::uint32_t system = (stored >> 25) & 1;
  const std::uint32_t rest = stored & 0x01FFFFFF;
  return spacing | (columnOrder << 4) | (carried << 5) | (system << 6) | (rest << 7);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ColorChartRecord

ColorChartRecord ColorChartRecord::fromBytes(std::span<const std::uint8_t, kChartRecordLength> bytes) {
  ColorChartRecord record;
  // Copies the bytes as they are and checks no field.
  std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
  return record;
}

// Each field sits at a fixed little-endian offset: the count at 2, page width at 4, page height at
// 6 and flags at 8.
std::uint16_t ColorChartRecord::count() const { return platform::loadLE<std::uint16_t>(bytes_, 2); }
std::uint16_t ColorChartRecord::pageWidth() const { return platform::loadLE<std::uint16_t>(bytes_, 4); }
std::uint16_t ColorChartRecord::pageHeight() const { return platform::loadLE<std::uint16_t>(bytes_, 6); }
std::uint32_t ColorChartRecord::flags() const { return platform::loadLE<std::uint32_t>(bytes_, 8); }

void ColorChartRecord::setCount(std::uint16_t count) { platform::storeLE(std::span(bytes_), 2, count); }
void ColorChartRecord::setPageWidth(std::uint16_t millimetres) { platform::storeLE(std::span(bytes_), 4, millimetres); }
void ColorChartRecord::setPageHeight(std::uint16_t millimetres) {
  platform::storeLE(std::span(bytes_), 6, millimetres);
}
void ColorChartRecord::setFlags(std::uint32_t flags) { platform::storeLE(std::span(bytes_), 8, flags); }

void ColorChartRecord::setSpacing(std::uint8_t millimetres) {
  // Spacing shares the flags word with the other flags. Only the masked bits change, so a spacing
  // wider than the mask is cut to fit it.
  setFlags((flags() & ~kSpacingMask) | (millimetres & kSpacingMask));
}

void ColorChartRecord::setColumnOrder(bool columnOrder) {
  setFlags(columnOrder ? flags() | kColumnOrderFlag : flags() & ~kColumnOrderFlag);
}

// ---------------------------------------------------------------------------------------
// ColorPatchRecord

ColorPatchRecord ColorPatchRecord::fromBytes(std::span<const std::uint8_t, kPatchRecordLength> bytes) {
  ColorPatchRecord patch;
  std::copy(bytes.begin(), bytes.end(), patch.bytes_.begin());
  return patch;
}

// Turns one stored patch record of 48 or 100 bytes into the in-memory form. A shorter record
// leaves the remaining bytes as a default patch has them.
ColorPatchRecord ColorPatchRecord::fromStored(std::span<const std::uint8_t> stored, StoredOrder order) {
  assert(stored.size() <= kPatchRecordLength);
  ColorPatchRecord patch;
  std::copy(stored.begin(), stored.end(), patch.bytes_.begin());
  // The value words are byte-reversed and the flags byte relaid before any field is read through
  // the little-endian accessors.
  if (order == StoredOrder::kBigEndian) {
    for (std::size_t word = 0; word < kValueWords; ++word) {
      auto first = patch.bytes_.begin() + static_cast<std::ptrdiff_t>(kValueOffset + 4 * word);
      std::reverse(first, first + 4);
    }
    patch.bytes_[3] = flagsFromBigEndian(patch.bytes_[3]);
  }
  // Edit marks never survive a load.
  patch.bytes_[3] &= static_cast<std::uint8_t>(~kEditMarks);
  // The integers can only be turned into floats once the kind is known from the converted flags; a
  // stored 525000 becomes 52.5.
  if (holdsScaledValues(patch.kind()))
    for (std::size_t word = 0; word < kValueWords; ++word)
      patch.setFloatValue(word, floatFromStored(patch.intValue(word)));
  return patch;
}

std::array<std::uint8_t, kPatchRecordLength> ColorPatchRecord::stored() const {
  // The reverse of the float scaling in fromStored. Scaled kinds get their floats back as
  // integers, and every other byte, the flags included, goes out unchanged in little-endian order.
  std::array<std::uint8_t, kPatchRecordLength> out = bytes_;
  if (holdsScaledValues(kind()))
    for (std::size_t word = 0; word < kValueWords; ++word)
      platform::storeLE(std::span(out), kValueOffset + 4 * word, storedFromFloat(floatValue(word)));
  return out;
}

std::string ColorPatchRecord::name() const { return platform::loadFixedText(bytes_, 4, kNameWidth); }

std::int32_t ColorPatchRecord::intValue(std::size_t word) const {
  assert(word < kValueWords);
  return platform::loadLE<std::int32_t>(bytes_, kValueOffset + 4 * word);
}

float ColorPatchRecord::floatValue(std::size_t word) const {
  assert(word < kValueWords);
  return platform::loadLE<float>(bytes_, kValueOffset + 4 * word);
}

// Ink channels are the single bytes of the value words, so 4 * kValueWords channels lie over the
// same bytes as the words.
std::uint8_t ColorPatchRecord::inkValue(std::size_t channel) const {
  assert(channel < 4 * kValueWords);
  return bytes_[kValueOffset + channel];
}

void ColorPatchRecord::setDisplayColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  bytes_[0] = red;
  bytes_[1] = green;
  bytes_[2] = blue;
}

void ColorPatchRecord::setKind(std::uint8_t kind) {
  bytes_[3] = static_cast<std::uint8_t>((bytes_[3] & ~kKindMask) | (kind & kKindMask));
}

void ColorPatchRecord::setPresent(bool present) {
  bytes_[3] = static_cast<std::uint8_t>(present ? bytes_[3] | kPresentFlag : bytes_[3] & ~kPresentFlag);
}

void ColorPatchRecord::setName(std::string_view name) {
  platform::storeFixedText(bytes_, 4, kNameWidth, name);
}

void ColorPatchRecord::setIntValue(std::size_t word, std::int32_t value) {
  assert(word < kValueWords);
  platform::storeLE(std::span(bytes_), kValueOffset + 4 * word, value);
}

void ColorPatchRecord::setFloatValue(std::size_t word, float value) {
  assert(word < kValueWords);
  platform::storeLE(std::span(bytes_), kValueOffset + 4 * word, value);
}

void ColorPatchRecord::setInkValue(std::size_t channel, std::uint8_t value) {
  assert(channel < 4 * kValueWords);
  bytes_[kValueOffset + channel] = value;
}

// ---------------------------------------------------------------------------------------
// ColorChartFile

Result<ColorChartFile> ColorChartFile::fromParts(ColorChartRecord record, std::vector<ColorPatchRecord> patches) {
  // The record's count is set from the patches, whatever count the record held; more than 65535
  // patches would not fit its 16-bit count.
  if (patches.size() > kMaxPatchCount)
    return Error{"a colour chart holds at most 65535 patches, not " + std::to_string(patches.size())};
  ColorChartFile chart;
  chart.record_ = record;
  chart.record_.setCount(static_cast<std::uint16_t>(patches.size()));
  chart.patches_ = std::move(patches);
  return chart;
}

// Reads the in-memory layout: the chart record, then count full-length patch records. Bytes after
// those are ignored.
Result<ColorChartFile> ColorChartFile::fromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kChartRecordLength)
    return Error{"a colour chart block of " + std::to_string(bytes.size()) + " bytes has no whole chart record"};
  auto record = ColorChartRecord::fromBytes(bytes.first<kChartRecordLength>());
  const std::size_t count = record.count();
  // The count is at most 65535, so the product cannot overflow.
  if (bytes.size() < kChartRecordLength + count * kPatchRecordLength)
    return Error{"a colour chart block of " + std::to_string(bytes.size()) + " bytes cannot hold its " +
                 std::to_string(count) + " patches"};
  std::vector<ColorPatchRecord> patches;
  patches.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    patches.push_back(ColorPatchRecord::fromBytes(
        bytes.subspan(kChartRecordLength + i * kPatchRecordLength).first<kPatchRecordLength>()));
  return fromParts(record, std::move(patches));
}

// The reverse of fromBytes, with no head and no value scaling.
std::vector<std::uint8_t> ColorChartFile::toBytes() const {
  std::vector<std::uint8_t> bytes(record_.bytes().begin(), record_.bytes().end());
  bytes.reserve(kChartRecordLength + patches_.size() * kPatchRecordLength);
  for (const ColorPatchRecord& patch : patches_) bytes.insert(bytes.end(), patch.bytes().begin(), patch.bytes().end());
  return bytes;
}

Status ColorChartFile::appendPatch(const ColorPatchRecord& patch) {
  // Fails at 65535 patches and leaves the chart unchanged.
  if (patches_.size() >= kMaxPatchCount) return Error{"a colour chart holds at most 65535 patches"};
  patches_.push_back(patch);
  record_.setCount(static_cast<std::uint16_t>(patches_.size()));
  return {};
}

void ColorChartFile::erasePatch(std::size_t index) {
  assert(index < patches_.size());
  patches_.erase(patches_.begin() + static_cast<std::ptrdiff_t>(index));
  record_.setCount(static_cast<std::uint16_t>(patches_.size()));
}

// Rounds up, so 10 patches on 3 x 2 pages give 2 pages. A zero column or row count gives 0 pages
// instead of a division by zero.
std::size_t ColorChartFile::pageCount() const {
  const std::size_t perPage = std::size_t{record_.columns()} * record_.rows();
  return perPage == 0 ? 0 : (patches_.size() + perPage - 1) / perPage;
}

// ---------------------------------------------------------------------------------------
// Reading. The file's bytes (at most kLargestChartFile of them) are decoded from memory;
// every decoder checks the lengths its counts imply against the bytes there are first.

namespace {

// Holds a view of the bytes read and the file's real size. The view may be shorter than the file,
// and only the legacy decoder uses the real size.
class ChartDecoder {
 public:
  ChartDecoder(std::span<const std::uint8_t> file, std::uint64_t fileSize) : file_(file), fileSize_(fileSize) {}

  // The magic as written means a little-endian file and the magic reversed a big-endian one; in
  // both, the version follows at offset 4 in that byte order. Any other start is tried as legacy
  // records.
  Result<ColorChartFile> decode() const {
    if (file_.size() < kHeadLength)
      return Error{"the file holds " + std::to_string(file_.size()) + " bytes, fewer than a chart's head"};
    const std::span<const std::uint8_t> magic = file_.first(4);
    if (std::equal(magic.begin(), magic.end(), std::begin(kMagic)))
      return decodeVersion(platform::loadLE<std::uint16_t>(file_, 4), StoredOrder::kLittleEndian);
    if (std::equal(magic.begin(), magic.end(), std::rbegin(kMagic)))
      return decodeVersion(platform::loadBE<std::uint16_t>(file_, 4), StoredOrder::kBigEndian);
    return decodeLegacy();
  }

 private:
  Result<ColorChartFile> decodeVersion(std::uint16_t version, StoredOrder order) const {
    // Versions 3 and 9 are paged, 5 has a fixed layout of its own, and 10 and 11 carry a chart
    // record.
    switch (version) {
      case 3:
      case 9:
        return decodePaged(version, order);
      case 5:
        return decodeVersion5(order);
      case 10:
      case 11:
        return decodeWithChartRecord(version, order);
      default:
        return Error{"the chart's version " + std::to_string(version) + " is not a known one"};
    }
  }

  // The error of a file shorter than what its head and counts promise, or none.
  std::optional<Error> cutShort(std::size_t length, const char* what) const {
    if (file_.size() >= length) return std::nullopt;
    return Error{std::string("the file is cut short: ") + what + " needs " + std::to_string(length) +
                 " bytes, the file holds " + std::to_string(file_.size())};
  }

  // Versions 3 and 9: a small header with the page count, then per page a page word and
  // columns x rows 48-byte records.
  Result<ColorChartFile> decodePaged(std::uint16_t version, StoredOrder order) const {
    // Version 3's header is 4 bytes, and version 9's is 8, adding the chip size and a column-order
    // bit.
    const std::size_t headerLength = version == 3 ? 4 : 8;
    if (auto error = cutShort(kHeadLength + headerLength, "the chart header")) return *error;
    // The page count is a signed 16-bit value read in the file's byte order; the single-byte
    // columns and rows need no swapping.
    const std::int16_t pageCount = order == StoredOrder::kBigEndian ? platform::loadBE<std::int16_t>(file_, 8)
                                                                    : platform::loadLE<std::int16_t>(file_, 8);
    const std::uint8_t columns = file_[10];
    const std::uint8_t rows = file_[11];
    std::uint8_t chipWidth = version == 9 ? file_[12] : 0;
    std::uint8_t chipHeight = version == 9 ? file_[13] : 0;
    const bool columnOrder = version == 9 && (file_[14] & 1) != 0;
    if (pageCount < 0) return Error{"the chart's page count " + std::to_string(pageCount) + " is negative"};

    // Three pages of 8 x 4 give 96 patches. The check keeps the count within what the chart record
    // can hold.
    const std::size_t perPage = std::size_t{columns} * rows;
    const std::size_t count = static_cast<std::size_t>(pageCount) * perPage;
    if (count > kMaxPatchCount)
      return Error{"the chart's " + std::to_string(pageCount) + " pages of " + std::to_string(perPage) +
                   " patches exceed 65535 patches"};
    // Each page is a 2-byte page word followed by its 48-byte records; for 8 x 4 that is 2 + 32 *
    // 48 = 1538 bytes.
    const std::size_t pageLength = 2 + perPage * kShortPatchLength;
    const std::size_t first = kHeadLength + headerLength;
    if (auto error = cutShort(first + static_cast<std::size_t>(pageCount) * pageLength, "the chart's pages"))
      return *error;

    // Version 3 has no chip size, and a zero size in version 9 is treated the same way: both get
    // 40 x 20 chips.
    if (chipWidth == 0 || chipHeight == 0) {
      chipWidth = 40;
      chipHeight = 20;
    }
    ColorChartRecord record;
    record.setColumns(columns);
    record.setRows(rows);
    // A page holds its chips with a 1 mm gap between them and none after the last, so 8 columns of
    // 40 mm give 41 * 8 - 1 = 327 mm.
    record.setPageWidth(static_cast<std::uint16_t>((chipWidth + 1) * columns - 1));
    record.setPageHeight(static_cast<std::uint16_t>((chipHeight + 1) * rows - 1));
    record.setFlags(kConvertedChartFlags | (columnOrder ? kColumnOrderFlag : 0));

    std::vector<ColorPatchRecord> patches;
    patches.reserve(count);
    for (std::size_t page = 0; page < static_cast<std::size_t>(pageCount); ++page) {
      const std::size_t pageStart = first + page * pageLength + 2;  // the page word carries nothing
      for (std::size_t i = 0; i < perPage; ++i)
        patches.push_back(
            ColorPatchRecord::fromStored(file_.subspan(pageStart + i * kShortPatchLength, kShortPatchLength), order));
    }
    return fromParts(record, std::move(patches));
  }

  // Version 5: always 256 patches of its own 48-byte layout, on 8 pages of 8 x 4.
  Result<ColorChartFile> decodeVersion5(StoredOrder order) const {
    constexpr std::size_t kPatches = 256;
    // Only little-endian version-5 files are read.
    if (order == StoredOrder::kBigEndian) return Error{"a big-endian version-5 chart cannot be read"};
    if (auto error = cutShort(kHeadLength + kPatches * kShortPatchLength, "the 256 patches")) return *error;

    ColorChartRecord record;
    record.setColumns(8);
    record.setRows(4);
    // 33 * 8 - 1 and 33 * 4 - 1, the same sizing as 32 mm chips with 1 mm gaps.
    record.setPageWidth(263);
    record.setPageHeight(131);
    record.setFlags(kConvertedChartFlags);

    constexpr std::uint32_t kRgbBit = 0x02000000;
    std::vector<ColorPatchRecord> patches(kPatches);
    for (std::size_t i = 0; i < kPatches; ++i) {
      const std::span<const std::uint8_t> stored =
          file_.subspan(kHeadLength + i * kShortPatchLength, kShortPatchLength);
      ColorPatchRecord& patch = patches[i];
      patch.setDisplayColour(stored[0], stored[1], stored[2]);
      patch.setPresent(true);
      // The stored name field is 40 bytes; the patch keeps 31 of them.
      patch.setName(platform::loadFixedText(stored, 4, 40));
      // The colour word at offset 44 marks RGB values with kRgbBit, and its low three bytes then
      // hold red, green and blue: 0x02FF8000 gives 255, 128 and 0. Patches without the bit keep
      // the default kind and values.
      const auto colour = platform::loadLE<std::uint32_t>(stored, 44);
      if (colour & kRgbBit) {
        patch.setKind(kRgbValues);
        patch.setIntValue(0, static_cast<std::int32_t>((colour >> 16) & 0xFF));
        patch.setIntValue(1, static_cast<std::int32_t>((colour >> 8) & 0xFF));
        patch.setIntValue(2, static_cast<std::int32_t>(colour & 0xFF));
      }
    }
    return fromParts(record, std::move(patches));
  }

  // Versions 10 and 11: the chart record, then count records of 48 or 100 bytes.
  Result<ColorChartFile> decodeWithChartRecord(std::uint16_t version, StoredOrder order) const {
    const std::size_t first = kHeadLength + kChartRecordLength;
    if (auto error = cutShort(first, "the chart record")) return *error;
    std::array<std::uint8_t, kChartRecordLength> bytes;
    std::copy_n(file_.begin() + kHeadLength, kChartRecordLength, bytes.begin());
    if (order == StoredOrder::kBigEndian) {
      // The three 16-bit fields at 2, 4 and 6 are swapped in place and the flags word is relaid;
      // all other bytes are kept as stored.
      for (std::size_t offset : {2, 4, 6}) std::swap(bytes[offset], bytes[offset + 1]);
      platform::storeLE(std::span(bytes), 8, chartFlagsFromBigEndian(platform::loadBE<std::uint32_t>(bytes, 8)));
    }
    const ColorChartRecord record = ColorChartRecord::fromBytes(bytes);

    const std::size_t count = record.count();
    // Version 10's records are 48 bytes, and fromStored fills the rest of each patch with default
    // bytes.
    const std::size_t recordLength = version == 10 ? kShortPatchLength : kPatchRecordLength;
    // The count is at most 65535, so this length never goes past kLargestChartFile and cannot
    // overflow.
    if (auto error = cutShort(first + count * recordLength, "the chart's patch records")) return *error;
    std::vector<ColorPatchRecord> patches;
    patches.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      patches.push_back(ColorPatchRecord::fromStored(file_.subspan(first + i * recordLength, recordLength), order));
    return fromParts(record, std::move(patches));
  }

  // A file without the magic: 72-byte records, record 0 the geometry, every further one
  // a patch placed by page, column and row (all from 1).
  Result<ColorChartFile> decodeLegacy() const {
    // Uses the file's real size, not the number of bytes read. Any legacy file within the record
    // limit is shorter than kLargestChartFile, so cutShort can only fail on a short read.
    if (fileSize_ % kLegacyRecordLength != 0)
      return Error{"the file has no colour chart head, and its " + std::to_string(fileSize_) +
                   " bytes are not legacy chart records"};
    const std::uint64_t records = fileSize_ / kLegacyRecordLength;
    if (records > kMaxLegacyRecords)
      return Error{"the legacy chart's " + std::to_string(records - 1) + " patch records exceed 65535 patches"};
    if (auto error = cutShort(static_cast<std::size_t>(records * kLegacyRecordLength), "the legacy records"))
      return *error;

    // Record 0 holds the columns at offset 4 and the rows at 8 as 32-bit integers.
    const std::int32_t columns = platform::loadLE<std::int32_t>(file_, 4);
    const std::int32_t rows = platform::loadLE<std::int32_t>(file_, 8);
    // The chart record keeps columns and rows in one byte each.
    if (columns < 1 || columns > 255 || rows < 1 || rows > 255)
      return Error{"the legacy chart's " + std::to_string(columns) + " columns and " + std::to_string(rows) +
                   " rows are outside 1..255"};

    auto recordAt = [&](std::size_t index) { return file_.subspan(index * kLegacyRecordLength, kLegacyRecordLength); };
    std::int32_t pageCount = 0;
    // The first pass checks every placement and finds the highest page, which sizes the patch
    // list; a file holding only record 0 gives no pages.
    for (std::size_t index = 1; index < records; ++index) {
      const std::span<const std::uint8_t> stored = recordAt(index);
      const auto page = platform::loadLE<std::int32_t>(stored, 0);
      const auto column = platform::loadLE<std::int32_t>(stored, 4);
      const auto row = platform::loadLE<std::int32_t>(stored, 8);
      if (page < 1 || column < 1 || column > columns || row < 1 || row > rows)
        return Error{"legacy chart record " + std::to_string(index) + " lies outside the chart (page " +
                     std::to_string(page) + ", column " + std::to_string(column) + ", row " + std::to_string(row) +
                     ")"};
      pageCount = std::max(pageCount, page);
    }
    const std::size_t perPage = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // Dividing instead of multiplying keeps the check from overflowing; with 16 x 16 pages, at
    // most 255 pages fit.
    if (static_cast<std::size_t>(pageCount) > kMaxPatchCount / perPage)
      return Error{"the legacy chart's " + std::to_string(pageCount) + " pages exceed 65535 patches"};

    ColorChartRecord record;
    record.setColumns(static_cast<std::uint8_t>(columns));
    record.setRows(static_cast<std::uint8_t>(rows));
    // Each chip takes 33 mm, with no gap after the last, so 10 columns give 329 mm.
    record.setPageWidth(static_cast<std::uint16_t>(33 * columns - 1));
    record.setPageHeight(static_cast<std::uint16_t>(33 * rows - 1));
    record.setFlags(kConvertedChartFlags);

    // Places that no record names keep default patches.
    std::vector<ColorPatchRecord> patches(static_cast<std::size_t>(pageCount) * perPage);
    for (std::size_t index = 1; index < records; ++index) {
      const std::span<const std::uint8_t> stored = recordAt(index);
      const auto page = static_cast<std::size_t>(platform::loadLE<std::int32_t>(stored, 0));
      const auto column = static_cast<std::size_t>(platform::loadLE<std::int32_t>(stored, 4));
      const auto row = static_cast<std::size_t>(platform::loadLE<std::int32_t>(stored, 8));
      ColorPatchRecord patch;
      patch.setPresent(true);
      patch.setDisplayColour(stored[56], stored[57], stored[58]);
      patch.setName(platform::loadFixedText(stored, 16, 40));
      // A nonzero number at offset 12 makes a number patch. A nonzero lightness then overrides it
      // with the three floats at 60, 64 and 68, kept in memory as floats.
      if (const auto number = platform::loadLE<std::int32_t>(stored, 12); number != 0) {
        patch.setKind(kNumber);
        patch.setIntValue(0, number);
      }
      // Lab wins over the number.
      if (const auto lightness = platform::loadLE<float>(stored, 60); lightness != 0) {
        patch.setKind(kLabValues);
        for (std::size_t word = 0; word < 3; ++word)
          patch.setFloatValue(word, platform::loadLE<float>(stored, 60 + 4 * word));
      }
      // The index runs by page, then row, then column: page 2, row 1, column 3 on a 4 x 2 chart
      // gives (1 * 2 + 0) * 4 + 2 = 10. A later record for the same place replaces an earlier one.
      patches[((page - 1) * static_cast<std::size_t>(rows) + (row - 1)) * static_cast<std::size_t>(columns) +
              (column - 1)] = patch;
    }
    return fromParts(record, std::move(patches));
  }

  // Every patch that holds no colour loses its name.
  static Result<ColorChartFile> fromParts(const ColorChartRecord& record, std::vector<ColorPatchRecord> patches) {
    // Every decoder passes its patches through here before the chart is built.
    for (ColorPatchRecord& patch : patches)
      if (!patch.present()) patch.setName({});
    return ColorChartFile::fromParts(record, std::move(patches));
  }

  std::span<const std::uint8_t> file_;
  std::uint64_t fileSize_;
};

// Closes the descriptor on every path.

// Reads up to `length` bytes from the start of the file, fewer when the file is shorter.
// Returns 0, or the error number of a failed read.
int readPrefix(int fd, std::size_t length, std::vector<std::uint8_t>& bytes) {
  // A read interrupted by a signal is retried. End of file ends the loop early, and the vector is
  // cut to the bytes read.
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t count = ::read(fd, bytes.data() + done, length - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  bytes.resize(done);
  return 0;
}

}  // namespace

// If given, errorNumber gets 0 on success and the system's errno when opening, fstat or reading
// fails. It gets kNotAColourChart when the bytes do not decode or when opening fails without an
// errno.
Result<ColorChartFile> ReadColorChart(const std::string& path, int* errorNumber) {
  auto fail = [&](int number, const std::string& why) -> Result<ColorChartFile> {
    if (errorNumber) *errorNumber = number;
    return Error{"cannot read the colour chart " + path + ": " + why};
  };

  int openError = 0;
  platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(path, &openError);
  if (!opened) return fail(openError != 0 ? openError : kNotAColourChart, opened.error());
  platform::UniqueFd file = std::move(*opened);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(errno, errnoText(errno));

  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  // Never more than the largest chart needs, whatever the file's size.
  std::vector<std::uint8_t> bytes;
  // The decoders check lengths against the bytes actually read, so a file whose size changes after
  // fstat gives an error, not a read past the end.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kLargestChartFile));
  if (int error = readPrefix(file.get(), wanted, bytes); error != 0) return fail(error, errnoText(error));

  Result<ColorChartFile> chart = ChartDecoder(bytes, fileSize).decode();
  if (!chart) return fail(kNotAColourChart, chart.error());
  if (errorNumber) *errorNumber = 0;
  return chart;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// The head is the magic, kWrittenVersion at offset 4 and a zero 16-bit word at 6, followed by the
// chart record and each patch's stored form.
std::vector<std::uint8_t> encodeChart(const ColorChartFile& chart) {
  std::vector<std::uint8_t> bytes(kHeadLength + kChartRecordLength);
  std::copy(std::begin(kMagic), std::end(kMagic), bytes.begin());
  platform::storeLE(std::span(bytes), 4, kWrittenVersion);
  platform::storeLE(std::span(bytes), 6, std::uint16_t{0});
  std::copy(chart.record().bytes().begin(), chart.record().bytes().end(), bytes.begin() + kHeadLength);
  bytes.reserve(bytes.size() + chart.patchCount() * kPatchRecordLength);
  for (const ColorPatchRecord& patch : chart.patches()) {
    const std::array<std::uint8_t, kPatchRecordLength> stored = patch.stored();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
  }
  return bytes;
}

}  // namespace

Status WriteColorChart(const std::string& path, const ColorChartFile& chart) {
  // The whole file is built in memory and handed over in one call, and its error is prefixed with
  // the path.
  Status written = platform::replaceFileAtomically(path, encodeChart(chart));
  if (!written) return Error{"cannot write the colour chart " + path + ": " + written.error()};
  return {};
}
