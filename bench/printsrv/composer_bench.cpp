// Composed lines per second of a 1.6 m wide page at 720 dpi with 8 ink channels: a page of
// colour patches with labels, and a page of one RGB image. Image pixels per second of one
// 1.6 m line at 720 dpi for each way an image is read and converted, with 4 and 8 inks,
// on this thread and through the composer's worker. And the memory a page takes while all
// its lines are composed, 1 m and 10 m long: it must not grow with the length.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "printsrv/composer/image_object.h"
#include "printsrv/composer/raster_composer.h"

namespace {

// The same resolution is passed for both axes when a page is loaded, so a 1600 mm line is 1600 /
// 25.4 * 720 = 45354 pixels wide after truncation.
constexpr double kDpi = 720;
constexpr double kPageWidthMm = 1600;
constexpr int kChannels = 8;

// Conversions of the cost of a table lookup, as a loaded calibration's; palette images get
// a colour table, and the calibration takes design channels as inks when `mode` says so.
class BenchCalibration final : public ComposerCalibration {
 public:
  // The mode is only handed back by CalibrationModeByte; BM_ImageReadMode passes 6 for
  // design-channel images and 4 otherwise.
  explicit BenchCalibration(int channels = kChannels, int mode = 4) : channels_(channels), mode_(mode) {}
  int ChannelCount() const override { return channels_; }
  int Version() const override { return 650; }
  void SetWhiteManagement(int) override {}
  int WhiteManagement() const override { return 0; }
  // Writes 255 into every odd byte, from 1 to 2 * channels - 1, and leaves the even bytes as they
  // were, so the map must hold at least twice the channel count.
  int GetInkChannelMap(std::span<std::uint8_t> map) override {
    for (std::size_t i = 0; i < static_cast<std::size_t>(channels_); ++i) map[2 * i + 1] = 255;
    return channels_;
  }
  // Builds one row of channels_ bytes per palette entry, with entry e at offset e * channels_; the
  // other arguments are ignored. A 256-entry palette with 8 inks gives a 2048-byte table.
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int,
                                                               std::span<const std::uint8_t, 256>, int, int,
                                                               cmsHTRANSFORM) override {
    const auto width = static_cast<std::size_t>(channels_);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * width);
    for (std::size_t e = 0; e < static_cast<std::size_t>(image.entryCount); ++e) {
      const PxfPaletteEntry& p = image.palette[e];
      RgbToInks(p.red, p.green, p.blue, std::span<std::uint8_t>(table.data() + e * width, width));
    }
    return table;
  }
  // Returns a copy of the public `profiles`, so they must be set before the page or image is
  // loaded, as the ICC read case does.
  CalibrationImageProfiles ImageProfiles() const override { return profiles; }
  int CalibrationModeByte() const override { return mode_; }

  CalibrationImageProfiles profiles;
  // Ink c takes 255 minus component c % 3, cycling R, G, B. With 8 inks, pure red (255, 0, 0)
  // gives 0, 255, 255, 0, 255, 255, 0, 255.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    const int rgb[3] = {red, green, blue};
    for (std::size_t c = 0; c < inks.size(); ++c) inks[c] = static_cast<std::uint8_t>(255 - rgb[c % 3]);
  }
  // Both of these conversion routes reuse RgbToInks, so read cases differ in how the composer
  // reaches the calibration, not in what each conversion costs.
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
  }
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
  }
  // Every ink gets L truncated to a byte, so L = 50 gives 50 in each ink.
  int LabToInks(float L, float, float, std::span<std::uint8_t> inks) override {
    std::fill(inks.begin(), inks.end(), static_cast<std::uint8_t>(L));
    return 0;
  }
  int GetSpotColor(std::string_view, std::array<float, 12>&) override { return 0; }
  // The preview conversions all give black and do no work.
  void InksToPreviewRgb(std::span<const std::uint8_t>, std::array<std::uint8_t, 3>& rgb) override { rgb = {}; }
  void RgbToPreviewRgb(int, int, int, std::array<std::uint8_t, 3>& rgb) override { rgb = {}; }
  int LabToPreviewRgb(float, float, float, std::array<std::uint8_t, 3>& rgb) override {
    rgb = {};
    return 0;
  }

 private:
  int channels_;
  int mode_;
};

