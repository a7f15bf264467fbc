#pragma once
// What the raster composer's tests share: a calibration with simple conversions that a
// test can work out by hand, layout files and RGB(A) images written into a scratch
// folder, and the composed page as a picture of one character a pixel.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/raster_composer.h"
#include "tests/support/scratch_folder.h"

namespace composer_test {

// Inks: channel c takes 255 minus RGB component c (c < 3); further channels stay 0. The
// ICC path halves that. Lab: channel 0 = L, 1 = 128 + a, 2 = 128 + b; outside the gamut
// when L > 90 or L < 25. Previews show 255 minus ink for the first three channels.
class FakeCalibration : public ComposerCalibration {
 public:
  explicit FakeCalibration(int channelCount = 3, int versionNumber = 650)
      : channels(channelCount), version(versionNumber) {}

  int ChannelCount() const override { return channels; }
  int Version() const override { return version; }
  void SetWhiteManagement(int value) override { whiteManagement = value; }
  int WhiteManagement() const override { return whiteManagement; }

  int GetInkChannelMap(std::span<std::uint8_t> map) override {
    const std::size_t n = std::min(bandLevels.size(), map.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
      map[2 * i] = static_cast<std::uint8_t>(i);
      map[2 * i + 1] = bandLevels[i];
    }
    return static_cast<int>(n);
  }

  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    ++rgbConversions;
    std::fill(inks.begin(), inks.end(), 0);
    const int rgb[3] = {red, green, blue};
    for (std::size_t c = 0; c < std::min<std::size_t>(3, inks.size()); ++c)
      inks[c] = static_cast<std::uint8_t>(255 - rgb[c]);
  }
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
  }
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
    for (auto& ink : inks) ink = static_cast<std::uint8_t>(ink / 2);
  }
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override {
    std::fill(inks.begin(), inks.end(), 0);
    const float values[3] = {L, 128 + a, 128 + b};
    for (std::size_t c = 0; c < std::min<std::size_t>(3, inks.size()); ++c) {
      inks[c] = static_cast<std::uint8_t>(std::clamp(values[c], 0.0f, 255.0f));
    }
    return outsideGamut(L);
  }
  int GetSpotColor(std::string_view name, std::array<float, 12>& values) override {
    auto found = spots.find(std::string(name));
    if (found == spots.end()) return 0;
    values = found->second.second;
    return found->second.first;
  }
  void InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) override {
    for (std::size_t c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(255 - (c < inks.size() ? inks[c] : 0));
  }
  void RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) override {
    rgb = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
  }
  int LabToPreviewRgb(float L, float, float, std::array<std::uint8_t, 3>& rgb) override {
    const auto grey = static_cast<std::uint8_t>(std::clamp(L * 2.55f, 0.0f, 255.0f));
    rgb = {grey, grey, grey};
    return outsideGamut(L);
  }

  static int outsideGamut(float L) { return L > 90 || L < 25 ? 1 : 0; }

  int channels;
  int version;
  int whiteManagement = 0;
  std::vector<std::uint8_t> bandLevels;
  std::map<std::string, std::pair<int, std::array<float, 12>>> spots;
  int rgbConversions = 0;
};

// Writes the lines of a layout file, each ended by CR LF.
inline void writeLayout(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path.string());
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// An 8-bit RGB or RGBA TIFF whose pixel (x, y) is colour(x, y) (R, G, B, A).
inline void writeImage(const std::filesystem::path& path, int width, int height,
                       const std::function<std::array<std::uint8_t, 4>(int, int)>& colour, bool alpha = false) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path.string());
  const int samples = alpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  if (alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * samples));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto pixel = colour(x, y);
      std::copy_n(pixel.begin(), samples, row.begin() + x * samples);
    }
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

// An 8-bit palette TIFF whose pixel (x, y) is entry index(x, y) of `palette`.
inline void writePaletteImage(const std::filesystem::path& path, int width, int height,
                              const std::vector<std::array<std::uint8_t, 3>>& palette,
                              const std::function<int(int, int)>& index) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  std::vector<std::uint16_t> red(256), green(256), blue(256);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    red[i] = static_cast<std::uint16_t>(palette[i][0] * 257);
    green[i] = static_cast<std::uint16_t>(palette[i][1] * 257);
    blue[i] = static_cast<std::uint16_t>(palette[i][2] * 257);
  }
  TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index(x, y));
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

