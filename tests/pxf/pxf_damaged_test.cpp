// Damaged files must give a null handle or a failed row read, never a crash, a hang or
// a read outside a buffer (the sanitizers watch the last).

#include <png.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/design_files.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

// Pictures more than one test damages.
TiffSpec lzwStrips() {
  TiffSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.rowsPerStrip = 4;
  spec.compression = COMPRESSION_LZW;
  return spec;
}

TiffSpec deflateTiles() {
  TiffSpec spec;
  spec.width = 40;
  spec.height = 35;
  spec.tileWidth = 16;
  spec.tileHeight = 16;
  spec.compression = COMPRESSION_ADOBE_DEFLATE;
  return spec;
}

PngSpec rgbPng() {
  PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  return spec;
}

struct Fixture {
  const char* name;
  const char* file;
  std::function<void(const std::filesystem::path&)> write;
};

std::vector<Fixture> fixtures() {
  return {
      {"tiff lzw strips", "a.tif", [](const auto& path) { writeTiff(path, lzwStrips()); }},
      {"tiff deflate tiles", "b.tif", [](const auto& path) { writeTiff(path, deflateTiles()); }},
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
      {"png rgb", "d.png", [](const auto& path) { writePng(path, rgbPng()); }},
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

// A PNG file is refused when it opens, before any row could print. Cuts of the TIFF files
// lose the directory libtiff wrote last, or tag data libtiff leaves out (TIFF files cut in
// their pixel data are refused when they open too, see below); a JPEG file tells no
// length to check a cut against. These may fail at a row instead.
TEST(PxfDamaged, TruncatedFilesAreRefused) {
  test_support::ScratchFolder folder;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto whole = folder.path() / fixture.file;
    fixture.write(whole);
    const std::vector<std::uint8_t> bytes = readBytes(whole);
    ASSERT_FALSE(isRefused(whole));
    const bool refusedAtOpen = std::string_view(fixture.file).ends_with(".png");
    // Cuts that leave out more than the trailers (PNG's end chunk, JPEG's end marker)
    // always lose pixel data or the description.
    const std::size_t lastCut = std::min(bytes.size() * 9 / 10, bytes.size() - 40);
    for (std::size_t cut = 0; cut < lastCut; cut += std::max<std::size_t>(1, bytes.size() / 40)) {
      const auto path = folder.path() / (std::string("cut-") + fixture.file);
      writeBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      EXPECT_TRUE(refusedAtOpen ? !openImage(path) : isRefused(path)) << "cut at " << cut << " of " << bytes.size();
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
  writeTiff(folder.path() / "a.tif", lzwStrips());
  writePng(folder.path() / "a.png", rgbPng());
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

// --- Files cut short, and data damaged inside -----------------------------------------

// Makes the last strip or tile of a little-endian TIFF file (whose byte counts are tag
// `countsTag`, its offsets `offsetsTag`) end `past` bytes after the end of the file.
void stretchLastBlock(std::vector<std::uint8_t>& bytes, std::uint16_t offsetsTag, std::uint16_t countsTag,
                      std::uint32_t past) {
  const std::uint32_t directory = platform::loadLE<std::uint32_t>(bytes, 4);
  const std::uint16_t entries = platform::loadLE<std::uint16_t>(bytes, directory);
  // Where the last value of the tag's array lies, and whether it is a SHORT or a LONG.
  auto lastOf = [&](std::uint16_t tag) -> std::pair<std::size_t, bool> {
    for (std::uint16_t i = 0; i < entries; ++i) {
      const std::size_t entry = directory + 2 + 12u * i;
      if (platform::loadLE<std::uint16_t>(bytes, entry) != tag) continue;
      const bool shorts = platform::loadLE<std::uint16_t>(bytes, entry + 2) == 3;
      const std::uint32_t values = platform::loadLE<std::uint32_t>(bytes, entry + 4);
      EXPECT_GT(values * (shorts ? 2 : 4), 4u) << "tag " << tag << " holds its values in its entry";
      return {platform::loadLE<std::uint32_t>(bytes, entry + 8) + (shorts ? 2 : 4) * (values - 1), shorts};
    }
    ADD_FAILURE() << "no tag " << tag;
    return {0, false};
  };
  const auto [offsetAt, shortOffset] = lastOf(offsetsTag);
  const auto [countAt, shortCount] = lastOf(countsTag);
  const std::uint32_t offset =
      shortOffset ? platform::loadLE<std::uint16_t>(bytes, offsetAt) : platform::loadLE<std::uint32_t>(bytes, offsetAt);
  const std::uint32_t count = static_cast<std::uint32_t>(bytes.size()) - offset + past;
  if (shortCount) {
    platform::storeLE<std::uint16_t>(bytes, countAt, static_cast<std::uint16_t>(count));
  } else {
    platform::storeLE<std::uint32_t>(bytes, countAt, count);
  }
}

// The bytes of the TIFF file `spec` written at `path`, its last block stretched as above.
std::vector<std::uint8_t> tiffWithLastBlockPastTheEnd(const std::filesystem::path& path, const TiffSpec& spec,
                                                      std::uint16_t offsetsTag, std::uint16_t countsTag,
                                                      std::uint32_t past) {
  writeTiff(path, spec);
  std::vector<std::uint8_t> bytes = readBytes(path);
  stretchLastBlock(bytes, offsetsTag, countsTag, past);
  return bytes;
}

// An uncompressed grey TIFF of 100 x 100 pixels whose file holds only its first `rowsKept` rows.
std::vector<std::uint8_t> greyTiffCutAfterRow(std::uint32_t rowsPerStrip, std::size_t rowsKept) {
  std::vector<std::uint8_t> bytes = minimalGreyTiffHead(100, 100, rowsPerStrip);
  bytes.resize(bytes.size() + 100 * rowsKept, 77);
  return bytes;
}

TEST(PxfDamaged, FilesCutShortAreRefusedWhenTheyOpen) {
  const struct {
    const char* name;
    const char* file;
    std::function<std::vector<std::uint8_t>(const std::filesystem::path&)> bytes;  // given a scratch path
    const char* reason;
  } cases[] = {
      {"tiff strips cut in the sixth of ten", "a.tif", [](const auto&) { return greyTiffCutAfterRow(10, 55); },
       "the TIFF file is cut short"},
      {"tiff of one strip cut halfway", "g.tif", [](const auto&) { return greyTiffCutAfterRow(100, 50); },
       "the TIFF file is cut short"},
      {"tiff lzw strip ending a byte past the end", "b.tif",
       [](const auto& path) {
         return tiffWithLastBlockPastTheEnd(path, lzwStrips(), TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS, 1);
       },
       "the TIFF file is cut short"},
      {"tiff deflate tile ending past the end", "c.tif",
       [](const auto& path) {
         return tiffWithLastBlockPastTheEnd(path, deflateTiles(), TIFFTAG_TILEOFFSETS, TIFFTAG_TILEBYTECOUNTS, 100);
       },
       "the TIFF file is cut short"},
      {"tiff uncompressed strip a byte shorter than its row", "d.tif",
       [](const auto& path) {
         const std::vector<std::vector<std::uint8_t>> planes = {std::vector<std::uint8_t>(12, 9),
                                                                std::vector<std::uint8_t>(12, 90)};
         writeInkTiffWithCutStrip(path, 3, 4, {"Cyan", "Magenta"}, planes, 2);
         return readBytes(path);
       },
       "the TIFF file is cut short"},
      {"png cut in its image data", "e.png",
       [](const auto& path) {
         PngSpec spec = rgbPng();
         spec.idatBytes = 64;
         writePng(path, spec);
         std::vector<std::uint8_t> bytes = readBytes(path);
         bytes.resize(bytes.size() / 2);
         return bytes;
       },
       "the PNG file is cut short"},
      {"png without its end chunk", "f.png",
       [](const auto& path) {
         writePng(path, PngSpec{});
         std::vector<std::uint8_t> bytes = readBytes(path);
         bytes.resize(bytes.size() - 12);
         return bytes;
       },
       "the PNG file is cut short"},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.file;
    const std::vector<std::uint8_t> bytes = c.bytes(path);
    writeBytes(path, bytes);
    std::string whyNot;
    EXPECT_FALSE(openImage(path, &whyNot));
    EXPECT_EQ(whyNot, path.string() + ": " + c.reason);
  }
}

// Grey level of pixel (x, y) of the hand-made damaged images below.
std::uint8_t greyAt(int x, int y) { return static_cast<std::uint8_t>(x * 29 + y * 7 + 1); }

// PackBits data of the grey pixels of a block: `rows` rows from `top`, `width` pixels from
// `left`, a literal run a row.
std::vector<std::uint8_t> packBitsBlock(int left, int width, int top, int rows) {
  std::vector<std::uint8_t> data;
  for (int y = top; y < top + rows; ++y) {
    data.push_back(static_cast<std::uint8_t>(width - 1));
    for (int x = left; x < left + width; ++x) data.push_back(greyAt(x, y));
  }
  return data;
}

using TiffWriter = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// A TIFF file opened for writing an 8-bit grey picture of `width` x `height` pixels,
// stored with `compression`; the caller lays out its blocks.
TiffWriter greyTiffWriter(const std::filesystem::path& path, int width, int height, std::uint16_t compression) {
  TiffWriter tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tiff) return tiff;
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  return tiff;
}

// zlib data of `raw` damaged from byte `damagedFrom` on: the data of the bytes before it
// ends on a byte boundary, and what follows is no valid Deflate block.
std::vector<std::uint8_t> deflateDamagedFrom(const std::vector<std::uint8_t>& raw, std::size_t damagedFrom) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  std::vector<std::uint8_t> data(deflateBound(&stream, static_cast<uLong>(raw.size())) + 16);
  stream.next_in = const_cast<Bytef*>(raw.data());
  stream.avail_in = static_cast<uInt>(damagedFrom);
  stream.next_out = data.data();
  stream.avail_out = static_cast<uInt>(data.size());
  EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  data.resize(data.size() - stream.avail_out);
  deflateEnd(&stream);
  data.insert(data.end(), 16, 0xFF);  // a final block of the reserved type
  return data;
}

// A grey TIFF of 32 x 40 pixels in blocks of 8 rows (strips) or of 16 x 16 pixels (tiles),
// every block whole but the one of `damagedRow`, the last of its band: PackBits data that
// stops in the middle of that row, or Deflate data (with `predictor`) damaged from the
// start of that row. The rows of the block above it decode.
void writeDamagedTiff(const std::filesystem::path& path, std::uint16_t compression, bool tiled, int damagedRow,
                      std::uint16_t predictor = PREDICTOR_NONE) {
  constexpr int kWidth = 32, kHeight = 40;
  const TiffWriter tiff = greyTiffWriter(path, kWidth, kHeight, compression);
  ASSERT_TRUE(tiff);
  TIFF* t = tiff.get();
  if (predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
  const int blockWidth = tiled ? 16 : kWidth, blockHeight = tiled ? 16 : 8;
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, blockWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, blockHeight);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, blockHeight);
  }
  std::uint32_t block = 0;
  for (int top = 0; top < kHeight; top += blockHeight) {
    for (int left = 0; left < kWidth; left += blockWidth, ++block) {
      const bool damaged = damagedRow >= top && damagedRow < top + blockHeight && left + blockWidth >= kWidth;
      std::vector<std::uint8_t> data;
      if (compression == COMPRESSION_PACKBITS) {
        data = packBitsBlock(left, blockWidth, top, blockHeight);
        if (damaged) data.resize(static_cast<std::size_t>(damagedRow - top) * (blockWidth + 1) + blockWidth / 2);
      } else {
        std::vector<std::uint8_t> raw;
        for (int y = top; y < top + blockHeight; ++y) {
          for (int x = left; x < left + blockWidth; ++x) {
            const bool difference = predictor == PREDICTOR_HORIZONTAL && x > left;
            raw.push_back(static_cast<std::uint8_t>(greyAt(x, y) - (difference ? greyAt(x - 1, y) : 0)));
          }
        }
        if (damaged) {
          data = deflateDamagedFrom(raw, static_cast<std::size_t>(damagedRow - top) * blockWidth);
        } else {
          uLongf size = compressBound(static_cast<uLong>(raw.size()));
          data.resize(size);
          ASSERT_EQ(compress(data.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
          data.resize(size);
        }
      }
      const tmsize_t written = tiled ? TIFFWriteRawTile(t, block, data.data(), static_cast<tmsize_t>(data.size()))
                                     : TIFFWriteRawStrip(t, block, data.data(), static_cast<tmsize_t>(data.size()));
      ASSERT_EQ(written, static_cast<tmsize_t>(data.size()));
    }
  }
}

// A grey PNG whose compressed data, stored uncompressed, ends in the middle of row
// `damagedRow`, or (`fromRowStart`) is compressed and damaged from the start of that row:
// its chunks are whole, the rows above that one decode. Its rows are filtered by turns
// with each of the five filters, so that a row is decoded against the one above it.
void writeDamagedPng(const std::filesystem::path& path, int width, int height, int damagedRow,
                     bool fromRowStart = false) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    const int filter = fromRowStart ? y % 5 : 0;
    rows.push_back(static_cast<std::uint8_t>(filter));
    for (int x = 0; x < width; ++x) {
      const int left = x > 0 ? greyAt(x - 1, y) : 0, up = y > 0 ? greyAt(x, y - 1) : 0;
      const int upLeft = x > 0 && y > 0 ? greyAt(x - 1, y - 1) : 0;
      const int guess = left + up - upLeft;
      const int paeth = std::abs(guess - left) <= std::abs(guess - up) && std::abs(guess - left) <= std::abs(guess - upLeft)
                            ? left
                        : std::abs(guess - up) <= std::abs(guess - upLeft) ? up
                                                                            : upLeft;
      const int predicted[] = {0, left, up, (left + up) / 2, paeth};
      rows.push_back(static_cast<std::uint8_t>(greyAt(x, y) - predicted[filter]));
    }
  }
  std::vector<std::uint8_t> data;
  if (fromRowStart) {
    data = deflateDamagedFrom(rows, static_cast<std::size_t>(damagedRow) * (width + 1));
  } else {
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    data.resize(size);
    ASSERT_EQ(compress2(data.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 0), Z_OK);
    // The zlib head and the one stored block's head, then the rows.
    data.resize(2 + 5 + static_cast<std::size_t>(damagedRow) * (width + 1) + static_cast<std::size_t>(width) / 2);
  }

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* type, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> framed(8 + body.size() + 4);
    platform::storeBE<std::uint32_t>(framed, 0, static_cast<std::uint32_t>(body.size()));
    std::memcpy(framed.data() + 4, type, 4);
    std::copy(body.begin(), body.end(), framed.begin() + 8);
    const uLong crc = crc32(0, framed.data() + 4, static_cast<uInt>(4 + body.size()));
    platform::storeBE<std::uint32_t>(framed, 8 + body.size(), static_cast<std::uint32_t>(crc));
    png.insert(png.end(), framed.begin(), framed.end());
  };
  std::vector<std::uint8_t> header(13, 0);
  platform::storeBE<std::uint32_t>(header, 0, static_cast<std::uint32_t>(width));
  platform::storeBE<std::uint32_t>(header, 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // bits a sample; colour type 0 is grey
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", {});
  writeBytes(path, png);
}