// The folder is made once per process and named by its id, so the image files cached in it are
// reused by later benchmarks of the same run.
std::filesystem::path benchFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("composer-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// Binary mode keeps the "\r\n" endings as written on every platform; the file is truncated on each
// call.
void writeLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// Patches of 100 x 50 mm across the page in 8-channel mixes, with a label each, down
// `lengthMm`.
std::vector<std::string> patchPage(double lengthMm) {
  // Every page built here starts with this same first line.
  std::vector<std::string> lines{"VX2_LAYOUT_V1"};
  int n = 0;
  // For 1000 mm this gives 20 rows (y = 0 to 950) of 16 patches (x = 0 to 1500), so 320 patches
  // and 641 lines with the first.
  for (double y = 0; y + 50 <= lengthMm; y += 50) {
    for (double x = 0; x + 100 <= kPageWidthMm; x += 100, ++n) {
      std::string values;
      // Each channel value is (n * 37 + c * 53) % 256; patch 1, channel 2 gets 143. The list keeps
      // a trailing comma.
      for (int c = 0; c < kChannels; ++c) values += std::to_string((n * 37 + c * 53) % 256) + ",";
      // A 99.5 x 49.5 mm patch on a 100 x 50 mm pitch leaves a 0.5 mm gap between neighbours.
      lines.push_back(layout_file::LineBuilder("COLOR", ':').fixed(x).fixed(y).fixed(99.5).fixed(49.5).str() +
                      ",CHANNEL," + values);
      lines.push_back(
          layout_file::LineBuilder("TEXT", ':').fixed(x + 1).fixed(y + 1).integer(0).integer(4).integer(0).str() +
          ",LEFT,Patch " + std::to_string(n));
    }
  }
  return lines;
}

// An RGB TIFF of a colour ramp, `width` x `height` pixels, written once.
std::string rampImage(int width, int height) {
  // The cache is checked by width alone; the only caller asks for 4000 x 1000.
  const auto path = benchFolder() / ("ramp" + std::to_string(width) + ".tif");
  if (std::filesystem::exists(path)) return path.string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red ramps across from 0 to 254 (pixel 3999 gives 3999 * 255 / 4000 = 254), green ramps
      // down, and blue wraps every 256 pixels along the diagonal.
      row[3 * x] = static_cast<std::uint8_t>(x * 255 / width);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / height);
      row[3 * x + 2] = static_cast<std::uint8_t>((x + y) % 256);
    }
    // Sample 0 is the only plane, since the samples are stored contiguously.
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
  return path.string();
}

// One image across the page, repeated every `repeatMm` down `lengthMm`.
std::vector<std::string> imagePage(double lengthMm, double repeatMm) {
  layout_file::LineBuilder line("IMAGE", ':');
  // Only the image path, the repeat height and the covered length vary with the arguments; the
  // other fields are fixed.
  line.text(rampImage(4000, 1000)).integer(0).fixed(0).fixed(0).fixed(kPageWidthMm).fixed(repeatMm);
  line.fixed(kPageWidthMm).fixed(lengthMm).fixed(0).fixed(0).fixed(1, 2);
  // Six zero integers here; BM_ImageReadMode writes five and puts its colour flags in the sixth
  // place.
  for (int i = 0; i < 6; ++i) line.integer(0);
  line.word(" ").word(" ");
  for (int i = 0; i < 9; ++i) line.integer(0);
  return {"VX2_LAYOUT_V1", std::move(line).str()};
}

// Every call overwrites the same page.ldf. On a failed load the benchmark is skipped with the last
// progress text and null is returned, so callers must test the result.
std::unique_ptr<CLayout> loadPage(const std::vector<std::string>& lines, BenchCalibration& calibration,
                                  benchmark::State& state) {
  const auto path = benchFolder() / "page.ldf";
  writeLines(path, lines);
  auto layout = std::make_unique<CLayout>();
  std::string failure;
  layout->SetProgressCallback([&failure](std::string_view text, int) { failure = std::string(text); });
  // A result other than 1 counts as a failure.
  if (layout->Load(path.string(), kDpi, kDpi, ColorBandBlock{}, calibration, false, false) != 1) {
    state.SkipWithError(("the page does not load: " + failure).c_str());
    return nullptr;
  }
  return layout;
}

void composeLines(benchmark::State& state, const std::vector<std::string>& lines) {
  // The calibration is declared before the layout, so it is destroyed after it.
  BenchCalibration calibration;
  auto layout = loadPage(lines, calibration, state);
  if (!layout) return;
  int ox, oy, width, height;
  // Only the width is used below; it gives the stride for the byte read and the line_bytes
  // counter.
  layout->GetBoundingBox(ox, oy, width, height);
  int row = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    // Each iteration composes the next line down; the row number is never wrapped.
    const std::uint8_t* line = layout->GetLine(row++);
    // Reading one byte keeps the line from being optimised away, and the byte moves along as rows
    // advance: row 3 reads offset 3 * 8 = 24.
    sum += line[static_cast<std::size_t>(row % width) * kChannels];
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  // At a width of 45354 pixels this is 362832 bytes per line.
  state.counters["line_bytes"] = static_cast<double>(width) * kChannels;
}

