/*
 * Encodes and decodes the 1024-byte job header at fixed offsets, with the 32-bit fields
 * little-endian. It also computes a channel row's byte length per printer type and packs and
 * unpacks the run-length code of one row. PackLineRle and UnpackLineRle share the packet rules:
 * controls from 131 up repeat the next byte 257 minus the control times, and lower controls start
 * a literal of the control plus one bytes. SanitizeFileName turns job and folder names into single
 * file names.
 */
#include "netjob/net_job_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace netjob {
namespace {

// The text fields lie back to back: job name at 4..43, folder name at 44..107 and printer type at
// 108..138, with the channel count right after at 139.
constexpr std::size_t kJobNameOffset = 4;
constexpr std::size_t kFolderNameOffset = 44;
constexpr std::size_t kPrinterTypeOffset = 108;
constexpr std::size_t kChannelCountOffset = 139;
constexpr std::size_t kWidthOffset = 140;
constexpr std::size_t kHeightOffset = 144;
constexpr std::size_t kXDpiOffset = 148;
constexpr std::size_t kYDpiOffset = 152;
constexpr std::size_t kTag57Offset = 156;
constexpr std::size_t kTag58Offset = 160;
constexpr std::size_t kLineCodingOffset = 164;
constexpr std::size_t kPlaneModeOffset = 165;
constexpr std::size_t kTag54Offset = 166;
constexpr std::size_t kTag51Offset = 167;
constexpr std::size_t kChannelValuesOffset = 168;
constexpr std::size_t kCompressRowsOffset = 201;

// A repeat of 126 takes control 257 - 126 = 131, the lowest repeat control; a literal of 128 takes
// control 127.
constexpr std::size_t kLongestRepeat = 126;
constexpr std::size_t kLongestLiteral = 128;
constexpr std::uint8_t kFirstRepeatControl = 131;

std::string TextField(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  const auto field = bytes.subspan(offset, width);
  // A field with no zero byte is read to its full width.
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(field.begin(), end);
}

void PutText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string_view text) {
  // Text longer than the field is cut; shorter text ends at the zero bytes of the cleared array,
  // and text of exactly the width has no terminator.
  std::copy_n(text.begin(), std::min(text.size(), width), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::size_t RunAt(std::span<const std::uint8_t> row, std::size_t at) {
  // Counts the equal bytes starting at `at`, so a lone byte gives 1 and the count never passes the
  // end of the row.
  std::size_t run = 1;
  while (at + run < row.size() && row[at + run] == row[at]) ++run;
  return run;
}

}  // namespace

NetJobHeader NetJobHeader::Decode(std::span<const std::uint8_t, kHeaderSize> bytes) {
  NetJobHeader h;
  // The four magic bytes are copied as they are; the receiver compares them with the acceptance
  // reply.
  std::copy_n(bytes.begin(), 4, reinterpret_cast<std::uint8_t*>(h.magic.data()));
  h.jobName = TextField(bytes, kJobNameOffset, kJobNameWidth);
  h.folderName = TextField(bytes, kFolderNameOffset, kFolderNameWidth);
  h.printerType = TextField(bytes, kPrinterTypeOffset, kPrinterTypeWidth);
  // Single-byte fields are read as signed, so 0xFF gives -1.
  h.channelCount = static_cast<std::int8_t>(bytes[kChannelCountOffset]);
  h.width = platform::loadLE<std::int32_t>(bytes, kWidthOffset);
  h.height = platform::loadLE<std::int32_t>(bytes, kHeightOffset);
  h.xDpi = platform::loadLE<std::int32_t>(bytes, kXDpiOffset);
  h.yDpi = platform::loadLE<std::int32_t>(bytes, kYDpiOffset);
  h.tagValue57 = platform::loadLE<std::int32_t>(bytes, kTag57Offset);
  h.tagValue58 = platform::loadLE<std::int32_t>(bytes, kTag58Offset);
  h.lineCoding = static_cast<std::int8_t>(bytes[kLineCodingOffset]);
  h.planeMode = static_cast<std::int8_t>(bytes[kPlaneModeOffset]);
  h.tagValue54 = static_cast<std::int8_t>(bytes[kTag54Offset]);
  h.tagValue51 = static_cast<std::int8_t>(bytes[kTag51Offset]);
  // The eight channel values fill bytes 168..199; byte 200 is not read, and compressRows sits at
  // 201.
  for (std::size_t i = 0; i < h.channelValues.size(); ++i)
    h.channelValues[i] = platform::loadLE<std::int32_t>(bytes, kChannelValuesOffset + 4 * i);
  h.compressRows = static_cast<std::int8_t>(bytes[kCompressRowsOffset]);
  return h;
}

std::array<std::uint8_t, kHeaderSize> NetJobHeader::Encode() const {
  // Zero-initialised, so every byte not written below, up to the full 1024, is 0.
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::span<std::uint8_t> out(bytes);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(magic.data()), 4, bytes.begin());
  PutText(out, kJobNameOffset, kJobNameWidth, jobName);
  PutText(out, kFolderNameOffset, kFolderNameWidth, folderName);
  PutText(out, kPrinterTypeOffset, kPrinterTypeWidth, printerType);
  bytes[kChannelCountOffset] = static_cast<std::uint8_t>(channelCount);
  platform::storeLE<std::int32_t>(out, kWidthOffset, width);
  platform::storeLE<std::int32_t>(out, kHeightOffset, height);
  platform::storeLE<std::int32_t>(out, kXDpiOffset, xDpi);
  platform::storeLE<std::int32_t>(out, kYDpiOffset, yDpi);
  platform::storeLE<std::int32_t>(out, kTag57Offset, tagValue57);
  platform::storeLE<std::int32_t>(out, kTag58Offset, tagValue58);
  bytes[kLineCodingOffset] = static_cast<std::uint8_t>(lineCoding);
  bytes[kPlaneModeOffset] = static_cast<std::uint8_t>(planeMode);
  bytes[kTag54Offset] = static_cast<std::uint8_t>(tagValue54);
  bytes[kTag51Offset] = static_cast<std::uint8_t>(tagValue51);
  for (std::size_t i = 0; i < channelValues.size(); ++i)
    platform::storeLE<std::int32_t>(out, kChannelValuesOffset + 4 * i, channelValues[i]);
  bytes[kCompressRowsOffset] = static_cast<std::uint8_t>(compressRows);
  return bytes;
}

