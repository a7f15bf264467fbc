// Mask grid presets: the 108-byte record, saving and loading by name, hostile files that
// must not replace the grid, and copying presets in and out.

#include "layout/mask_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layout/preset_folder.h"
#include "platform/byte_order.h"
#include "tests/support/scratch_folder.h"

namespace {

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, so a preset can be written into a folder that does not exist
// yet.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The golden record's grid; the negative top checks that signed offsets survive encoding.
MaskGridSettings Vinyl() {
  MaskGridSettings grid;
  grid.enabled = true;
  grid.name = "Vinyl 3x2";
  grid.columns = 3;
  grid.rows = 2;
  grid.left = 20;
  grid.top = -15;
  grid.horizontalSpacing = 10;
  grid.verticalSpacing = 12;
  grid.cellWidth = 100;
  grid.cellHeight = 80;
  grid.totalWidth = 1100;
  grid.totalHeight = 1500;
  return grid;
}

// Compares two grids through their encoded records, with enabled and the name also checked on
// their own.
void ExpectSameGrid(const MaskGridSettings& a, const MaskGridSettings& b) {
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(EncodeMaskSettings(a), EncodeMaskSettings(b));
}

// The golden file must be exactly one record long and equal the record encoded here, byte for
// byte, and decoding it must give the same grid back.
TEST(MaskRecord, MatchesTheGoldenFileAndReadsItBack) {
  const auto golden = ReadBytes(std::filesystem::path(LAYOUT_GOLDEN_DIR) / "mask_preset.msk");
  ASSERT_EQ(golden.size(), kMaskRecordSize);
  const auto record = EncodeMaskSettings(Vinyl());
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end()), golden);

  auto read = DecodeMaskSettings(golden);
  ASSERT_TRUE(read.ok()) << read.error();
  ExpectSameGrid(*read, Vinyl());
  EXPECT_EQ(read->top, -15);
}

TEST(MaskRecord, RefusesHostileRecords) {
  const auto good = EncodeMaskSettings(Vinyl());
  // Returns a copy of the good record with one little-endian 32-bit field replaced, so each case
  // breaks a single field.
  const auto with = [&](std::size_t offset, std::int32_t value) {
    std::vector<std::uint8_t> bytes(good.begin(), good.end());
    platform::storeLE<std::int32_t>(bytes, offset, value);
    return bytes;
  };
  std::vector<std::uint8_t> unterminated(good.begin(), good.end());
  // Bytes 4 to 35 hold the name; filling all 32 with 'a' leaves no terminating zero.
  std::fill(unterminated.begin() + 4, unterminated.begin() + 36, 'a');
  std::vector<std::uint8_t> longer(good.begin(), good.end());
  longer.push_back(0);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Each case goes one step past a limit: 50 masks across and offsets of ±100000 decode, while 51
  // across, -1 down and ±100001 are refused.
  const std::vector<Case> cases = {
      {"too short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"too long", longer},
      {"name without its end", unterminated},
      {"51 masks across", with(36, 51)},
      {"negative masks down", with(40, -1)},
      {"offset beyond 100 m", with(44, 100001)},
      {"offset far negative", with(48, -100001)},
      {"negative distance", with(52, -1)},
      {"huge mask width", with(60, 0x7fffffff)},
      {"huge flatbed height", with(72, 100001)},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeMaskSettings(c.bytes).ok()) << c.what;

  EXPECT_TRUE(DecodeMaskSettings(with(36, 50)).ok()) << "50 masks across is the limit";
  EXPECT_TRUE(DecodeMaskSettings(with(44, -100000)).ok()) << "an offset of -100 m is the limit";
}

// scratch is declared first, so it exists before data and folder are built from its path.
class MaskPresetFolder : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch;
  std::string data = scratch.path().string();
  std::filesystem::path folder = PresetFolder(data);
};