void BM_PatchLines(benchmark::State& state) { composeLines(state, patchPage(1000)); }
BENCHMARK(BM_PatchLines)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The ramp image is repeated every 400 mm down a 1000 mm page.
void BM_ImageLines(benchmark::State& state) { composeLines(state, imagePage(1000, 400)); }
BENCHMARK(BM_ImageLines)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- Image read modes -------------------------------------------------------------------

// How a benchmark image is stored and converted.
enum class ReadCase { kRgb, kRgba, kPalette, kDesignChannels, kIcc };
constexpr int kModeImageWidth = 4000;
constexpr int kModeImageHeight = 256;

// Detail like a photograph's: smooth shapes with fine grain, never one flat colour.
std::uint8_t natural(int x, int y, int c) {
  // The shape mixes x and y with channel-dependent weights and wraps into 0 to 255; x = 10, y = 4,
  // c = 1 gives 10 * 4 + 4 * 4 + 0 = 56. The grain adds 0 to 31 from bits 13 to 17 of an unsigned
  // hash, and the sum is clipped at 255.
  const int shape = (x * (3 + c) + y * (5 - c) + (x * y >> 6)) & 0xFF;
  const int grain = ((x * 2654435761u + y * 40503u + c * 97u) >> 13) & 0x1F;
  return static_cast<std::uint8_t>(std::min(255, shape + grain));
}

