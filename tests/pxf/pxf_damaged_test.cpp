// Damaged files must give a null handle or a failed row read, never a crash, a hang or
// a read outside a buffer (the sanitizers watch the last).

#include <png.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

struct Fixture {
  const char* name;
  const char* file;
  std::function<void(const std::filesystem::path&)> write;
};

std::vector<Fixture> fixtures() {
  return {
      {"tiff lzw strips", "a.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.rowsPerStrip = 4;
         spec.compression = COMPRESSION_LZW;
         writeTiff(path, spec);
       }},
      {"tiff deflate tiles", "b.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 35;
         spec.tileWidth = 16;
         spec.tileHeight = 16;
         spec.compression = COMPRESSION_ADOBE_DEFLATE;
         writeTiff(path, spec);
       }},
      {"tiff packbits six inks", "c.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.samples = 6;
         spec.photometric = PHOTOMETRIC_SEPARATED;
         spec.inkSet = INKSET_MULTIINK;
         spec.compression = COMPRESSION_PACKBITS;
         writeTiff(path, spec);
       }},
      {"tiff jpeg ycbcr", "h.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 32;
         spec.rowsPerStrip = 16;
         spec.photometric = PHOTOMETRIC_YCBCR;
         spec.compression = COMPRESSION_JPEG;
         writeTiff(path, spec);
       }},
      {"tiff ccitt group 4", "i.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.samples = 1;
         spec.bits = 1;
         spec.photometric = PHOTOMETRIC_MINISWHITE;
         spec.compression = COMPRESSION_CCITTFAX4;
         writeTiff(path, spec);
       }},
      {"tiff cielab 16-bit, turned", "j.tif",
       [](const auto& path) {
         TiffSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.bits = 16;
         spec.photometric = PHOTOMETRIC_CIELAB;
         spec.compression = COMPRESSION_LZW;
         spec.orientation = 6;
         writeTiff(path, spec);
       }},
      {"png rgb", "d.png",
       [](const auto& path) {
         PngSpec spec;
         spec.width = 40;
         spec.height = 30;
         writePng(path, spec);
       }},
      {"png palette", "e.png",
       [](const auto& path) {
         PngSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.colourType = PNG_COLOR_TYPE_PALETTE;
         spec.palette = std::vector<std::array<std::uint8_t, 3>>(256, {{1, 2, 3}});
         writePng(path, spec);
       }},
      {"png interlaced", "k.png",
       [](const auto& path) {
         PngSpec spec;
         spec.width = 40;
         spec.height = 30;
         spec.interlaced = true;
         writePng(path, spec);
       }},
      {"jpeg rgb", "f.jpg",
       [](const auto& path) {
         JpegSpec spec;
         spec.width = 64;
         spec.height = 48;
         writeJpeg(path, spec);
       }},
      {"jpeg cmyk", "g.jpg",
       [](const auto& path) {
         JpegSpec spec;
         spec.components = 4;
         spec.width = 64;
         spec.height = 48;
         writeJpeg(path, spec);
       }},
  };
}

// Reads every row with every read the image offers; true when a read failed.
bool anyRowFails(PxfHandle image) {
  const PxfImageInfo info = PXF_GetInfo(image);
  const std::size_t width = static_cast<std::size_t>(info.width);
  std::vector<std::uint8_t> bytes(width * (kPxfMaxChannels + 1));
  std::vector<std::uint32_t> indices(width);
  bool failed = false;
  for (int y = 0; y < info.height; ++y) {
    failed |= PXF_ReadRGBALine(image, y, bytes) != 0;
    failed |= PXF_ReadRGBLine(image, y, bytes) != 0;
    if (info.imageType == kPxfTypeIndexed) failed |= PXF_ReadIndexLine(image, y, indices) != 0;
    if (!info.channels.empty()) failed |= PXF_ReadMultiChannel(image, y, bytes) != 0;
  }
  return failed;
}

// Null, or at least one failed read.
bool isRefused(const std::filesystem::path& path) {
  OpenImage image = openImage(path);
  return !image || anyRowFails(image.get());
}

