// Image objects of the print server that cannot be loaded: the status text the job gets
// tells a missing file from one that is there but cannot be read, and says why, and names
// a colourway the design does not have.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/printable_size.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/queue_text_match.h"

namespace {

using namespace composer_test;
namespace fs = std::filesystem;

class ComposerImageTest : public ComposerFixture {
 protected:
  // The status text that loading a page of the one image `path` ends with: a text of the
  // composer's table.
  std::string statusOfLoading(const fs::path& path) {
    reports.clear();
    EXPECT_FALSE(load({"VX2_LAYOUT_V1", imageLine(path.string(), 0, 0, 10, 10)}));
    EXPECT_TRUE(test_support::IsQueueTableText(lastReport(), {composer::kComposerQueueTexts}));
    return lastReport();
  }

  // Whether a page of `path` in `colourway` loads; the reports say how far it came.
  bool loadsInColourway(const fs::path& path, int colourway) {
    reports.clear();
    return load({"VX2_LAYOUT_V1", imageLine(path.string(), 0, 0, 2, 2, 0, 0, colourway)});
  }
};

// A TIFF of floating-point samples, which the image layer does not read.
void writeFloatTiff(const fs::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 1);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  const float grey = 0.5f;
  TIFFWriteScanline(tiff, const_cast<float*>(&grey), 0, 0);
  TIFFClose(tiff);
}

// A grey TIFF of `width` x `height` uncompressed pixels in strips of half its height whose
// last strip lacks `missing` bytes: a file cut short. (A file of one strip would not do:
// the TIFF library takes a single strip's byte count that is short as a mistake.)
void writeGreyTiff(const fs::path& path, std::uint32_t width, std::uint32_t height, std::size_t missing) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  const std::uint32_t stripRows = (height + 1) / 2;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, stripRows);
  std::vector<std::uint8_t> pixels(std::size_t{width} * stripRows, 128);
  for (std::uint32_t top = 0, strip = 0; top < height; top += stripRows, ++strip) {
    const std::size_t rows = std::min(stripRows, height - top);
    const std::size_t bytes = std::size_t{width} * rows - (top + rows == height ? missing : 0);
    TIFFWriteRawStrip(tiff, strip, pixels.data(), static_cast<tmsize_t>(bytes));
  }
  TIFFClose(tiff);
}

TEST_F(ComposerImageTest, MissingFilesAreNotFound) {
  EXPECT_EQ(statusOfLoading(folder.path() / "absent.tif"), "absent.tif not found");
  EXPECT_EQ(statusOfLoading(folder.path() / "no-folder" / "absent.tif"), "absent.tif not found");
}

TEST_F(ComposerImageTest, FilesThatCannotBeReadSayWhy) {
  const fs::path notAnImage = folder.path() / "notes.tif";
  std::ofstream(notAnImage) << "not a picture\n";
  const fs::path floats = folder.path() / "floats.tif";
  writeFloatTiff(floats);
  const fs::path cut = folder.path() / "cut.tif";
  writeImage(cut, 40, 40, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; });
  fs::resize_file(cut, 8);  // the head points past the end of the file
  const fs::path aFolder = folder.path() / "folder.tif";
  fs::create_directory(aFolder);

  const struct {
    const char* name;
    fs::path path;
    const char* status;
  } cases[] = {
      {"not an image", notAnImage, "notes.tif cannot be read: not a TIFF, PNG, JPEG or Photoshop image"},
      {"samples the layer does not read", floats, "floats.tif cannot be read: only unsigned integer TIFF samples"},
      {"damaged", cut, "cut.tif cannot be read: not a TIFF file libtiff can read"},
      {"a folder", aFolder, "folder.tif cannot be read: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string status = statusOfLoading(c.path);
    EXPECT_EQ(status.rfind(c.status, 0), 0u) << status;
    EXPECT_EQ(status.find(folder.str()), std::string::npos) << "the folder takes room the reason needs: " << status;
  }
}

// A picture refused for a reason that saving it again cannot mend gets a text of the
// composer's reason table, which the manual explains with the remedy of that reason.
TEST_F(ComposerImageTest, RefusalsWithARemedyOfTheirOwnAreTextsOfTheReasonTable) {
  const fs::path wide = folder.path() / "wide.tif";
  writeGreyTiff(wide, platform::pxf::kMaxPrintableWidth + 1, 1, 0);
  const fs::path cut = folder.path() / "short.tif";
  writeGreyTiff(cut, 40, 40, 40);
  const struct {
    fs::path path;
    const char* status;
  } cases[] = {
      {wide, "wide.tif cannot be read: 374174 pixels wide; printers print up to 374173"},
      {cut, "short.tif cannot be read: the TIFF file is cut short"},
  };
  const std::vector<std::string> texts = test_support::ReasonTexts(composer::kComposerReasonTables[0]);
  const std::vector<std::string_view> reasonTexts(texts.begin(), texts.end());
  for (const auto& c : cases) {
    const std::string status = statusOfLoading(c.path);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(test_support::IsQueueTableText(status, {reasonTexts}));
  }
}

TEST_F(ComposerImageTest, AFileWithoutReadPermissionIsNotMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  const fs::path locked = folder.path() / "locked.tif";
  writeImage(locked, 2, 2, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; });
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(statusOfLoading(locked), "locked.tif cannot be read: Permission denied");
}

// A layout that asks for a colourway the design's colourway file does not hold (any
// more) is refused with the colourway and what the file holds, not printed in the
// design's own colours.
TEST_F(ComposerImageTest, AColourwayTheDesignDoesNotHaveIsRefused) {
  // Two inks over the ground; the coloured design has two colourways, the plain one none.
  const auto inks = [](int x, int, int c) { return static_cast<std::uint8_t>(x == c - 1 ? 255 : 0); };
  writeChannelImage(folder.path() / "roses.tif", 2, 2, 3, inks);
  writeChannelImage(folder.path() / "plain.tif", 2, 2, 3, inks);
  std::ofstream(folder.path() / "roses.colorways")
      << "[Day]\n#1 = rgb 255 0 0\n#2 = rgb 0 0 255\n[Night]\n#1 = rgb 0 0 0\n#2 = rgb 90 90 90\n";

  // A colourway taken shows in the loading report; this calibration then makes no colour
  // table for the design, which does not matter here.
  const struct {
    const char* design;
    int colourway;
    const char* refusal;  // null: taken
    const char* loading;
  } cases[] = {
      {"roses.tif", 2, "Colourway 2 not found: roses.colorways has 2", nullptr},
      {"roses.tif", 7, "Colourway 7 not found: roses.colorways has 2", nullptr},
      {"roses.tif", 1, nullptr, "Loading roses.tif [Night]"},
      {"plain.tif", 1, "Colourway 1 not found: plain.colorways has 0", nullptr},
      // What a layout gives every image, and the design's own colours.
      {"plain.tif", 0, nullptr, "Loading plain.tif"},
      {"plain.tif", -1, nullptr, "Loading plain.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.design << " in colourway " << c.colourway);
    const bool loaded = loadsInColourway(folder.path() / c.design, c.colourway);
    if (c.refusal) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(lastReport(), c.refusal);
    } else {
      EXPECT_NE(std::find(reports.begin(), reports.end(), c.loading), reports.end()) << lastReport();
      EXPECT_EQ(lastReport().find("Colourway"), std::string::npos) << lastReport();
    }
  }
}

}  // namespace
