// The tagged job file: its header, the plane split of 2-bit rows, the records of a line,
// and rows through a compressor (a fake standing in for the outside one) or plain where
// there is none or it fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "netjob/tagged_job_writer.h"
#include "platform/byte_order.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using netjob_test::Bytes;

std::vector<std::int32_t> Words(const Bytes& bytes, std::size_t from) {
  std::vector<std::int32_t> words;
  for (std::size_t at = from; at + 4 <= bytes.size(); at += 4) words.push_back(platform::loadLE<std::int32_t>(bytes, at));
  return words;
}

TEST(TaggedJobFile, HeaderAndPlaneSplit) {
  netjob::NetJobHeader header = netjob_test::MakeHeader("Monnalisa", 1000, 20);
  header.planeMode = 4;
  const auto bytes = netjob::TaggedFileHeader(header);
  const std::vector<std::int32_t> words = Words(Bytes(bytes.begin(), bytes.end()), 0);
  const std::vector<std::int32_t> expected = {1,    4, 0x01000002, 2,    4, 1000, 3,    4, 20,   4,    4, 600, 5, 4, 360,
                                              0x51, 4, 0,          0x54, 4, 0,    0x57, 4, 0,    0x58, 4, 0,   0x59, 4, 3};
  EXPECT_EQ(words, expected);

  struct Case {
    std::uint8_t first, second, high, low;
  };
  for (const Case& c : {Case{0x1B, 0xE4, 0x3C, 0x5A}, Case{0xC0, 0x00, 0x01, 0x01}}) {
    const netjob::PlaneBytes planes = netjob::SplitPlanes(static_cast<std::uint16_t>(c.first | c.second << 8));
    EXPECT_EQ(planes.high, c.high);
    EXPECT_EQ(planes.low, c.low);
  }
}

// A compressor that returns a stream per slot, tagged by the row tag and the slot.
class FakeCompressor final : public netjob::RowCompressor {
 public:
  explicit FakeCompressor(bool fails) : fails_(fails) {}
  bool Compress(std::int32_t, std::int32_t, std::int32_t rowTag, std::span<std::uint32_t> words,
                netjob::CompressedRow& out) override {
    lastRow.assign(words.begin(), words.end());
    if (fails_) return false;
    for (int s = 0; s < netjob::kStreams; ++s) {
      out.streams[static_cast<std::size_t>(s)].assign(netjob::kStreamBytes, static_cast<std::uint8_t>(s));
      out.tags[static_cast<std::size_t>(s)] = rowTag * 16 + s;
      out.lengths[static_cast<std::size_t>(s)] = 1;
    }
    return true;
  }
  std::vector<std::uint32_t> lastRow;

 private:
  bool fails_;
};

struct Written {
  std::vector<std::int32_t> words;  // the file after its header, as 32-bit words
  std::vector<std::uint32_t> compressedRow;
};

Written WriteOneLine(netjob::NetJobHeader header, const Bytes& row, int compressor /*0 none, 1 works, 2 fails*/) {
  test_support::ScratchFolder folder;
  FakeCompressor* fake = nullptr;
  netjob::TaggedJobWriter writer([&]() -> std::unique_ptr<netjob::RowCompressor> {
    if (compressor == 0) return nullptr;
    auto made = std::make_unique<FakeCompressor>(compressor == 2);
    fake = made.get();
    return made;
  });
  const netjob::JobPlace place{folder.path(), [](const fs::path&) { return std::int64_t{1000}; }};
  EXPECT_EQ(writer.Open(header, place), netjob::OpenResult::kReady);
  netjob::JobLine line;
  line.rows[2] = row;
  EXPECT_TRUE(writer.WriteLine(line));
  Written written;
  if (fake != nullptr) written.compressedRow = fake->lastRow;
  EXPECT_TRUE(writer.Finish());
  written.words = Words(netjob_test::ReadFile(folder.path() / "Folder" / "Job.Robust"), netjob::kTaggedHeaderSize);
  return written;
}

TEST(TaggedJobFile, RowRecordsPlainPlanesAndCompressed) {
  netjob::NetJobHeader header = netjob_test::MakeHeader("Monnalisa", 40, 1);  // W = 2, R = 8
  header.compressRows = 1;
  const Bytes row{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Channel records for channels 0, 1, then 2 with its row, then 3 to 7.
  std::vector<std::int32_t> channels01 = {0x101, 4, 0, 0x101, 4, 0, 0x101, 4, 0};

  // No compressor: the row is stored plain although the job asked for compression.
  Written plain = WriteOneLine(header, row, 0);
  std::vector<std::int32_t> expected = channels01;
  for (std::int32_t w : {0x201, 2, -1, -1}) expected.push_back(w);
  for (int c = 3; c < 8; ++c)
    for (std::int32_t w : {0x101, 4, 0}) expected.push_back(w);
  EXPECT_EQ(plain.words, expected);

  // A failing compressor stores the row plain too.
  EXPECT_EQ(WriteOneLine(header, row, 2).words, expected);

  // A working one: only the first stream (tagValue57 0 asks for one), and the bits past the
  // width of 40 are cleared in the last word before the call.
  Written compressed = WriteOneLine(header, row, 1);
  ASSERT_EQ(compressed.compressedRow.size(), 2u);
  EXPECT_EQ(compressed.compressedRow[1], 0xFFu);
  EXPECT_EQ(std::vector<std::int32_t>(compressed.words.begin() + 9, compressed.words.begin() + 12),
            (std::vector<std::int32_t>{0x201 * 16, 1, 0}));

  // Plane mode with four streams asked: the high plane's first stream, the low plane's four.
  header.planeMode = 4;  // W = 2, R = 8, rows of 16 bytes
  header.tagValue57 = 1;
  Written planes = WriteOneLine(header, Bytes(16, 0xFF), 1);
  std::vector<std::int32_t> tags;
  for (std::size_t i = 9; i + 2 < planes.words.size() && planes.words[i] != 0x101; i += 3) tags.push_back(planes.words[i]);
  EXPECT_EQ(tags, (std::vector<std::int32_t>{0x401 * 16, 0x402 * 16, 0x402 * 16 + 1, 0x402 * 16 + 2, 0x402 * 16 + 3}));
}

}  // namespace
