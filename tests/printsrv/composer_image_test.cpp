// Image objects of the print server that cannot be loaded: the status text the job gets
// tells a missing file from one that is there but cannot be read, and says why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/printsrv/composer_test_support.h"

namespace {

using namespace composer_test;
namespace fs = std::filesystem;

class ComposerImageTest : public ComposerFixture {
 protected:
  // The status text that loading a page of the one image `path` ends with.
  std::string statusOfLoading(const fs::path& path) {
    reports.clear();
    EXPECT_FALSE(load({"VX2_LAYOUT_V1", imageLine(path.string(), 0, 0, 10, 10)}));
    return lastReport();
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

TEST_F(ComposerImageTest, AFileWithoutReadPermissionIsNotMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  const fs::path locked = folder.path() / "locked.tif";
  writeImage(locked, 2, 2, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; });
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(statusOfLoading(locked), "locked.tif cannot be read: Permission denied");
}

}  // namespace
