// Pattern files of every version and byte order, built field by field in the tests: what
// the reader makes of them, and the files it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printsrv/patterns/pattern_file.h"
#include "printsrv/patterns/pattern_generators.h"
#include "printsrv/patterns/pattern_making.h"
#include "tests/printsrv/pattern_test_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace pattern_test;

// Each test writes its bytes to a file in its own scratch folder and reads them back through
// ReadPatternFile, so refusals carry the file's name just as real files would.
class PatternFile : public testing::Test {
 protected:
  // Every read below uses the default name, which is why the refusal test can look for
  // "pattern.efx: " in each message.
  std::string write(const std::vector<std::uint8_t>& bytes, const std::string& name = "pattern.efx") {
    return writeBytes(scratch_.path() / name, bytes);
  }
  platform::Result<PatternRecord> read(const std::vector<std::uint8_t>& bytes) { return ReadPatternFile(write(bytes)); }

  test_support::ScratchFolder scratch_;
};

// Tests that loop over this list check each layout once per byte order, so the reader must decode
// both to the same record.
const std::vector<ByteOrder> kBothOrders = {ByteOrder::kLittle, ByteOrder::kBig};

TEST_F(PatternFile, AStoredTileIsEqualisedInEitherByteOrder) {
  RecipeFile file;
  file.width = 4;
  file.height = 2;
  file.levelCount = 3;
  // The file fills its level tables with this byte; entry 3 below shows it outlives the ramp.
  file.levelFill = 9;
  file.tile = {10, 10, 20, 20, 30, 30, 40, 40};
  for (ByteOrder order : kBothOrders) {
    // Labels any failure with the byte order, since both passes run the same assertions.
    SCOPED_TRACE(order == ByteOrder::kBig ? "big-endian" : "little-endian");
    platform::Result<PatternRecord> record = read(bytesOf(file, order));
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->kind, kStoredTile);
    EXPECT_EQ(record->width, 4);
    EXPECT_EQ(record->height, 2);
    // Equalising spreads the four distinct values 10, 20, 30 and 40 evenly over 255: rank k of 4
    // gives k × 255 / 4 rounded down, so 63, 127, 191, 255.
    EXPECT_EQ(record->pixels, (std::vector<std::uint8_t>{63, 63, 127, 127, 191, 191, 255, 255}));
    EXPECT_EQ(record->distinctLevels, 4);
    // The first levelCount entries become an even ramp; the rest keep the file's bytes.
    EXPECT_EQ(record->levelCount, 3);
    // With three levels the ramp is i × 255 / 2 rounded down: 0, 127, 255; both tables get the
    // same ramp.
    for (const auto* table : {&record->levelOutput, &record->levelInput}) {
      EXPECT_EQ((*table)[0], 0);
      EXPECT_EQ((*table)[1], 127);
      EXPECT_EQ((*table)[2], 255);
      EXPECT_EQ((*table)[3], 9);
    }
    EXPECT_EQ(record->scale, 1);
    EXPECT_EQ(record->lookupAngle, 0);
  }
}

// The int32 fields are the raw values as the recipe file stores them, ruling, resolution and angle
// in thousandths (30000 reads as 30); the expected fields are what the record must hold after
// limiting.
struct RecipeLimitCase {
  const char* what;
  std::int32_t ruling, resolution, angle, percent, levelCount;
  double expectedRuling, expectedResolution, expectedAngle;
  int expectedPercent, expectedLevels;
};

TEST_F(PatternFile, RecipeValuesAreHeldToTheirLimits) {
  // Ruling is held to 1..100, resolution to ruling / 10..20 × ruling (700 against 30 gives 600, 1
  // gives 3), the angle is taken modulo a turn with its sign kept (405 gives 45), percent to
  // 10..100, and a level count of 0 reads as 256.
  const std::vector<RecipeLimitCase> cases = {
      {"within limits", 30000, 300000, 15000, 60, 4, 30, 300, 15, 60, 4},
      {"ruling above 100", 200000, 300000, 0, 100, 0, 100, 300, 0, 100, 256},
      {"ruling below 1", 500, 1000, 0, 100, 0, 1, 1, 0, 100, 256},
      {"resolution above 20 x ruling", 30000, 700000, 0, 100, 0, 30, 600, 0, 100, 256},
      {"resolution below ruling / 10", 30000, 1000, 0, 100, 0, 30, 3, 0, 100, 256},
      {"angle beyond a turn", 30000, 300000, 405000, 100, 0, 30, 300, 45, 100, 256},
      {"negative angle keeps its sign", 30000, 300000, -30000, 100, 0, 30, 300, -30, 100, 256},
      {"percent below 10", 30000, 300000, 0, 5, 0, 30, 300, 0, 10, 256},
      {"percent above 100", 30000, 300000, 0, 150, 0, 30, 300, 0, 100, 256},
  };
  for (const RecipeLimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecipeFile file;
    file.ruling = c.ruling;
    file.resolution = c.resolution;
    file.angle = c.angle;
    file.percent = c.percent;
    file.levelCount = c.levelCount;
    file.width = 1;
    file.height = 1;
    file.tile = {77};
    // One 1 x 1 stored tile is enough here: only the recipe fields are checked.
    platform::Result<PatternRecord> record = read(bytesOf(file));
    ASSERT_TRUE(record) << record.error();
    EXPECT_DOUBLE_EQ(record->ruling, c.expectedRuling);
    EXPECT_DOUBLE_EQ(record->resolutionX, c.expectedResolution);
    EXPECT_DOUBLE_EQ(record->angle, c.expectedAngle);
    EXPECT_EQ(record->percent, c.expectedPercent);
    EXPECT_EQ(record->levelCount, c.expectedLevels);
  }
}