TEST(PxfDamaged, TruncatedFilesAreRefused) {
  test_support::ScratchFolder folder;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto whole = folder.path() / fixture.file;
    fixture.write(whole);
    const std::vector<std::uint8_t> bytes = readBytes(whole);
    ASSERT_FALSE(isRefused(whole));
    // Cuts that leave out more than the trailers (PNG's end chunk, JPEG's end marker)
    // always lose pixel data or the description.
    const std::size_t lastCut = std::min(bytes.size() * 9 / 10, bytes.size() - 40);
    for (std::size_t cut = 0; cut < lastCut; cut += std::max<std::size_t>(1, bytes.size() / 40)) {
      const auto path = folder.path() / (std::string("cut-") + fixture.file);
      writeBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      EXPECT_TRUE(isRefused(path)) << "cut at " << cut << " of " << bytes.size();
    }
  }
}

TEST(PxfDamaged, CorruptedBytesNeverCrash) {
  test_support::ScratchFolder folder;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto whole = folder.path() / fixture.file;
    fixture.write(whole);
    const std::vector<std::uint8_t> bytes = readBytes(whole);
    for (std::size_t at = 0; at < bytes.size(); at += std::max<std::size_t>(1, bytes.size() / 60)) {
      std::vector<std::uint8_t> damaged = bytes;
      for (std::size_t i = at; i < std::min(bytes.size(), at + 6); ++i) damaged[i] ^= static_cast<std::uint8_t>(0xA5 + i);
      const auto path = folder.path() / (std::string("bad-") + fixture.file);
      writeBytes(path, damaged);
      OpenImage image = openImage(path);
      if (image) (void)anyRowFails(image.get());  // any outcome but a crash
    }
  }
}

TEST(PxfDamaged, GarbageIsNotAnImage) {
  std::vector<std::uint8_t> noise(300);
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  auto after = [&noise](std::vector<std::uint8_t> head) {
    head.insert(head.end(), noise.begin(), noise.end());
    return head;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"noise", noise},
      {"tiff head and noise", after({'I', 'I', 42, 0})},
      {"tiff directory past the end", {'M', 'M', 0, 42, 0x7F, 0, 0, 0}},
      {"png signature and noise", after({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})},
      {"jpeg start and noise", after({0xFF, 0xD8, 0xFF})},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(folder.path() / "garbage", c.bytes);
    std::string whyNot;
    EXPECT_FALSE(openImage(folder.path() / "garbage", &whyNot));
    EXPECT_FALSE(whyNot.empty());
  }
  std::string whyNot;
  EXPECT_FALSE(openImage(folder.path() / "missing.tif", &whyNot));
  EXPECT_NE(whyNot.find("missing.tif"), std::string::npos);
}

// --- Sizes that do not match the data -------------------------------------------------

void patchTiffTag(std::vector<std::uint8_t>& bytes, std::uint16_t tag, std::uint32_t value) {
  const std::uint32_t directory = platform::loadLE<std::uint32_t>(bytes, 4);
  const std::uint16_t count = platform::loadLE<std::uint16_t>(bytes, directory);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + 12u * i;
    if (platform::loadLE<std::uint16_t>(bytes, entry) != tag) continue;
    platform::storeLE<std::uint16_t>(bytes, entry + 2, 4);  // LONG
    platform::storeLE<std::uint32_t>(bytes, entry + 4, 1);
    platform::storeLE<std::uint32_t>(bytes, entry + 8, value);
    return;
  }
  FAIL() << "no tag " << tag;
}

void patchJpegSize(std::vector<std::uint8_t>& bytes, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // baseline frame header
      platform::storeBE<std::uint16_t>(bytes, i + 5, height);
      platform::storeBE<std::uint16_t>(bytes, i + 7, width);
      return;
    }
  }
  FAIL() << "no frame header";
}

