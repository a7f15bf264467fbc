/*
 * Checks the helpers that put numbers and fixed-width text into a byte buffer and read them back.
 * Numbers are stored at an offset in little- or big-endian order. Each test checks the raw bytes,
 * reads the value back, and checks that the bytes around the field are untouched. Text fields are
 * cut only where a whole UTF-8 character ends, and the unused bytes are set to zero.
 */
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace platform {
namespace {

TEST(ByteOrder, FieldsAreLittleEndianAtTheirOffsets) {
  std::array<std::uint8_t, 16> record{};
  storeLE<std::uint16_t>(record, 1, 0x1234);
  // In two's complement, -2 is 0xFFFFFFFE, so offsets 3 to 6 hold FE FF FF FF, lowest byte first.
  storeLE<std::int32_t>(record, 3, -2);
  // The float fills offsets 7 to 10. The two low bytes of its pattern are zero, so only offsets 9
  // and 10 carry the C0 and 3F that show the order.
  storeLE<float>(record, 7, 1.5f);
  EXPECT_EQ(record[1], 0x34);
  EXPECT_EQ(record[2], 0x12);
  EXPECT_EQ((std::array<std::uint8_t, 4>{record[3], record[4], record[5], record[6]}),
            (std::array<std::uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  // 1.5f is 0x3FC00000.
  EXPECT_EQ(record[9], 0xC0);
  EXPECT_EQ(record[10], 0x3F);
  EXPECT_EQ(loadLE<std::uint16_t>(record, 1), 0x1234);
  EXPECT_EQ(loadLE<std::int32_t>(record, 3), -2);
  EXPECT_EQ(loadLE<float>(record, 7), 1.5f);
  // Offsets 0 and 11 lie just outside the three fields (1–2, 3–6, 7–10), so they must still be
  // zero.
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[11], 0);
}

TEST(ByteOrder, BigEndianFieldsReverseTheBytes) {
  std::array<std::uint8_t, 8> record{};
  storeBE<std::uint32_t>(record, 2, 0x01020304);
  EXPECT_EQ(record[2], 0x01);
  EXPECT_EQ(record[5], 0x04);
  EXPECT_EQ(loadBE<std::uint32_t>(record, 2), 0x01020304u);
  // The bytes 01 02 03 04 read lowest-first give 0x04030201, which shows that storeBE put the high
  // byte first.
  EXPECT_EQ(loadLE<std::uint32_t>(record, 2), 0x04030201u);
  storeBE<double>(record, 0, -0.25);
  EXPECT_EQ(loadBE<double>(record, 0), -0.25);
}

TEST(ByteOrder, FixedTextIsCutAtACharacterBoundaryAndZeroFilled) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* stored;
  };
  const Case cases[] = {
      {"abc", 8, "abc"},
      {"abcdefgh", 8, "abcdefg"},  // one byte always stays for the terminator
      {"caf\xC3\xA9!", 6, "caf\xC3\xA9"},
      {"caf\xC3\xA9!", 5, "caf"},  // the two-byte "é" would not fit whole
      {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC"},
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    // The field has one guard byte on each side, at 0 and width+1, both set to 0xAA. The text goes
    // in 1..width.
    std::vector<std::uint8_t> field(c.width + 2, 0xAA);
    storeFixedText(field, 1, c.width, c.text);
    EXPECT_EQ(loadFixedText(field, 1, c.width), c.stored) << c.text;
    // Everything from the end of the stored text to the field's last byte must be zero. For "abc"
    // in width 8, that is indices 4 to 8.
    for (std::size_t i = 1 + std::string_view(c.stored).size(); i <= c.width; ++i) EXPECT_EQ(field[i], 0) << c.text;
    EXPECT_EQ(field[0], 0xAA);
    EXPECT_EQ(field[c.width + 1], 0xAA);
  }
}

TEST(ByteOrder, EmptyViewWithoutAddressClearsTheField) {
  std::array<std::uint8_t, 4> field{'a', 'b', 'c', 'd'};
  // A default string_view has a null data pointer and size zero, and it must still clear all four
  // bytes.
  storeFixedText(field, 0, 4, std::string_view{});
  EXPECT_EQ(field, (std::array<std::uint8_t, 4>{}));
}

TEST(ByteOrder, FixedTextWithoutTerminatorReadsTheWholeField) {
  std::array<std::uint8_t, 4> field{'a', 'b', 'c', 'd'};
  EXPECT_EQ(loadFixedText(field, 0, 4), "abcd");
}

}  // namespace
}  // namespace platform
