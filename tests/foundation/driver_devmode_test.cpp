/*
 * Tests DriverDevmode, which wraps a driver record of 158 to 668 bytes, and the DevmodeView it
 * hands out over the record's head. Setters write fixed byte offsets in the record and leave every
 * other byte as it was, and a const view reads the same fields back. normalizeDotSetting rewrites
 * the stored dot setting to what NormalizedDotSetting returns for it.
 */
#include "foundation/records/driver_devmode.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Byte i holds (i + 1) mod 256, so any byte a setter leaves alone can be checked against its
// index; byte 108, for instance, holds 109.
std::vector<std::uint8_t> patternedRecord(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

TEST(DriverDevmode, RefusesLengthsOutsideTheDriversRange) {
  // 157 and 669 bracket the accepted range 158..668 by one byte on each side.
  for (std::size_t length : {0u, 148u, 157u, 669u, 4096u}) EXPECT_FALSE(DriverDevmode::fromBytes(std::vector<std::uint8_t>(length))) << length;
  for (std::size_t length : {158u, 252u, 668u}) EXPECT_TRUE(DriverDevmode::fromBytes(std::vector<std::uint8_t>(length))) << length;
}

TEST(DriverDevmode, HeadFieldsSitAtTheirOffsets) {
  auto record = DriverDevmode::fromBytes(std::vector<std::uint8_t>(252)).value();
  DevmodeView head = record.head();
  head.setModelName("Mimaki JV5-160.4C");
  head.setCalibrationVersion(700);
  head.setDotSetting(3);
  head.setFlags(0x0C);
  head.setChannelCount(6);
  head.setCalibrationMode(devmode::kModeSpotColours);
  head.setCalibrationName("Silk 720");
  head.setInkId(0, 1);
  head.setInkId(5, 32);
  head.setModelGroup(25);

  const std::vector<std::uint8_t>& bytes = record.bytes();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Mimaki JV5-160.4C");
  // 700 is 0x02BC, stored little-endian as 0xBC and then 0x02.
  EXPECT_EQ(bytes[36], 700 & 0xFF);
  EXPECT_EQ(bytes[37], 700 >> 8);
  EXPECT_EQ(bytes[42], 3);
  EXPECT_EQ(bytes[60], 0x0C);
  EXPECT_EQ(bytes[64], 6);
  // The spot-colour mode is stored as byte 0xFF and read back through the const view as -1.
  EXPECT_EQ(bytes[65], 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 66)), "Silk 720");
  // Ink ids take one byte each from offset 108, so ink 5 is at 113.
  EXPECT_EQ(bytes[108], 1);
  EXPECT_EQ(bytes[113], 32);
  EXPECT_EQ(bytes[132], 25);

  ConstDevmodeView view = std::as_const(record).head();
  EXPECT_EQ(view.calibrationVersion(), 700);
  EXPECT_EQ(view.calibrationMode(), -1);
  EXPECT_EQ(view.calibrationName(), "Silk 720");
  EXPECT_EQ(view.modelGroup(), 25);
}

TEST(DriverDevmode, WritingTheHeadLeavesTheDriversPartUntouched) {
  std::vector<std::uint8_t> original = patternedRecord(668);
  auto record = DriverDevmode::fromBytes(original).value();
  DevmodeView head = record.head();
  head.setModelName(std::string(80, 'M'));
  head.setCalibrationName(std::string(80, 'C'));
  head.setModelGroup(50);
  // Ink 23 sits at 108 + 23 = 131, the byte just before the model group at 132.
  head.setInkId(23, 7);
  for (std::size_t i = devmode::kHeadLength; i < original.size(); ++i) ASSERT_EQ(record.bytes()[i], original[i]) << i;
  // Fields between the ones written keep their bytes too.
  EXPECT_EQ(record.bytes()[40], original[40]);
  EXPECT_EQ(record.bytes()[144], original[144]);
}

TEST(DriverDevmode, CalibrationNameIsCutAtFortyCharacters) {
  auto record = DriverDevmode::fromBytes(patternedRecord(158)).value();
  DevmodeView head = record.head();
  head.setCalibrationName(std::string(45, 'n'));
  EXPECT_EQ(head.calibrationName(), std::string(40, 'n'));
  // Bytes 106 and 107 follow the 40 kept characters, so the name field ends before the ink ids at
  // 108.
  EXPECT_EQ(record.bytes()[66 + 40], 0);
  EXPECT_EQ(record.bytes()[66 + 41], 0);
  EXPECT_EQ(record.bytes()[108], 109);  // the ink ids after the field are kept

  // A name of 39 ASCII bytes and a two-byte letter would end inside the letter at 40.
  head.setCalibrationName(std::string(39, 'a') + "\xC3\xA9");
  EXPECT_EQ(head.calibrationName(), std::string(39, 'a'));
}

TEST(DriverDevmode, DotSettingNormalisation) {
  struct Case {
    std::uint8_t stored, normalized;
  };
  for (Case c : {Case{0, 1}, Case{24, 3}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{23, 23}}) {
    // A stored 0 becomes 1 and 24 becomes 3; the other listed values are kept.
    EXPECT_EQ(devmode::NormalizedDotSetting(c.stored), c.normalized) << int(c.stored);
    auto record = DriverDevmode::fromBytes(std::vector<std::uint8_t>(158)).value();
    record.head().setDotSetting(c.stored);
    record.head().normalizeDotSetting();
    EXPECT_EQ(record.bytes()[42], c.normalized);
  }
}

}  // namespace