// A file whole but damaged inside opens; the rows above the damage read, and the first
// row that cannot be read is the one named, not the top of its strip or band.
TEST(PxfDamaged, DataDamagedInsideFailsFromTheFirstRowThatCannotBeRead) {
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> write;
    int firstFailed;
    int readAgainFrom;  // the first row below the damaged block that reads; the height when none
    const char* reason;
  } cases[] = {
      {"tiff strip of rows 24 to 31 whose data ends in row 28", "strips.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_PACKBITS, false, 28); }, 28, 32,
       "cannot read TIFF row 28"},
      {"tiff band of rows 16 to 31 whose second tile ends in row 21", "tiles.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_PACKBITS, true, 21); }, 21, 32,
       "cannot read TIFF row 21"},
      {"tiff strip whose data ends in its first row", "top.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_PACKBITS, false, 8); }, 8, 16,
       "cannot read TIFF row 8"},
      {"png whose data ends in row 23", "rows.png", [](const auto& path) { writeDamagedPng(path, 8, 40, 23); }, 23,
       40, "cannot read PNG row 23"},
      // The decoders decode past the bytes asked for, into the damage below them.
      {"deflate strip of rows 24 to 31 damaged from the start of row 28", "deflate-strips.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_ADOBE_DEFLATE, false, 28); }, 28, 32,
       "cannot read TIFF row 28"},
      {"deflate strip with horizontal differences damaged from the start of row 28", "predicted.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_ADOBE_DEFLATE, false, 28, PREDICTOR_HORIZONTAL); },
       28, 32, "cannot read TIFF row 28"},
      {"deflate band of rows 16 to 31 whose second tile is damaged from the start of row 20", "deflate-tiles.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_ADOBE_DEFLATE, true, 20); }, 20, 32,
       "cannot read TIFF row 20"},
      {"deflate strip damaged from the start of its second row", "second.tif",
       [](const auto& path) { writeDamagedTiff(path, COMPRESSION_ADOBE_DEFLATE, false, 9); }, 9, 16,
       "cannot read TIFF row 9"},
      {"png damaged from the start of row 23", "deflate-rows.png",
       [](const auto& path) { writeDamagedPng(path, 8, 40, 23, true); }, 23, 40, "cannot read PNG row 23"},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.file;
    c.write(path);
    std::string whyNot;
    OpenImage image = openImage(path, &whyNot);
    ASSERT_TRUE(image) << whyNot;
    const PxfImageInfo info = PXF_GetInfo(image.get());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    auto readsWhole = [&](int y) {
      if (PXF_ReadRGBALine(image.get(), y, row) != 0) return false;
      for (int x = 0; x < info.width; ++x)
        if (row[4 * static_cast<std::size_t>(x)] != greyAt(x, y)) return false;
      return true;
    };
    for (int y = 0; y < info.height; ++y) {
      const bool read = readsWhole(y);
      EXPECT_EQ(read, y < c.firstFailed || y >= c.readAgainFrom) << "row " << y;
      if (!read) {
        EXPECT_NE(PXF_LastError(image.get()).find(c.reason), std::string::npos) << PXF_LastError(image.get());
      }
    }
    // In any order: the row above the damage reads again, the damaged one fails again.
    EXPECT_TRUE(readsWhole(c.firstFailed - 1));
    EXPECT_FALSE(readsWhole(c.firstFailed));
  }
}

