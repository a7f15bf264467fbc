/*
 * Lays out pattern files byte by byte for the tests, and hashes tiles for golden values.
 * RecipeFile and TileFile hold the field values. Each bytesOf writes a zeroed header at fixed
 * offsets: putHead puts the magic and version, put stores each number in the chosen byte order,
 * and the tile follows the header. writeBytes stores the bytes at a path and returns that path for
 * comparison with what the lookup finds.
 */
#pragma once
// Pattern files for the tests, built field by field from the record layout in either
// byte order, and a stable digest of a tile for golden values.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "printsrv/patterns/pattern_record.h"

namespace pattern_test {

enum class ByteOrder { kLittle, kBig };

// A version-4 file: a recipe, or a stored tile (tile code 7). Angle, ruling and resolution
// in thousandths, as the file holds them.
struct RecipeFile {
  std::int32_t tileCode = 7;
  std::int32_t angle = 0;
  std::int32_t ruling = 30000;
  std::int32_t percent = 100;
  std::int32_t resolution = 30000;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t levelCount = 0;
  std::int32_t distinctLevels = 0;
  std::uint8_t levelFill = 0;  // every entry of both level tables
  std::vector<std::uint8_t> tile;
};

// A version-256/257 file: a finished tile. Angles, ruling and resolutions in millionths.
struct TileFile {
  std::uint16_t version = 257;
  std::uint8_t kind = 0;
  std::uint8_t percent = 100;
  std::uint8_t fineAngle = 0;
  std::uint8_t levelCount = 0;
  std::uint32_t angle = 0;
  std::uint32_t ruling = 30000000;
  std::uint32_t resolutionX = 30000000;
  // Unlike the other resolution default, so a reader that swapped X and Y would give a different
  // record.
  std::uint32_t resolutionY = 40000000;
  std::array<std::uint8_t, 256> levelOutput{};
  std::array<std::uint8_t, 256> levelInput{};
  std::uint8_t scale = 1;
  std::uint16_t distinctLevels = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t lookupAngle = 0;
  std::vector<std::uint8_t> tile;
};

template <class T>
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value, ByteOrder order) {
  // Any order but kBig is stored little-endian.
  if (order == ByteOrder::kBig)
    platform::storeBE<T>(bytes, offset, value);
  else
    platform::storeLE<T>(bytes, offset, value);
}

inline void putHead(std::vector<std::uint8_t>& bytes, std::uint16_t version, ByteOrder order) {
  // The four letters are reversed between the orders; only those four bytes are copied, not the
  // terminator. The version follows at offset 4, and bytes 6 and 7 stay zero.
  const char* magic = order == ByteOrder::kBig ? "FXMW" : "WMXF";
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic[i]);
  put<std::uint16_t>(bytes, 4, version, order);
}

inline std::vector<std::uint8_t> bytesOf(const RecipeFile& file, ByteOrder order = ByteOrder::kLittle) {
  // The 576-byte header starts zeroed, so offsets no field is put at stay zero; the tile begins at
  // byte 576.
  std::vector<std::uint8_t> bytes(576, 0);
  putHead(bytes, 4, order);
  put<std::int32_t>(bytes, 8, file.distinctLevels, order);
  // Both 256-entry level tables, at 12 and 268, get the same byte.
  for (std::size_t i = 0; i < 256; ++i) bytes[12 + i] = bytes[268 + i] = file.levelFill;
  put<std::int32_t>(bytes, 524, file.tileCode, order);
  put<std::int32_t>(bytes, 532, file.angle, order);
  put<std::int32_t>(bytes, 540, file.ruling, order);
  put<std::int32_t>(bytes, 544, file.percent, order);
  put<std::int32_t>(bytes, 552, file.resolution, order);
  put<std::int32_t>(bytes, 556, file.width, order);
  put<std::int32_t>(bytes, 560, file.height, order);
  put<std::int32_t>(bytes, 568, file.levelCount, order);
  bytes.insert(bytes.end(), file.tile.begin(), file.tile.end());
  return bytes;
}

inline std::vector<std::uint8_t> bytesOf(const TileFile& file, ByteOrder order = ByteOrder::kLittle) {
  // The header is 824 bytes and the tile begins at byte 824.
  std::vector<std::uint8_t> bytes(824, 0);
  putHead(bytes, file.version, order);
  bytes[8] = file.kind;
  bytes[9] = file.percent;
  bytes[10] = file.fineAngle;
  bytes[11] = file.levelCount;
  put<std::uint32_t>(bytes, 12, file.angle, order);
  put<std::uint32_t>(bytes, 16, file.ruling, order);
  put<std::uint32_t>(bytes, 20, file.resolutionX, order);
  put<std::uint32_t>(bytes, 24, file.resolutionY, order);
  for (std::size_t i = 0; i < 256; ++i) {
    bytes[28 + i] = file.levelOutput[i];
    bytes[284 + i] = file.levelInput[i];
  }
  // A non-zero fill makes a reader that used these bytes see values other than zero.
  for (std::size_t i = 540; i < 797; ++i) bytes[i] = 0xA5;  // carried bytes the reader skips
  bytes[797] = file.scale;
  put<std::uint16_t>(bytes, 798, file.distinctLevels, order);
  put<std::uint16_t>(bytes, 800, file.width, order);
  put<std::uint16_t>(bytes, 802, file.height, order);
  // The angle is stored twice, at 12 and at 804, with the same value.
  put<std::uint32_t>(bytes, 804, file.angle, order);
  put<std::uint32_t>(bytes, 808, file.lookupAngle, order);
  bytes.insert(bytes.end(), file.tile.begin(), file.tile.end());
  return bytes;
}

inline std::string writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Truncates any earlier file. A failed write is not reported; the path comes back regardless.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// FNV-1a over the tile's size and pixels: a golden value that changes with any pixel.
inline std::uint64_t tileDigest(const PatternRecord& record) {
  // These are the 64-bit FNV offset basis and prime.
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // Each side goes in low byte first, width before height, so the digest does not depend on host
  // byte order and swapped sides change it. A 4 x 2 tile mixes 4, 0, 2, 0 and then its 8 pixels.
  for (std::uint16_t side : {record.width, record.height}) {
    mix(static_cast<std::uint8_t>(side));
    mix(static_cast<std::uint8_t>(side >> 8));
  }
  for (std::uint8_t pixel : record.pixels) mix(pixel);
  return hash;
}

}  // namespace pattern_test