// The image of a read case, written once: RGB, RGBA, an 8-bit palette or 4 design channels.
std::string readCaseImage(ReadCase readCase) {
  // The ICC case shares the RGB file, so only its conversion differs from kRgb.
  const char* names[] = {"rgb", "rgba", "palette", "channels", "rgb"};
  const auto path = benchFolder() / (std::string("mode-") + names[static_cast<int>(readCase)] + ".tif");
  if (std::filesystem::exists(path)) return path.string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  int samples = 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kModeImageWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kModeImageHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  if (readCase == ReadCase::kPalette) {
    samples = 1;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
      // TIFF colour maps hold 16-bit values; multiplying by 257 maps 255 to 65535. The entries
      // come from three different rows of the pattern, so the channels differ.
      red[i] = static_cast<std::uint16_t>(natural(i, 0, 0) * 257);
      green[i] = static_cast<std::uint16_t>(natural(i, 1, 1) * 257);
      blue[i] = static_cast<std::uint16_t>(natural(i, 2, 2) * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  } else if (readCase == ReadCase::kDesignChannels) {
    samples = 4;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
  } else {
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (readCase == ReadCase::kRgba) {
      samples = 4;
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
  }
  // Set after the branches, because the palette and four-sample cases change the count.
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kModeImageWidth * samples));
  for (int y = 0; y < kModeImageHeight; ++y) {
    for (int x = 0; x < kModeImageWidth; ++x)
      for (int c = 0; c < samples; ++c)
        row[static_cast<std::size_t>(x * samples + c)] = samples == 4 && c == 3 && readCase == ReadCase::kRgba
                                                             ? 255
                                                             : natural(x, y, c);
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
  return path.string();
}

// Arguments: read case, ink channels, 1 to compose through the worker.
void BM_ImageReadMode(benchmark::State& state) {
  const auto readCase = static_cast<ReadCase>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const bool worker = state.range(2) != 0;
  // The calibration has as many channels as the requested inks, so each pixel takes that many
  // bytes.
  BenchCalibration calibration(channels, readCase == ReadCase::kDesignChannels ? 6 : 4);
  // The handle keeps the sRGB profile alive for the whole run; in the ICC case it serves as both
  // input and output profile.
  ProfileHandle srgb(cmsCreate_sRGBProfile());
  if (readCase == ReadCase::kIcc) {
    calibration.profiles.output = srgb.get();
    calibration.profiles.defaultInput = srgb.get();
  }
  // The same flags go into the direct request and into the IMAGE line, so both paths convert
  // alike.
  const int colourFlags = readCase == ReadCase::kIcc ? 0x20 : 0;
  const std::string image = readCaseImage(readCase);
  const int width = static_cast<int>(kPageWidthMm / 25.4 * kDpi);
  // One repeat across the page (the image enlarged 11 times across, as at 720 dpi) and
  // one line per image row, so that every line converts.
  const int height = kModeImageHeight;
  const auto pixelBytes = static_cast<std::size_t>(channels);
  std::uint64_t sum = 0;
  if (!worker) {
    // This path uses the image object directly, with no layout file.
    ObjectContext context{&calibration, channels, false, {}};
    D_LayoutObj_IMAGE object(context, 0, 0, width, height);
    ImageRequest request;
    request.path = image;
    request.colourFlags = colourFlags;
    if (platform::Status loaded = object.Load(request, {}); !loaded) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    object.SetRepeat(width, height, 0, 0);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(width) * pixelBytes);
    int row = 0;
    for (auto _ : state) {
      // The row wraps over the 256 image rows, so every call converts a fresh row for the full
      // page width into `scratch`.
      const std::uint8_t* line = object.GetLine(row++ % height, 0, width - 1, scratch);
      sum += line[static_cast<std::size_t>(row % width) * pixelBytes];
    }
  } else {
    layout_file::LineBuilder line("IMAGE", ':');
    // One repeat is 256 rows tall (256 * 25.4 / 720 = 9.03 mm), and the page covers 100 repeats,
    // giving about 25600 lines before rows run out.
    line.text(image).integer(0).fixed(0).fixed(0).fixed(kPageWidthMm).fixed(height * 25.4 / kDpi);
    line.fixed(kPageWidthMm).fixed(100 * height * 25.4 / kDpi).fixed(0).fixed(0).fixed(1, 2);
    for (int i = 0; i < 5; ++i) line.integer(0);
    line.integer(colourFlags).word(" ").word(" ");
    for (int i = 0; i < 9; ++i) line.integer(0);
    const auto path = benchFolder() / "page.ldf";
    writeLines(path, {"VX2_LAYOUT_V1", std::move(line).str()});
    CLayout layout;
    std::string failure;
    layout.SetProgressCallback([&failure](std::string_view text, int) { failure = std::string(text); });
    if (layout.Load(path.string(), kDpi, kDpi, ColorBandBlock{}, calibration, false, false) != 1) {
      state.SkipWithError(("the page does not load: " + failure).c_str());
      return;
    }
    int row = 0;
    for (auto _ : state) {
      const std::uint8_t* composed = layout.GetLine(row++);
      sum += composed[static_cast<std::size_t>(row % width) * pixelBytes];
    }
  }
  benchmark::DoNotOptimize(sum);
  // Items are pixels, one page width per line.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * width);
  state.SetLabel(std::string(worker ? "worker" : "this thread"));
}
// Read cases: 0 RGB, 1 RGBA, 2 palette, 3 design channels, 4 RGB through ICC.
BENCHMARK(BM_ImageReadMode)
    ->ArgNames({"read", "inks", "worker"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {4, 8}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

std::size_t residentBytes() {
  // The second field of statm is the resident size in pages; it is scaled by the page size, and a
  // file that cannot be read or parsed gives 0.
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  unsigned long long size = 0, resident = 0;
  if (file) {
    if (std::fscanf(file, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The same objects stretched over range(0) metres: columns of 8-channel patches with a
// label each and an image repeated down the page. Every line is composed; the counter is
// the growth of the resident memory over the process before loading, at its highest.
void BM_PageMemory(benchmark::State& state) {
  const double lengthMm = 1000.0 * static_cast<double>(state.range(0));
  // The image takes 500 mm repeats; the patch columns below fill x = 800 to 1599.5 mm down the
  // full length.
  std::vector<std::string> lines = imagePage(lengthMm, 500);
  for (int column = 0; column < 8; ++column) {
    const double x = 800 + 100.0 * column;
    lines.push_back(layout_file::LineBuilder("COLOR", ':').fixed(x).fixed(0).fixed(99.5).fixed(lengthMm).str() +
                    ",CHANNEL,10,20,30,40,50,60,70," + std::to_string(column * 30) + ",");
    lines.push_back(layout_file::LineBuilder("TEXT", ':').fixed(x + 1).fixed(1).integer(0).integer(4).integer(0).str() +
                    ",LEFT,Column " + std::to_string(column));
  }
  // Iterations(1) makes this loop run once, so the counters set inside hold that single pass.
  for (auto _ : state) {
    const std::size_t before = residentBytes();
    std::size_t peak = before;
    BenchCalibration calibration;
    auto layout = loadPage(lines, calibration, state);
    if (!layout) return;
    int ox, oy, width, height;
    layout->GetBoundingBox(ox, oy, width, height);
    for (int row = 0; row < height; ++row) {
      benchmark::DoNotOptimize(layout->GetLine(row));
      // Sampling every 2000 lines, row 0 included, bounds the cost of reading statm; a peak
      // between samples can be missed.
      if (row % 2000 == 0) peak = std::max(peak, residentBytes());
    }
    state.counters["lines"] = height;
    state.counters["peak_growth_MiB"] = static_cast<double>(peak - before) / (1 << 20);
  }
}
BENCHMARK(BM_PageMemory)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