// Rows of an uncompressed strip the file lost after it opened fail; reading them must not
// change what the rows of intact strips read (the composer reads an image's rows again for
// every repeat of it).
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
    const auto path = folder.path() / "short.tif";
    writeBytes(path, bytes);
    OpenImage image = openImage(path);
    ASSERT_TRUE(image);
    std::filesystem::resize_file(path, bytes.size() - (kHeight - c.rowsKept) * kWidth + kWidth / 2);  // half a row more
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
    const TiffWriter writer = greyTiffWriter(path, kWidth, 4, COMPRESSION_ADOBE_DEFLATE);
    ASSERT_NE(writer, nullptr);
    TIFF* tiff = writer.get();
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<std::uint8_t> second(2 * kWidth, 0xAB);
    EXPECT_EQ(TIFFWriteRawStrip(tiff, 0, const_cast<std::uint8_t*>(overlong), sizeof overlong),
              static_cast<tmsize_t>(sizeof overlong));
    EXPECT_EQ(TIFFWriteEncodedStrip(tiff, 1, second.data(), static_cast<tmsize_t>(second.size())),
              static_cast<tmsize_t>(second.size()));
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

// Changes the first byte of image data of the first PNG data chunk that begins at `from`
// or later: its check sum no longer matches.
void damageImageDataAfter(std::vector<std::uint8_t>& png, std::size_t from) {
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + platform::loadBE<std::uint32_t>(png, at)) {
    if (at >= from && std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
      png[at + 8] ^= 0xFF;
      return;
    }
  }
  FAIL() << "no image data chunk after byte " << from;
}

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
         spec.idatBytes = 16;  // libpng reads the data chunk by chunk: a damaged one fails the rows past it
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
    // Damaged two thirds in: a JPEG file cut there; a PNG file, which would then be refused
    // when it opens, keeps its length and has a byte of its image data there changed.
    std::vector<std::uint8_t> bytes = readBytes(path);
    if (std::string_view(c.file).ends_with(".png")) {
      damageImageDataAfter(bytes, bytes.size() * 2 / 3);
    } else {
      bytes.resize(bytes.size() * 2 / 3);
    }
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