std::size_t RowLength(const NetJobHeader& header) {
  // A negative width counts as 0. With width 10, an Artistri row takes (10 + 7) / 8 = 2 bytes and
  // a Toshin row (10 + 3) / 4 = 3. A Monnalisa row takes 8 bytes in plane mode 4 and 4 otherwise,
  // for its one group of 32 pixels.
  const auto width = static_cast<std::size_t>(std::max(header.width, 0));
  if (header.printerType == kArtistri) return (width + 7) / 8;
  if (header.printerType == kToshin) return (width + 3) / 4;
  if (header.printerType == kMonnalisa) return (header.planeMode == kPlaneMode ? 8 : 4) * ((width + 31) / 32);
  // The receiver's header check refuses unknown printer types before any row length is used.
  return 0;
}

std::vector<std::uint8_t> PackLineRle(std::span<const std::uint8_t> row) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < row.size()) {
    std::size_t run = RunAt(row, at);
    if (run >= 2) {
      // A run of 300 splits into packets of 126, 126 and 48, with controls 131, 131 and 209.
      for (; run >= 2; run -= std::min(run, kLongestRepeat)) {
        const std::size_t packet = std::min(run, kLongestRepeat);
        out.push_back(static_cast<std::uint8_t>(257 - packet));
        out.push_back(row[at]);
        at += packet;
      }
      if (run == 1) {  // one byte left over from splitting a long run
        // A run of 127 leaves one byte after its packet of 126, and that byte goes out as control
        // 0 followed by the byte.
        out.push_back(0);
        out.push_back(row[at++]);
      }
      continue;
    }
    // A literal packet up to the next run of two equal bytes.
    std::size_t length = 0;
    while (at + length < row.size() && length < kLongestLiteral && RunAt(row, at + length) < 2) ++length;
    // length is at least 1 here because the byte at `at` starts no run; 128 literal bytes give
    // control 127.
    out.push_back(static_cast<std::uint8_t>(length - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
               row.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return out;
}

std::size_t UnpackLineRle(std::span<const std::uint8_t> coded, std::span<std::uint8_t> row) {
  std::size_t in = 0;
  std::size_t out = 0;
  // A single trailing byte cannot form a packet and is ignored.
  while (coded.size() - in >= 2) {
    const std::uint8_t control = coded[in++];
    if (control >= kFirstRepeatControl) {
      // Control 254 repeats the next byte 3 times, clipped to the room left in the row.
      const std::size_t count = std::min<std::size_t>(257 - control, row.size() - out);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(out), count, coded[in++]);
      out += count;
    } else {
      // Controls 0..130 copy control + 1 bytes, clipped to both the coded bytes left and the room
      // left in the row.
      const std::size_t count = std::min({static_cast<std::size_t>(control) + 1, coded.size() - in, row.size() - out});
      std::copy_n(coded.begin() + static_cast<std::ptrdiff_t>(in), count, row.begin() + static_cast<std::ptrdiff_t>(out));
      in += static_cast<std::size_t>(control) + 1;
      out += count;
      in = std::min(in, coded.size());
    }
  }
  return out;
}

std::string SanitizeFileName(std::string_view name) {
  // Each replaced byte becomes one "_", so the name keeps its length: "a/b.txt" becomes "a_b_txt".
  std::string safe(name.empty() ? std::string_view("_") : name);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass through unchanged.
    if (byte < 0x20 || byte == 0x7F || std::strchr("\\/:?*\"<>|+.", c) != nullptr) c = '_';
  }
  return safe;
}

}  // namespace netjob