TEST_F(PatternFile, TileCodesPickTheGenerator) {
  // Codes 0..6 are the generated kinds 1..7; 7 and every other value a stored tile.
  const std::vector<std::pair<std::int32_t, int>> cases = {{0, kNoise},         {1, kRandomDots},  {2, kLatticeDots},
                                                           {3, kSquareChecker}, {4, kDiamondDots}, {5, kHexDots},
                                                           {6, kCircleChecker}, {7, kStoredTile},  {-1, kStoredTile},
                                                           {99, kStoredTile}};
  for (const auto& [code, kind] : cases) {
    SCOPED_TRACE(code);
    RecipeFile file;
    file.tileCode = code;
    file.ruling = 30000;
    file.resolution = 60000;  // two tile pixels per millimetre: 20-pixel cells
    file.width = 2;
    file.height = 1;
    file.tile = {1, 2};
    platform::Result<PatternRecord> record = read(bytesOf(file));
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->kind, kind);
    // Generated kinds may size their own tile, so only the agreement of the pixel count with width
    // × height is checked.
    EXPECT_EQ(record->pixels.size(), std::size_t{record->width} * record->height);
  }
}

TEST_F(PatternFile, AGeneratedTileIsNarrowedToItsPercentBeforeEqualising) {
  // A lattice of 100-pixel cells at 0°: a 100 x 100 tile, narrowed to 50 columns, each
  // holding source column 2k + 1.
  RecipeFile file;
  file.tileCode = 2;
  file.ruling = 10000;
  file.resolution = 100000;
  file.percent = 50;
  // Ruling 10 and resolution 100 in whole units; percent 50 narrows the tile.
  platform::Result<PatternRecord> narrowed = read(bytesOf(file));
  ASSERT_TRUE(narrowed) << narrowed.error();
  ASSERT_EQ(narrowed->width, 50);
  ASSERT_EQ(narrowed->height, 100);

  // The expected tile is built independently: the same recipe in whole units, generated at full
  // width, odd columns 1, 3, …, 99 kept, and only then equalised, so the reader must narrow before
  // NormalizePattern and not after.
  PatternRecord recipe;
  recipe.kind = kLatticeDots;
  recipe.ruling = 10;
  recipe.resolutionX = 100;
  recipe.percent = 50;
  PatternRecord expected = GenerateLatticeDots(recipe);
  ASSERT_EQ(expected.width, 100);
  std::vector<std::uint8_t> columns;
  for (int row = 0; row < 100; ++row)
    for (int k = 0; k < 50; ++k) columns.push_back(expected.at(row, 2 * k + 1));
  expected.pixels = columns;
  expected.width = 50;
  NormalizePattern(expected);
  EXPECT_EQ(narrowed->pixels, expected.pixels);
  // Narrowing columns leaves the read record with its vertical resolution equal to the horizontal
  // one.
  EXPECT_EQ(narrowed->resolutionY, narrowed->resolutionX);
}

// Versions 256 and 257 are read without limiting or equalising: angles are stored in millionths
// (30500000 gives 30.5, 12250000 gives 12.25), and ruling 30 and resolutions 30 and 40 come from
// TileFile's own fields.
TEST_F(PatternFile, LaterVersionsAreTakenAsTheyStand) {
  TileFile file;
  file.kind = kLatticeDots;
  file.percent = 40;
  file.fineAngle = 1;
  file.levelCount = 4;
  file.angle = 30500000;
  file.lookupAngle = 12250000;
  file.scale = 3;
  file.distinctLevels = 5;
  file.width = 3;
  file.height = 2;
  // Uneven values with repeats: equalising would change them, so equality below shows it was
  // skipped.
  file.tile = {5, 5, 9, 200, 0, 9};
  // Reversed and halved tables are no ramp, so a rewrite by levelCount would show.
  for (std::size_t i = 0; i < 256; ++i) {
    file.levelOutput[i] = static_cast<std::uint8_t>(255 - i);
    file.levelInput[i] = static_cast<std::uint8_t>(i / 2);
  }
  // 257 is the newest accepted version; 258 is refused below.
  for (std::uint16_t version : {std::uint16_t{256}, std::uint16_t{257}}) {
    for (ByteOrder order : kBothOrders) {
      SCOPED_TRACE(testing::Message() << "version " << version << (order == ByteOrder::kBig ? " big" : " little"));
      file.version = version;
      platform::Result<PatternRecord> record = read(bytesOf(file, order));
      ASSERT_TRUE(record) << record.error();
      EXPECT_EQ(record->kind, kLatticeDots);
      EXPECT_EQ(record->percent, 40);
      EXPECT_EQ(record->fineAngle, 1);
      EXPECT_EQ(record->levelCount, 4);
      EXPECT_DOUBLE_EQ(record->angle, 30.5);
      EXPECT_DOUBLE_EQ(record->ruling, 30);
      EXPECT_DOUBLE_EQ(record->resolutionX, 30);
      EXPECT_DOUBLE_EQ(record->resolutionY, 40);
      EXPECT_DOUBLE_EQ(record->lookupAngle, 12.25);
      EXPECT_EQ(record->scale, 3);
      EXPECT_EQ(record->distinctLevels, 5);
      EXPECT_EQ(record->pixels, file.tile);
      EXPECT_EQ(record->levelOutput, file.levelOutput);
      EXPECT_EQ(record->levelInput, file.levelInput);
    }
  }
}