// 31 characters is the longest name that leaves room for the zero ending the 32-byte name field; a
// refused name saves no file and leaves the grid's name unchanged.
TEST_F(MaskPresetFolder, SavesNamesOfOneTo31Characters) {
  struct Case {
    std::string name;
    bool saved;
  };
  const Case cases[] = {
      {"", false}, {std::string(31, 'n'), true}, {std::string(32, 'n'), false}, {"../up", false}, {".hidden", false}};
  for (const Case& c : cases) {
    MaskGridSettings grid = Vinyl();
    EXPECT_EQ(SaveMaskPreset(grid, data, c.name).ok(), c.saved) << c.name;
    EXPECT_EQ(std::filesystem::exists(MaskPresetPath(data, c.name)), c.saved) << c.name;
    EXPECT_EQ(grid.name, c.saved ? c.name : "Vinyl 3x2");
  }
  auto read = DecodeMaskSettings(ReadBytes(MaskPresetPath(data, std::string(31, 'n'))));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->name, std::string(31, 'n'));
  // "../up" must not create a file outside the preset folder.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "up.msk"));
}

// The enabled flag comes from the file, so loading this preset turns an enabled grid off.
TEST_F(MaskPresetFolder, APresetSavedDisabledSwitchesTheGridOff) {
  MaskGridSettings saved = Vinyl();
  saved.enabled = false;
  ASSERT_TRUE(SaveMaskPreset(saved, data, "Off").ok());

  MaskGridSettings grid;
  grid.enabled = true;
  ASSERT_TRUE(LoadMaskSettings(grid, data, "Off").ok());
  EXPECT_FALSE(grid.enabled);
  EXPECT_EQ(grid.name, "Off");
  EXPECT_EQ(grid.columns, 3);
}

// Loading a name with no file still succeeds but only renames the grid; a file with 1000000
// columns fails and leaves every field as it was.
TEST_F(MaskPresetFolder, AMissingPresetOnlyRenamesAndAHostileOneChangesNothing) {
  MaskGridSettings grid = Vinyl();
  ASSERT_TRUE(LoadMaskSettings(grid, data, "Absent").ok());
  EXPECT_EQ(grid.name, "Absent");
  EXPECT_EQ(grid.columns, 3);

  auto hostile = EncodeMaskSettings(Vinyl());
  platform::storeLE<std::int32_t>(hostile, 36, 1000000);
  WriteBytes(folder / "Hostile.msk", {hostile.begin(), hostile.end()});
  grid = Vinyl();
  EXPECT_FALSE(LoadMaskSettings(grid, data, "Hostile").ok());
  ExpectSameGrid(grid, Vinyl());
}

// Import keeps the source file's name and refuses a record of 3 bytes, so only "Shop" is listed;
// export adds ".msk" only when the target lacks it.
TEST_F(MaskPresetFolder, ImportsUnderItsOwnNameAndExportsWithOneExtension) {
  const auto record = EncodeMaskSettings(Vinyl());
  WriteBytes(scratch.path() / "in" / "Shop.msk", {record.begin(), record.end()});
  WriteBytes(scratch.path() / "in" / "Bad.msk", {1, 2, 3});
  ASSERT_TRUE(ImportMaskPreset(data, (scratch.path() / "in" / "Shop.msk").string()).ok());
  EXPECT_FALSE(ImportMaskPreset(data, (scratch.path() / "in" / "Bad.msk").string()).ok());
  EXPECT_EQ(ListPresets(folder.string(), "msk"), std::vector<std::string>{"Shop"});

  const auto out = scratch.path() / "out";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(ExportMaskPreset(data, "Shop", (out / "copy.msk").string()).ok());
  ASSERT_TRUE(ExportMaskPreset(data, "Shop", (out / "other").string()).ok());
  EXPECT_TRUE(std::filesystem::exists(out / "copy.msk"));
  EXPECT_FALSE(std::filesystem::exists(out / "copy.msk.msk"));
  EXPECT_EQ(ReadBytes(out / "other.msk"), ReadBytes(folder / "Shop.msk"));

  // After deleting, the folder lists no presets.
  ASSERT_TRUE(DeleteMaskPreset(data, "Shop").ok());
  EXPECT_TRUE(ListPresets(folder.string(), "msk").empty());
}

}  // namespace
