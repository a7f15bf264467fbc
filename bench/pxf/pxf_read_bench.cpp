// Rows a second from a large LZW TIFF: the image layer's RGBA rows beside libtiff's own
// scanline loop on the same file, so the difference is the layer's cost (row cache,
// unpacking and the RGB to RGBA conversion).

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 2000;

// An 8000 x 2000 RGB LZW TIFF in the temporary folder, made once and removed at exit.
class LargeTiff {
 public:
  LargeTiff() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/pxf-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    path_ = name.data();
    TIFF* tiff = TIFFFdOpen(fd, path_.c_str(), "w");
    if (!tiff) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    // A smooth picture with some texture, so that LZW has work to do.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x / 32 + y);
        row[3 * x + 1] = static_cast<std::uint8_t>((x * y) >> 10);
        row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) & 0xF0);
      }
      if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) std::abort();
    }
    TIFFClose(tiff);  // closes fd
  }
  ~LargeTiff() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const LargeTiff& largeTiff() {
  static const LargeTiff file;
  return file;
}

void pxfRgbaRows(benchmark::State& state) {
  PxfHandle image = PXF_Open(largeTiff().path(), "r");
  if (!image) {
    state.SkipWithError("cannot open the benchmark image");
    return;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 4);
  int y = 0;
  for (auto _ : state) {
    if (PXF_ReadRGBALine(image, y, row) != 0) {
      state.SkipWithError("row read failed");
      break;
    }
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kHeight;
  }
  state.SetItemsProcessed(state.iterations());
  PXF_Close(image);
}
BENCHMARK(pxfRgbaRows);

void libtiffScanlines(benchmark::State& state) {
  TIFF* tiff = TIFFOpen(largeTiff().path().c_str(), "rm");
  if (!tiff) {
    state.SkipWithError("cannot open the benchmark image");
    return;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  std::uint32_t y = 0;
  for (auto _ : state) {
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
      state.SkipWithError("row read failed");
      break;
    }
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kHeight;
  }
  state.SetItemsProcessed(state.iterations());
  TIFFClose(tiff);
}
BENCHMARK(libtiffScanlines);

}  // namespace
