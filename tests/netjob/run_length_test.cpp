// The run-length code of channel rows: the coder's packets for known rows, random rows
// through the coder and back, and a decoder that never writes past the row nor reads past
// the channel's counted bytes.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "netjob/net_job_protocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(RunLengthCode, KnownRowsGiveTheirPackets) {
  Bytes ascending(130);
  for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<std::uint8_t>(i);
  struct Case {
    Bytes row;
    Bytes coded;
  };
  const Case cases[] = {
      {{0x41, 0x41, 0x42}, {0xFF, 0x41, 0x00, 0x42}},
      {{0x41, 0x41, 0x41}, {0xFE, 0x41}},
      {{0x41, 0x42, 0x42, 0x42}, {0x00, 0x41, 0xFE, 0x42}},
      {Repeat(300, 0), {0x83, 0x00, 0x83, 0x00, 0xD1, 0x00}},
      {Join({Repeat(127, 0x41), {0x42}}), {0x83, 0x41, 0x00, 0x41, 0x00, 0x42}},
      {ascending, Join({{0x7F}, Bytes(ascending.begin(), ascending.begin() + 128), {0x01, 0x80, 0x81}})},
      {{0x07}, {0x00, 0x07}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(netjob::PackLineRle(c.row), c.coded);
    Bytes decoded(c.row.size(), 0xEE);
    EXPECT_EQ(netjob::UnpackLineRle(c.coded, decoded), c.row.size());
    EXPECT_EQ(decoded, c.row);
  }
}

TEST(RunLengthCode, RandomRowsGoThroughTheCoderAndBack) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    Bytes row;
    while (row.size() < 4000) {
      // Runs about the packet limit of 126, and literals about their limit of 128.
      if (random() % 2 == 0) {
        row.insert(row.end(), 125 + random() % 5, static_cast<std::uint8_t>(random()));
      } else {
        const std::size_t length = 127 + random() % 3;
        for (std::size_t i = 0; i < length; ++i) row.push_back(static_cast<std::uint8_t>(row.size() * 7 + i * 13));
      }
    }
    const Bytes coded = netjob::PackLineRle(row);
    Bytes decoded(row.size(), 0);
    ASSERT_EQ(netjob::UnpackLineRle(coded, decoded), row.size());
    ASSERT_EQ(decoded, row) << "trial " << trial;
  }
}

TEST(RunLengthCode, DecodingStaysInsideTheRowAndTheCountedBytes) {
  // A repeat longer than the row, a literal longer than the bytes counted, a lone byte.
  Bytes row(4, 0xEE);
  EXPECT_EQ(netjob::UnpackLineRle(Bytes{0x83, 0x11}, row), 4u);
  EXPECT_EQ(row, (Bytes{0x11, 0x11, 0x11, 0x11}));
  Bytes longer(8, 0);
  EXPECT_EQ(netjob::UnpackLineRle(Bytes{0x7F, 0x01, 0x02}, longer), 2u);
  EXPECT_EQ(longer[1], 0x02);
  EXPECT_EQ(netjob::UnpackLineRle(Bytes{0x05}, longer), 0u);
}

}  // namespace
