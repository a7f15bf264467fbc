#pragma once
// Pattern files ("WMXF"): version 4 holds a recipe, or a tile that is equalised on
// reading; versions 256 and 257 hold a finished tile taken as it stands. Either byte order
// is read: the magic's bytes reversed mark a big-endian file.
//
// Layout, little-endian unless the magic says otherwise; every file starts with the magic
// (4 bytes), the version (uint16) and 2 unused bytes.
//
// Version 4, a 568-byte block from offset 8 (int32 values; both level tables are bytes):
//   8 distinct levels, 12 level outputs [256], 268 level inputs [256], 524 tile code
//   (0..6 the generated kinds 1..7, anything else a stored tile), 532 angle × 1000,
//   540 ruling × 1000, 544 percent, 552 resolution × 1000 (both axes), 556 width,
//   560 height, 568 level count (0 means 256); the tile of a stored tile follows at 576.
// Versions 256 and 257, an 816-byte block from offset 8: 8 kind, 9 percent, 10 fine angle,
//   11 level count (bytes); 12 angle, 16 ruling, 20 resolution X, 24 resolution Y (uint32,
//   millionths); 28 level outputs [256], 284 level inputs [256], 540 carried bytes,
//   797 scale; 798 distinct levels, 800 width, 802 height (uint16); 804 angle copy,
//   808 lookup angle (uint32, millionths), 812 carried; the tile always follows at 824.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"
#include "printsrv/patterns/pattern_record.h"

namespace pattern_file {

inline constexpr std::size_t kHeadSize = 8;
inline constexpr std::size_t kRecipeBlockSize = 568;   // version 4
inline constexpr std::size_t kTileBlockSize = 816;     // versions 256 and 257
inline constexpr std::uint16_t kRecipeVersion = 4;
inline constexpr std::uint16_t kTileVersion = 256;
inline constexpr std::uint16_t kTileVersionLatest = 257;

}  // namespace pattern_file

// Reads a pattern file. A version-4 recipe is generated and equalised (MakePattern); a
// stored version-4 tile is equalised. Refused, with the file's name and the reason, when
// the file cannot be opened, is not a pattern file, has a version other than 4, 256 and
// 257, is cut short, holds more than 256 levels or an empty tile. Nothing is allocated for
// the tile before the file is known to hold all of it.
platform::Result<PatternRecord> ReadPatternFile(const std::string& path);
