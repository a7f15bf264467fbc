/*
 * Checks a legacy model image's head against the image's length and works out where each block
 * lies; the record decoders then read at offsets taken from that layout. Heads below version 330
 * are 12 bytes with byte-sized counts and are widened into the same header, spots left 0, which
 * EncodeHeader writes back as 16 bytes. CheckKltImage must succeed before any decoder is given the
 * image.
 */
#include "calibration/legacy/klt_image.h"

#include <cmath>

#include "platform/byte_order.h"

namespace legacy {
namespace {

platform::Error Corrupted() { return platform::Error{std::string(kKltCorruptedText)}; }

}  // namespace

bool HasHueLayout(std::int32_t version) { return version >= 330 && version <= 350; }

std::optional<long> RoundedIndex(double value) {
  // The magnitude cap keeps lround within long. For example, 3.5 gives trunc(4.0) = 4 and -2.7
  // gives trunc(-2.2) = -2, so negative values round towards zero after the shift.
  if (!std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
  return std::lround(std::trunc(value + 0.5));
}

std::array<std::uint8_t, kWideHeadLength> EncodeHeader(const KltImageHeader& header) {
  std::array<std::uint8_t, kWideHeadLength> bytes{};
  platform::storeLE<std::int32_t>(bytes, 0, header.version);
  platform::storeLE<std::int16_t>(bytes, 4, header.channels);
  platform::storeLE<std::int16_t>(bytes, 6, header.planes);
  platform::storeLE<std::int16_t>(bytes, 8, header.columns);
  platform::storeLE<std::int16_t>(bytes, 10, header.rows);
  bytes[12] = header.colours;
  bytes[13] = header.spots;
  return bytes;
}

platform::Result<KltLayout> CheckKltImage(std::span<const std::uint8_t> image) {
  if (image.size() < 4) return Corrupted();
  KltLayout layout;
  KltImageHeader& h = layout.header;
  h.version = platform::loadLE<std::int32_t>(image, 0);
  std::size_t head = 0;
  // Only the version decides the head width; a version-330 image already has the wide head.
  if (h.version < kWideHeadVersion) {
    if (image.size() < kNarrowHeadLength) return Corrupted();
    h.channels = image[4];
    h.planes = image[5];
    h.columns = image[6];
    h.rows = image[7];
    h.colours = image[8];
    head = kNarrowHeadLength;
  } else {
    if (image.size() < kWideHeadLength) return Corrupted();
    h.channels = platform::loadLE<std::int16_t>(image, 4);
    h.planes = platform::loadLE<std::int16_t>(image, 6);
    h.columns = platform::loadLE<std::int16_t>(image, 8);
    h.rows = platform::loadLE<std::int16_t>(image, 10);
    h.colours = image[12];
    h.spots = image[13];
    head = kWideHeadLength;
  }
  // Mixes are the channels left after black and the spots. For example, 8 channels with 2 spots
  // gives 5 mixes.
  const int mixes = h.channels - h.spots - 1;
  if (h.channels < 1 || h.channels > kMaxModelChannels || h.colours < 2 || h.colours > kMaxModelColours ||
      h.spots >= h.colours || mixes < 0 || mixes > kMaxModelMixes || h.planes < 1 || h.planes > kMaxPlanes ||
      h.columns < 1 || h.columns > kMaxGridSide || h.rows < 1 || h.rows > kMaxGridSide)
    return Corrupted();

  // Every size below is far from overflowing 64 bits with the counts held to their limits.
  layout.cellLength = std::size_t(h.channels) + 1;
  layout.inkOffset = head;
  // The blocks follow each other with no gaps: channel records, colour records, plane records, the
  // grid, then the mixes.
  layout.colourOffset = layout.inkOffset + std::uint64_t(h.channels) * kColourRecordLength;
  layout.planeOffset = layout.colourOffset + std::uint64_t(h.colours) * kColourRecordLength;
  layout.gridOffset = layout.planeOffset + std::uint64_t(h.planes) * kPlaneRecordLength;
  layout.mixOffset =
      layout.gridOffset + std::uint64_t(h.planes) * std::uint64_t(h.rows) * std::uint64_t(h.columns) * layout.cellLength;
  // Only versions above 330 store mix records, so a version-330 image with a wide head still has
  // none, and its end is the grid's end.
  layout.mixCount = h.version > kWideHeadVersion ? mixes : 0;
  const std::uint64_t end = layout.mixOffset + std::uint64_t(layout.mixCount) * kColourRecordLength;
  if (image.size() < end) return Corrupted();
  return layout;
}

LegacyColorRecord DecodeColorRecord(std::span<const std::uint8_t> bytes) {
  LegacyColorRecord record;
  for (std::size_t i = 0; i < record.name.size(); ++i) record.name[i] = char(bytes[i]);
  // Forcing the last byte to zero keeps the name terminated even when all 92 bytes are filled.
  record.name.back() = '\0';
  record.angle = platform::loadLE<std::int32_t>(bytes, 92);
  for (int level = 0; level < 256; ++level)
    for (int sample = 0; sample < 16; ++sample)
      record.spectra[level][sample] = platform::loadLE<float>(bytes, 96 + 4 * (16 * level + sample));
  // 96 + 256 × 16 × 4 = 16480. The three 256-byte level maps end at 17253, and reserved2 ends the
  // record at 17256, its full length.
  record.reserved = bytes[16480];
  record.subInkCount = bytes[16481];
  for (int t = 0; t < 3; ++t) {
    record.subInkChannels[t] = bytes[16482 + t];
    for (int level = 0; level < 256; ++level) record.levelMaps[t][level] = bytes[16485 + 256 * t + level];
    record.reserved2[t] = bytes[17253 + t];
  }
  return record;
}

PlaneRecord DecodePlaneRecord(std::span<const std::uint8_t> image, const KltLayout& layout, int plane) {
  PlaneRecord record;
  const std::size_t offset = layout.planeOffset + std::size_t(plane) * kPlaneRecordLength;
  for (int i = 0; i < 6; ++i) record[i] = platform::loadLE<float>(image, offset + 4 * i);
  return record;
}

// A hue plane tests its first C* and an L* plane its first a*; kUnusedPlaneRecord's 1000 fails
// both tests.
bool PlaneInUse(const PlaneRecord& record, bool hueLayout) { return (hueLayout ? record[1] : record[0]) < 500.0f; }

}  // namespace legacy
