/*
 * Writes RGBA TIFF files through the PXF handle API and checks the rules the writer keeps. To
 * write, a caller opens a handle in "w,tif" mode, sets the type, width and height, and may add
 * resolution and an ICC profile. It then writes the header with PXF_WriteInfo, writes each row in
 * order with PXF_WriteRGBALine, and closes. The round trip reads the file back through openImage
 * and compares it with what was written. The other tests show each step refused when it comes out
 * of that order, on a reading handle, or where the file cannot be created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

// Builds a row of width * 4 bytes whose values depend on both position and row number, so a row
// read back into the wrong place differs. For example, y = 1 gives 7, 38, 69, and so on, wrapping
// modulo 256.
std::vector<std::uint8_t> rgbaRow(int width, int y) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 31 + y * 7);
  return row;
}

// Returns the empty handle when PXF_Open fails, so callers must check it. Width and height go into
// the info that PXF_GetInfo returns by reference, and the later PXF_WriteInfo uses them.
OpenImage startWriting(const std::filesystem::path& path, int width, int height) {
  OpenImage image(PXF_Open(path.string(), "w,tif"));
  if (!image) return image;
  EXPECT_EQ(PXF_SetImageType(image.get(), kPxfTypeRgba), 0);
  PXF_GetInfo(image.get()).width = width;
  PXF_GetInfo(image.get()).height = height;
  return image;
}

TEST(PxfWriter, RgbaTiffRoundTripsThroughTheReader) {
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "mask.tif";
  const std::vector<std::uint8_t> icc = fakeIccProfile(400);
  constexpr int kWidth = 9, kHeight = 70;  // several strips
  {
    OpenImage image = startWriting(path, kWidth, kHeight);
    ASSERT_TRUE(image);
    PXF_GetInfo(image.get()).xResolution = 11.811;
    PXF_GetInfo(image.get()).yResolution = 11.811;
    PXF_GetInfo(image.get()).iccProfile = icc;
    ASSERT_EQ(PXF_WriteInfo(image.get()), 0) << PXF_LastError(image.get());
    // Rows go from 0 to kHeight - 1 with none skipped, because the writer refuses any other order.
    for (int y = 0; y < kHeight; ++y) ASSERT_EQ(PXF_WriteRGBALine(image.get(), y, rgbaRow(kWidth, y)), 0);
    // release() passes the handle to PXF_Close. Its 0 shows that a file with every row written
    // closes without error.
    EXPECT_EQ(PXF_Close(image.release()), 0);
  }
  std::string whyNot;
  OpenImage image = openImage(path, &whyNot);
  ASSERT_TRUE(image) << whyNot;
  const PxfImageInfo& info = PXF_GetInfo(image.get());
  EXPECT_EQ(info.imageType, kPxfTypeRgba);
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);
  EXPECT_NEAR(info.xResolution, 11.811, 1e-4);
  EXPECT_NEAR(info.yResolution, 11.811, 1e-4);
  EXPECT_EQ(info.iccProfile, icc);
  std::vector<std::uint8_t> row(kWidth * 4);
  // Reads the last row first, then the first and a middle one, so rows are fetched out of order
  // and from different strips.
  for (int y : {kHeight - 1, 0, 33}) {
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0);
    EXPECT_EQ(row, rgbaRow(kWidth, y)) << y;
  }
}

TEST(PxfWriter, RefusesWhatItCannotWrite) {
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "out.tif";
  OpenImage image(PXF_Open(path.string(), "w,tif"));
  ASSERT_TRUE(image);
  PxfHandle h = image.get();
  // Only RGBA can be written. The refused RGB type leaves no type set, which is why the next
  // WriteInfo fails.
  EXPECT_EQ(PXF_SetImageType(h, kPxfTypeRgb), kPxfFailed);
  EXPECT_EQ(PXF_WriteInfo(h), kPxfFailed);  // no type yet
  ASSERT_EQ(PXF_SetImageType(h, kPxfTypeRgba), 0);
  EXPECT_EQ(PXF_WriteInfo(h), kPxfFailed);  // no size yet
  EXPECT_EQ(PXF_WriteRGBALine(h, 0, rgbaRow(4, 0)), kPxfFailed);  // no header yet
  PXF_GetInfo(h).width = 4;
  PXF_GetInfo(h).height = 3;
  // The header succeeds only once the type, width and height are all set: here 4 by 3 RGBA.
  ASSERT_EQ(PXF_WriteInfo(h), 0);
  EXPECT_EQ(PXF_WriteRGBALine(h, 1, rgbaRow(4, 1)), kPxfFailed);  // rows come in order
  // 15 bytes is one short of 4 pixels times 4 bytes, so the row is refused.
  EXPECT_EQ(PXF_WriteRGBALine(h, 0, std::vector<std::uint8_t>(15)), kPxfFailed);  // short row
  EXPECT_EQ(PXF_WriteRGBALine(h, 0, rgbaRow(4, 0)), 0);

  std::vector<std::uint8_t> row(16);
  // A writing handle refuses reads and crops.
  EXPECT_EQ(PXF_ReadRGBALine(h, 0, row), kPxfFailed);
  EXPECT_EQ(PXF_Crop(h, 0, 0, 1, 1), kPxfFailed);
  // Two of the three rows are missing: the file is not complete.
  EXPECT_EQ(PXF_Close(image.release()), kPxfFailed);
}

TEST(PxfWriter, OpenFailsWhereTheFileCannotBeMade) {
  test_support::ScratchFolder folder;
  std::string whyNot;
  // The parent folder does not exist, so the file cannot be made, and the reason text names the
  // missing folder.
  EXPECT_EQ(PXF_Open((folder.path() / "no-such-folder" / "out.tif").string(), "w,tif", &whyNot), nullptr);
  EXPECT_NE(whyNot.find("no-such-folder"), std::string::npos);
  // The png format cannot be opened for writing.
  EXPECT_EQ(PXF_Open((folder.path() / "out.png").string(), "w,png", &whyNot), nullptr);
}

TEST(PxfWriter, ReadingHandlesDoNotWrite) {
  test_support::ScratchFolder folder;
  // A TIFF with default settings, written only so that a reading handle exists.
  writeTiff(folder.path() / "in.tif", TiffSpec{});
  OpenImage image = openImage(folder.path() / "in.tif");
  ASSERT_TRUE(image);
  EXPECT_EQ(PXF_SetImageType(image.get(), kPxfTypeRgba), kPxfFailed);
  EXPECT_EQ(PXF_WriteInfo(image.get()), kPxfFailed);
  EXPECT_EQ(PXF_WriteRGBALine(image.get(), 0, rgbaRow(7, 0)), kPxfFailed);
}

}  // namespace
}  // namespace pxf_test