TEST(PxfDamaged, LyingSizesAreRefused) {
  test_support::ScratchFolder folder;
  TiffSpec tiffSpec;
  tiffSpec.width = 40;
  tiffSpec.height = 30;
  tiffSpec.rowsPerStrip = 4;
  tiffSpec.compression = COMPRESSION_LZW;
  writeTiff(folder.path() / "a.tif", tiffSpec);
  PngSpec pngSpec;
  pngSpec.width = 40;
  pngSpec.height = 30;
  writePng(folder.path() / "a.png", pngSpec);
  JpegSpec jpegSpec;
  writeJpeg(folder.path() / "a.jpg", jpegSpec);
  const std::vector<std::uint8_t> tiff = readBytes(folder.path() / "a.tif");
  const std::vector<std::uint8_t> png = readBytes(folder.path() / "a.png");
  const std::vector<std::uint8_t> jpeg = readBytes(folder.path() / "a.jpg");

  const struct {
    const char* name;
    const std::vector<std::uint8_t>& original;
    std::function<void(std::vector<std::uint8_t>&)> patch;
  } cases[] = {
      {"tiff width past the limit", tiff, [](auto& b) { patchTiffTag(b, 256, 2'000'000); }},
      {"tiff height near 2^32", tiff, [](auto& b) { patchTiffTag(b, 257, 0xFFFFFFF0u); }},
      {"tiff wider than its strips", tiff, [](auto& b) { patchTiffTag(b, 256, 400); }},
      {"tiff taller than its strips", tiff, [](auto& b) { patchTiffTag(b, 257, 300); }},
      {"tiff of zero width", tiff, [](auto& b) { patchTiffTag(b, 256, 0); }},
      {"tiff with 200 samples a pixel", tiff, [](auto& b) { patchTiffTag(b, 277, 200); }},
      {"png taller than its data", png, [](auto& b) { patchPngSize(b, 40, 3000); }},
      {"png wider than its data", png, [](auto& b) { patchPngSize(b, 4000, 30); }},
      {"png width past the limit", png, [](auto& b) { patchPngSize(b, 2'000'000, 30); }},
      {"jpeg taller than its data", jpeg, [](auto& b) { patchJpegSize(b, 32, 2400); }},
      {"jpeg of zero width", jpeg, [](auto& b) { patchJpegSize(b, 0, 24); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = c.original;
    c.patch(bytes);
    writeBytes(folder.path() / "lying", bytes);
    EXPECT_TRUE(isRefused(folder.path() / "lying"));
  }
}

TEST(PxfDamaged, RowsOfStripsPastTheEndOfTheFileFailAndEarlierRowsRead) {
  test_support::ScratchFolder folder;
  std::vector<std::uint8_t> bytes = minimalGreyTiffHead(100, 100, 10);
  bytes.resize(bytes.size() + 100 * 55, 77);  // five strips and a half of ten
  writeBytes(folder.path() / "short.tif", bytes);
  OpenImage image = openImage(folder.path() / "short.tif");
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> row(100 * 4);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 49, row), 0) << PXF_LastError(image.get());
  EXPECT_EQ(row[4 * 99], 77);
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), 50, row), kPxfFailed);
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), 99, row), kPxfFailed);
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), 0, row), 0);
}