// A separated TIFF whose image has `channels` design channels: the ground (channel 0,
// never a sample of the file) and the file's inks, channels 1 to channels - 1, where pixel
// (x, y) holds value(x, y, c).
inline void writeChannelImage(const std::filesystem::path& path, int width, int height, int channels,
                              const std::function<std::uint8_t(int, int, int)>& value) {
  const int inks = channels - 1;
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, inks);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * inks));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 1; c < channels; ++c) row[static_cast<std::size_t>(x * inks + c - 1)] = value(x, y, c);
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

// The composed page, one string a row and one character a pixel: `legend` names the
// pixel values a test expects ("." for no ink is usual); any other value shows as "?".
using Legend = std::map<std::vector<std::uint8_t>, char>;

inline std::vector<std::string> picture(CLayout& layout, const Legend& legend) {
  int ox = 0, oy = 0, width = 0, height = 0;
  layout.GetBoundingBox(ox, oy, width, height);
  const auto bytes = static_cast<std::size_t>(layout.BytesPerPixel());
  std::vector<std::string> rows;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* line = layout.GetLine(row);
    std::string text;
    for (int x = 0; x < width; ++x) {
      std::vector<std::uint8_t> pixel(line + static_cast<std::size_t>(x) * bytes,
                                      line + static_cast<std::size_t>(x + 1) * bytes);
      auto found = legend.find(pixel);
      text += found == legend.end() ? '?' : found->second;
    }
    rows.push_back(text);
  }
  return rows;
}

// An IMAGE line of the layout writer's form for an image of `width` x `height` mm at
// (x, y), one repeat `tileWidth` x `tileHeight` mm (0: the whole object), in `colourway`.
inline std::string imageLine(const std::string& path, double x, double y, double width, double height,
                             double tileWidth = 0, double tileHeight = 0, int colourway = 0) {
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(path).integer(colourway).fixed(x).fixed(y);
  line.fixed(tileWidth != 0 ? tileWidth : width).fixed(tileHeight != 0 ? tileHeight : height);
  line.fixed(width).fixed(height).fixed(0).fixed(0).fixed(1, 2);
  for (int i = 0; i < 6; ++i) line.integer(0);  // contrast, brightness, rotation, 2 unused, colour flags
  line.word(" ").word(" ");                     // no pattern, no remap file
  for (int i = 0; i < 9; ++i) line.integer(0);
  return std::move(line).str();
}

// A composer loaded from layout lines written into a scratch folder.
class ComposerFixture : public testing::Test {
 protected:
  bool load(const std::vector<std::string>& lines, const ColorBandBlock& bands = {}, double xDpi = 25.4,
            bool preview = false, double yDpi = 0) {
    const std::filesystem::path path = folder.path() / "page.ldf";
    writeLayout(path, lines);
    return loadFile(path, bands, xDpi, preview, yDpi);
  }

  bool loadFile(const std::filesystem::path& path, const ColorBandBlock& bands = {}, double xDpi = 25.4,
                bool preview = false, double yDpi = 0) {
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    return layout->Load(path.string(), xDpi, yDpi != 0 ? yDpi : xDpi, bands, calibration, false, preview) == 1;
  }

  std::string lastReport() const { return reports.empty() ? std::string() : reports.back(); }

  test_support::ScratchFolder folder;
  FakeCalibration calibration;
  std::vector<std::string> reports;
  std::unique_ptr<CLayout> layout;
};

// The pixel at column x of a composed line.
inline std::vector<std::uint8_t> pixelAt(const std::uint8_t* line, int x, int bytes) {
  return {line + static_cast<std::ptrdiff_t>(x) * bytes, line + static_cast<std::ptrdiff_t>(x + 1) * bytes};
}

}  // namespace composer_test
