// Designs wider than any printer of the system prints are refused when they open, with the
// reason, whatever their format; a design as wide as the widest printed line opens.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/status_text_fit.h"
#include "platform/byte_order.h"
#include "platform/pxf/image_reasons.h"
#include "platform/pxf/printable_size.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace pxf_test;
using platform::pxf::kMaxPrintableWidth;

// A run-length coded Photoshop file of `width` x `height` pixels in `channels` 16-bit
// channels, with empty mode data, resources and layers, whose rows all have a coded length
// of 0 (the decoder finds them damaged when it reads them).
std::vector<std::uint8_t> photoshopFile(std::uint32_t width, std::uint32_t height, std::uint16_t channels) {
  constexpr std::size_t kHead = 26 + 3 * 4;
  std::vector<std::uint8_t> bytes(kHead + 2 + std::size_t{height} * channels * 2, 0);
  std::copy_n("8BPS", 4, bytes.begin());
  platform::storeBE<std::uint16_t>(bytes, 4, 1);  // version
  platform::storeBE<std::uint16_t>(bytes, 12, channels);
  platform::storeBE<std::uint32_t>(bytes, 14, height);
  platform::storeBE<std::uint32_t>(bytes, 18, width);
  platform::storeBE<std::uint16_t>(bytes, 22, 16);  // bits a sample
  platform::storeBE<std::uint16_t>(bytes, 24, 7);   // multichannel
  platform::storeBE<std::uint16_t>(bytes, kHead, 1);  // run-length coded
  return bytes;
}

std::vector<std::uint8_t> pngOfSize(const std::filesystem::path& folder, std::uint32_t width, std::uint32_t height) {
  writePng(folder / "small.png", PngSpec{});
  std::vector<std::uint8_t> bytes = readBytes(folder / "small.png");
  patchPngSize(bytes, width, height);
  return bytes;
}

// A grey TIFF with all its pixel data.
std::vector<std::uint8_t> wholeGreyTiff(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = minimalGreyTiffHead(width, height, height);
  bytes.resize(bytes.size() + std::size_t{width} * height, 128);
  return bytes;
}

// An RGB TIFF `width` pixels wide and one row high in one tile 64 rows high, whose data
// is a few bytes: decoded, that tile would be larger than the block the layer holds.
std::vector<std::uint8_t> tiledRgbTiff(const std::filesystem::path& folder, std::uint32_t width) {
  const std::filesystem::path path = folder / "tiled-source.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, (width + 15) / 16 * 16);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 64);
  const std::uint8_t someBytes[16] = {};
  TIFFWriteRawTile(tiff, 0, const_cast<std::uint8_t*>(someBytes), sizeof someBytes);
  TIFFClose(tiff);
  return readBytes(path);
}

TEST(PxfPrintableSize, DesignsWiderThanAnyPrinterPrintsAreRefusedWithTheReason) {
  test_support::ScratchFolder folder;
  constexpr std::uint32_t kTooWide = kMaxPrintableWidth + 1;
  // JPEG's sizes stop at 65535 pixels, far inside the widest line.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"tiff", wholeGreyTiff(kTooWide, 2)},
      // Refused for its width, not for the size of a tile it could never print.
      {"tiled tiff", tiledRgbTiff(folder.path(), kTooWide)},
      {"png", pngOfSize(folder.path(), kTooWide, 4)},
      // What made the limit: a small file declaring a million pixels a row in 56 channels.
      {"photoshop", photoshopFile(1'000'000, 100, 56)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / c.name;
    writeBytes(path, c.bytes);
    std::string whyNot;
    EXPECT_FALSE(openImage(path, &whyNot));
    EXPECT_EQ(whyNot.rfind(path.string() + ": ", 0), 0u) << whyNot;
    // The reason the manual explains, with the design's width.
    EXPECT_TRUE(test_support::FillsQueueTextPattern(platform::pxf::reasonWithoutPath(whyNot, path.string()),
                                                    platform::pxf::kTooWideReason))
        << whyNot;
  }
}

// The print server puts the refusal in the queue record as "<file> cannot be read:
// <reason>": the operator must see which design is too wide and by how much, so the reason
// leaves room in the record's 79 bytes for the name, shortened if it is long.
TEST(PxfPrintableSize, TheRefusalFitsTheQueueRecordBesideTheDesignsName) {
  constexpr std::string_view kServerTexts[] = {"<file> cannot be read: <reason>"};
  const QueueTextTable serverTables[] = {{"print server", kServerTexts}};
  const StatusTextPatterns serverPatterns{serverTables, {}};
  const std::string_view names[] = {"t_w400000_n.tif", "Flowers_of_the_summer_garden_collection1.tif",
                                    "Rose garden summer collection 2026 final version.tiff"};
  for (const long long width : {kMaxPrintableWidth + 1LL, 999'999LL}) {
    const std::string reason = platform::pxf::checkPrintableWidth(width).error();
    for (const std::string_view name : names) {
      const std::string fitted = FitStatusText(std::string(name) + " cannot be read: " + reason, serverPatterns);
      SCOPED_TRACE(fitted);
      EXPECT_TRUE(fitted.starts_with(name.substr(0, 6)));
      EXPECT_TRUE(fitted.ends_with(" cannot be read: " + reason));
    }
  }
}

TEST(PxfPrintableSize, ADesignAsWideAsTheWidestPrintedLineOpensAndReads) {
  test_support::ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "widest.tif";
  writeBytes(path, wholeGreyTiff(kMaxPrintableWidth, 2));
  std::string whyNot;
  OpenImage image = openImage(path, &whyNot);
  ASSERT_TRUE(image) << whyNot;
  EXPECT_EQ(PXF_GetInfo(image.get()).width, kMaxPrintableWidth);
  std::vector<std::uint8_t> row(std::size_t{kMaxPrintableWidth} * 3);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 1, row), 0) << PXF_LastError(image.get());
  EXPECT_EQ(row.back(), 128);
}

}  // namespace