// Rows of a damaged uncompressed strip fail; reading them must not change what the rows
// of intact strips read (the composer reads an image's rows again for every repeat of it).
TEST(PxfDamaged, RowsOfIntactStripsReadTheSameAfterADamagedStripFailed) {
  const struct {
    const char* name;
    std::uint32_t rowsPerStrip;
    std::uint32_t rowsKept;  // whole rows of pixel data left in the file
    std::vector<int> order;  // rows read, in this order
  } cases[] = {
      {"strips of two, cut in the second", 2, 3, {0, 1, 2, 1, 0, 3, 2, 1, 0}},
      {"strips of one, cut in the second", 1, 1, {0, 1, 0, 1, 0}},
      {"strips of three, cut in the last", 3, 4, {3, 4, 5, 3, 0, 4, 2, 3}},
  };
  constexpr std::uint32_t kWidth = 9, kHeight = 6;
  auto pixel = [](int x, int y) { return static_cast<std::uint8_t>(40 + y * 20 + x); };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = minimalGreyTiffHead(kWidth, kHeight, c.rowsPerStrip);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) bytes.push_back(pixel(static_cast<int>(x), static_cast<int>(y)));
    bytes.resize(bytes.size() - (kHeight - c.rowsKept) * kWidth + kWidth / 2);  // half a row more
    const auto path = folder.path() / "short.tif";
    writeBytes(path, bytes);
    OpenImage image = openImage(path);
    ASSERT_TRUE(image);
    // Rows of a strip that lies wholly in the file read; all others fail.
    const int firstDamaged = static_cast<int>(c.rowsKept / c.rowsPerStrip * c.rowsPerStrip);
    std::vector<std::uint8_t> row(kWidth * 4);
    for (int y : c.order) {
      SCOPED_TRACE("row " + std::to_string(y));
      if (y >= firstDamaged) {
        EXPECT_EQ(PXF_ReadRGBALine(image.get(), y, row), kPxfFailed);
        continue;
      }
      ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
      std::vector<int> grey, expected;
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        grey.push_back(row[4 * x]);
        expected.push_back(pixel(x, y));
      }
      EXPECT_EQ(grey, expected);
    }
  }
}

// A Deflate strip whose data runs on past the strip: libtiff's decoder stops before the
// first copy that would overflow and reports the strip as read in full, its end left as
// the buffer held it. That end must read the same whichever strip was decoded before.
TEST(PxfDamaged, AStripDecodedShortReadsTheSameAfterAnyOtherStrip) {
  // zlib data of the bytes 1 to 20 and then 600 bytes of 7.
  const std::uint8_t overlong[] = {0x78, 0xda, 0x63, 0x64, 0x62, 0x66, 0x61, 0x65, 0x63, 0xe7, 0xe0, 0xe4,
                                   0xe2, 0xe6, 0xe1, 0xe5, 0xe3, 0x17, 0x10, 0x14, 0x12, 0x16, 0x61, 0x1f,
                                   0x05, 0xa3, 0x80, 0x06, 0x00, 0x00, 0x37, 0xef, 0x11, 0x3b};
  constexpr int kWidth = 16;
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "overlong.tif";
  {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<std::uint8_t> second(2 * kWidth, 0xAB);
    EXPECT_EQ(TIFFWriteRawStrip(tiff, 0, const_cast<std::uint8_t*>(overlong), sizeof overlong),
              static_cast<tmsize_t>(sizeof overlong));
    EXPECT_EQ(TIFFWriteEncodedStrip(tiff, 1, second.data(), static_cast<tmsize_t>(second.size())),
              static_cast<tmsize_t>(second.size()));
    TIFFClose(tiff);
  }
  auto readRow = [](PxfHandle image, int y) {
    std::vector<std::uint8_t> row(kWidth * 4);
    EXPECT_EQ(PXF_ReadRGBALine(image, y, row), 0) << PXF_LastError(image);
    return row;
  };
  OpenImage fresh = openImage(path);
  ASSERT_TRUE(fresh);
  const std::vector<std::uint8_t> firstRead = readRow(fresh.get(), 1);
  OpenImage afterOther = openImage(path);
  ASSERT_TRUE(afterOther);
  (void)readRow(afterOther.get(), 2);
  EXPECT_EQ(readRow(afterOther.get(), 1), firstRead);
}