// The reason need only appear somewhere within the error, not match it whole.
struct RefusedCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  const char* reason;
};

// Keeps the first size bytes; every use passes a size below the file's length.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Overwrites the 16-bit version at byte offset 4, just after the four magic bytes, in
// little-endian order like the head of the wrong-magic case.
std::vector<std::uint8_t> withVersion(std::vector<std::uint8_t> bytes, std::uint16_t version) {
  platform::storeLE<std::uint16_t>(bytes, 4, version);
  return bytes;
}

TEST_F(PatternFile, BrokenFilesAreRefusedWithTheReason) {
  RecipeFile stored;
  stored.width = 3;
  stored.height = 2;
  stored.tile = {1, 2, 3, 4, 5, 6};
  RecipeFile tooManyLevels = stored;
  tooManyLevels.levelCount = 300;
  RecipeFile emptyStored;
  emptyStored.width = 0;
  emptyStored.height = 5;
  RecipeFile hugeStored;
  hugeStored.width = 65535;
  // Declares far more pixels than the three bytes given: the reader must refuse by comparing the
  // declared size with the file rather than reading that much.
  hugeStored.height = 65535;
  hugeStored.tile = {1, 2, 3};
  TileFile tile;
  tile.width = 2;
  tile.height = 2;
  tile.tile = {1, 2, 3, 4};
  TileFile emptyTile = tile;
  emptyTile.height = 0;
  emptyTile.tile.clear();
  TileFile hugeTile = tile;
  hugeTile.width = 65535;
  hugeTile.height = 65535;

  const std::vector<std::uint8_t> storedBytes = bytesOf(stored);
  const std::vector<std::uint8_t> tileBytes = bytesOf(tile);
  // A cut at 575 or 823 bytes ends before the tile and gives "cut short", while a cut of one byte
  // inside the tile names the tile's size instead.
  const std::vector<RefusedCase> cases = {
      {"empty file", {}, "not a pattern file"},
      {"short head", cut(storedBytes, 7), "not a pattern file"},
      {"wrong magic", {'W', 'M', 'X', 'G', 4, 0, 0, 0}, "not a pattern file"},
      {"unknown version", withVersion(storedBytes, 5), "pattern version 5 is not known"},
      {"version 258", withVersion(tileBytes, 258), "pattern version 258 is not known"},
      {"version-4 block cut short", cut(storedBytes, 575), "cut short"},
      {"stored tile one byte short", cut(storedBytes, storedBytes.size() - 1), "tile of 3 x 2 pixels"},
      {"more than 256 levels", bytesOf(tooManyLevels), "300 threshold levels"},
      {"empty stored tile", bytesOf(emptyStored), "tile is empty"},
      {"stored tile far larger than the file", bytesOf(hugeStored), "tile of 65535 x 65535 pixels"},
      {"version-257 block cut short", cut(tileBytes, 823), "cut short"},
      {"version-257 tile one byte short", cut(tileBytes, tileBytes.size() - 1), "tile of 2 x 2 pixels"},
      {"empty version-257 tile", bytesOf(emptyTile), "tile is empty"},
      {"version-257 tile far larger than the file", bytesOf(hugeTile), "tile of 65535 x 65535 pixels"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Result<PatternRecord> record = read(c.bytes);
    ASSERT_FALSE(record);
    // Every refusal names the file, followed by a colon and a space.
    EXPECT_NE(record.error().find("pattern.efx: "), std::string::npos) << record.error();
    EXPECT_NE(record.error().find(c.reason), std::string::npos) << record.error();
  }
}

// Files that cannot be opened or are no regular file get exact messages: the file name, then the
// reason, and for a failed open the system's error text.
TEST_F(PatternFile, WhatIsNoFileIsRefused) {
  platform::Result<PatternRecord> missing = ReadPatternFile((scratch_.path() / "missing.efx").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "missing.efx cannot be opened: No such file or directory");

  // A folder opens under many systems, so the reader must check the kind of file and not rely on
  // open failing.
  const std::filesystem::path folder = scratch_.makeFolder("folder.efx");
  platform::Result<PatternRecord> notAFile = ReadPatternFile(folder.string());
  ASSERT_FALSE(notAFile);
  EXPECT_EQ(notAFile.error(), "folder.efx is not a regular file");
}

}  // namespace