// Counts the opens of one file through inotify: each is a decoder started again from the
// top. Opens and closes alternate in the queue, so inotify does not fold opens together.
class FileOpenCounter {
 public:
  explicit FileOpenCounter(const std::filesystem::path& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~FileOpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  FileOpenCounter(const FileOpenCounter&) = delete;
  FileOpenCounter& operator=(const FileOpenCounter&) = delete;
  bool watching() const { return fd_ >= 0 && watch_ >= 0; }

  // Opens since the last call (the events of a finished open are already queued).
  int take() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_ = -1;
  int watch_ = -1;
};

// A PNG or JPEG row above the last one read starts the decoder again from the top. Once
// a row has failed, it and every row below fail at once with the same reason; only the
// rows above it restart the decoder, once for a pass from the top.
TEST(PxfDamaged, RowsFromTheFirstFailedRowOnFailWithoutDecodingAgain) {
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> write;
    bool anyRowReads;
  } cases[] = {
      {"png", "tall.png",
       [](const auto& path) {
         PngSpec spec;
         spec.width = 8;
         spec.height = 300;
         spec.colourType = PNG_COLOR_TYPE_GRAY;
         spec.idatBytes = 16;  // libpng reads the data chunk by chunk: a cut fails the rows past it
         writePng(path, spec);
       },
       true},
      {"interlaced png", "tall.png",
       [](const auto& path) {
         PngSpec spec;
         spec.width = 8;
         spec.height = 300;
         spec.interlaced = true;
         spec.idatBytes = 16;
         writePng(path, spec);
       },
       false},
      {"jpeg", "tall.jpg",
       [](const auto& path) {
         JpegSpec spec;
         spec.width = 16;
         spec.height = 2000;
         writeJpeg(path, spec);
       },
       true},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.file;
    c.write(path);
    std::vector<std::uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() * 2 / 3);
    writeBytes(path, bytes);

    OpenImage image = openImage(path);
    ASSERT_TRUE(image);
    FileOpenCounter opens(path);
    ASSERT_TRUE(opens.watching());
    const int height = PXF_GetInfo(image.get()).height;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(PXF_GetInfo(image.get()).width) * 4);
    int firstFailed = -1;
    std::string reason;
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      for (int y = 0; y < height; ++y) {
        const bool read = PXF_ReadRGBALine(image.get(), y, row) == 0;
        if (firstFailed < 0 && !read) {
          firstFailed = y;
          reason = PXF_LastError(image.get());
        }
        EXPECT_EQ(read, firstFailed < 0 || y < firstFailed) << "row " << y;
        if (!read) {
          EXPECT_EQ(PXF_LastError(image.get()), reason) << "row " << y;
        }
      }
      ASSERT_GE(firstFailed, 0);
      // The first pass continues the decoder PXF_Open started; the second restarts it
      // once, for the rows above the failed one.
      EXPECT_EQ(opens.take(), pass == 1 && c.anyRowReads ? 1 : 0);
    }
    EXPECT_EQ(firstFailed > 0, c.anyRowReads);
  }
}

// PNG and JPEG rows above the last one read open the file again by its name; a file
// replaced meanwhile by one of the same size but more samples a pixel must be refused,
// not decoded into the row buffer sized for the first.
TEST(PxfDamaged, AFileReplacedWhileItIsReadIsRefused) {
  test_support::ScratchFolder folder;
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> first;
    std::function<void(const std::filesystem::path&)> second;
  } cases[] = {
      {"png grey, then rgba", "a.png",
       [](const auto& path) {
         PngSpec spec;
         spec.colourType = PNG_COLOR_TYPE_GRAY;
         writePng(path, spec);
       },
       [](const auto& path) {
         PngSpec spec;
         spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
         writePng(path, spec);
       }},
      {"jpeg grey, then cmyk", "a.jpg",
       [](const auto& path) {
         JpegSpec spec;
         spec.components = 1;
         writeJpeg(path, spec);
       },
       [](const auto& path) {
         JpegSpec spec;
         spec.components = 4;
         writeJpeg(path, spec);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.file;
    c.first(path);
    OpenImage image = openImage(path);
    ASSERT_TRUE(image);
    const PxfImageInfo info = PXF_GetInfo(image.get());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), 2, row), 0) << PXF_LastError(image.get());
    c.second(path);
    EXPECT_EQ(PXF_ReadRGBALine(image.get(), 0, row), kPxfFailed);
    EXPECT_NE(PXF_LastError(image.get()).find("changed"), std::string::npos) << PXF_LastError(image.get());
  }
}

}  // namespace
}  // namespace pxf_test
