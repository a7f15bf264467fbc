// Images printed through patterns: separations, which a separation calibration makes of
// every image (a palette image's colour index, a multi-channel image's design channel or
// any other image's darkness, thresholded against the pattern the layout names), and
// patterned multi-channel images of an ordinary calibration, whose channels above the
// threshold select a row of the calibration's layer colour map.
//
// The pattern of these tests is a 2 x 2 tile read straight at one tile pixel per device
// pixel. It starts afresh with each segment of a line (the columns one repeat shows), so
// the threshold of the pixel x columns into its segment, on row y of its repeat, is
// 255 - T[y % 2][x % 2]:
//   x:       0    1
//   y = 0: 255  155
//   y = 1: 110  205

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "foundation/system/system_folders.h"
#include "printsrv/composer/separation_levels.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/printsrv/pattern_test_fixtures.h"

namespace {

using namespace composer_test;
namespace fs = std::filesystem;
using Pixel = std::array<std::uint8_t, 4>;

// Two ink channels, so that a dot shows as 255 in a pixel's first byte and 0 in the
// other, one pixel after the other.
class SeparationCalibration : public FakeCalibration {
 public:
  SeparationCalibration() : FakeCalibration(2) {}
  int CalibrationModeByte() const override { return mode; }
  // Layer maps of one ink: row m (the set of channels after the first) prints 10 x (m + 1).
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int,
                                                               std::span<const std::uint8_t, 256>, int layeredArgument,
                                                               int, cmsHTRANSFORM) override {
    layered = layeredArgument;
    std::vector<std::uint8_t> table;
    for (std::size_t m = 0; m < (std::size_t{1} << (image.channels.size() - 1)); ++m) {
      table.push_back(static_cast<std::uint8_t>(10 * (m + 1)));
      table.push_back(0);
    }
    return table;
  }

  int mode = devmode::kModeEngraving;
  int layered = -1;
};

const Legend kDots = {{{255, 0}, '#'}, {{0, 0}, '.'}};
const Legend kPreviewDots = {{{0, 0, 0}, '#'}, {{255, 255, 255}, '.'}};
const Legend kLayerRows = {{{10, 0}, '0'}, {{20, 0}, '1'}, {{30, 0}, '2'}, {{40, 0}, '3'}};

// The fields of an IMAGE line a test sets: an image of `width` x `height` mm at (x, 0), in
// repeats of `tileWidth` x `tileHeight` mm (0: one) with each row of repeats `shiftX` mm
// right of the one above, printing `pattern` (" ": none), with `index` in its
// selected-layer field.
struct PatternedLine {
  fs::path image;
  double width = 0, height = 0;
  std::string pattern = " ";
  int index = 0;
  double x = 0, tileWidth = 0, tileHeight = 0, shiftX = 0;

  std::string str() const {
    layout_file::LineBuilder line(layout_file::kImage, ':');
    line.text(image.string()).integer(0).fixed(x).fixed(0);
    line.fixed(tileWidth != 0 ? tileWidth : width).fixed(tileHeight != 0 ? tileHeight : height);
    line.fixed(width).fixed(height).fixed(shiftX).fixed(0).fixed(1, 2);
    for (int i = 0; i < 6; ++i) line.integer(0);  // contrast, brightness, rotation, 2 unused, colour flags
    line.word(pattern).word(" ").integer(0).integer(0).integer(index);
    for (int i = 0; i < 6; ++i) line.integer(0);  // crop box, erosion, pre-rip
    return std::move(line).str();
  }
};

class SeparationTest : public testing::Test {
 protected:
  void SetUp() override { writePattern("straight.efx", 0); }
  void TearDown() override {
    for (const std::string& name : patterns_) fs::remove(patternFolder() / name);
  }

  static fs::path patternFolder() { return GetMakerFolder(); }

  // The tile of the header comment, of `levelCount` levels spread evenly (0: 256).
  void writePattern(const std::string& name, std::uint8_t levelCount) {
    pattern_test::TileFile file;
    file.kind = kLatticeDots;  // read straight, not transposed
    file.levelCount = levelCount;
    file.resolutionX = file.resolutionY = 1'000'000;  // one tile pixel a millimetre
    const int levels = levelCount == 0 ? 256 : levelCount;
    for (int i = 0; i < levels; ++i) {
      file.levelOutput[static_cast<std::size_t>(i)] = file.levelInput[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(i * 255 / std::max(levels - 1, 1));
    }
    file.width = file.height = 2;
    file.tile = {0, 100, 145, 50};
    writeFile(name, pattern_test::bytesOf(file));
  }
  void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    pattern_test::writeBytes(patternFolder() / name, bytes);
    patterns_.push_back(name);
  }

  // Composes a page of `lines` at one pixel a millimetre.
  bool load(const std::vector<std::string>& lines, bool preview = false, bool rename = false) {
    const fs::path path = folder.path() / "page.ldf";
    writeLayout(path, lines);
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    return layout->Load(path.string(), 25.4, 25.4, {}, calibration, rename, preview) == 1;
  }
  std::string lastReport() const { return reports.empty() ? std::string() : reports.back(); }

  test_support::ScratchFolder folder;
  SeparationCalibration calibration;
  std::vector<std::string> reports;
  std::unique_ptr<CLayout> layout;

 private:
  std::vector<std::string> patterns_;
};

TEST_F(SeparationTest, PaletteImagesPrintWherePixelsHoldTheSeparationIndex) {
  const fs::path image = folder.path() / "indexed.tif";
  const std::vector<std::vector<int>> indices = {{0, 2, 1, 2}, {2, 3, 2, 0}};
  writePaletteImage(image, 4, 2, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}},
                    [&](int x, int y) { return indices[y][x]; });
  const std::vector<std::string> expected = {".#.#", "#.#."};

  // No pattern is needed; the job renames its images, but not a separation's.
  ASSERT_TRUE(load({PatternedLine{image, 4, 2, " ", 2}.str()}, false, true)) << lastReport();
  EXPECT_EQ(lastReport(), "Loading indexed.tif");
  EXPECT_EQ(picture(*layout, kDots), expected);
  layout.reset();
  EXPECT_TRUE(fs::exists(image));

  ASSERT_TRUE(load({PatternedLine{image, 4, 2, " ", 2}.str()}, true)) << lastReport();
  EXPECT_EQ(picture(*layout, kPreviewDots), expected);
}

TEST_F(SeparationTest, ABottomLeftOriginLeavesTheRepeatAtTheSeparationsTopLeftCorner) {
  // Repeats of 3 x 2 pixels, each row of repeats one pixel right of the one above, over
  // 6 x 3 pixels. Counted from the bottom the first line would show repeat row 1 from
  // the repeat's second column on ("..#..#" shifted); a separation starts at repeat row
  // 0, column 0, as without the origin.
  const fs::path image = folder.path() / "indexed.tif";
  const std::vector<std::vector<int>> indices = {{2, 0, 0}, {0, 0, 2}};
  writePaletteImage(image, 3, 2, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}},
                    [&](int x, int y) { return indices[y][x]; });
  const PatternedLine line{.image = image, .width = 6, .height = 3, .index = 2, .tileWidth = 3, .tileHeight = 2,
                           .shiftX = 1};
  const std::vector<std::string> expected = {"#..#..", "..#..#", ".#..#."};

  for (const bool bottomLeftOrigin : {false, true}) {
    SCOPED_TRACE(bottomLeftOrigin ? "bottom-left origin" : "top-left origin");
    std::vector<std::string> lines;
    if (bottomLeftOrigin) lines.push_back("BOTTOM_LEFT_ORIGIN");
    lines.push_back(line.str());
    ASSERT_TRUE(load(lines)) << lastReport();
    EXPECT_EQ(picture(*layout, kDots), expected);
  }
}

TEST_F(SeparationTest, ChannelAndRgbImagesPrintWhereTheirValueExceedsTheThreshold) {
  // The design channel, or 255 minus the grey 0.299001 R + 0.586601 G + 0.114401 B,
  // against the thresholds of the header comment.
  const fs::path channels = folder.path() / "channels.tif";
  const std::vector<std::vector<int>> channelOne = {{255, 156, 254, 155}, {111, 205, 110, 206}};
  // The other channels are full: read in place of channel 1 they would print wherever
  // the threshold is below 255.
  writeChannelImage(channels, 4, 2, 3,
                    [&](int x, int y, int c) { return static_cast<std::uint8_t>(c == 1 ? channelOne[y][x] : 255); });

  const fs::path rgb = folder.path() / "rgb.tif";
  constexpr Pixel kRgbBlack{0, 0, 0, 255}, kRgbWhite{255, 255, 255, 255};
  constexpr Pixel kRgbSteelBlue{100, 150, 200, 255};  // grey 140, printed as 115 (an even mean would be 105)
  const std::vector<std::vector<Pixel>> colours = {{kRgbBlack, kRgbBlack, kRgbWhite, kRgbSteelBlue},
                                                   {kRgbSteelBlue, kRgbBlack, kRgbWhite, kRgbSteelBlue}};
  writeImage(rgb, 4, 2, [&](int x, int y) { return colours[y][x]; });

  struct Case {
    fs::path image;
    std::vector<std::string> dots;
  };
  const std::vector<Case> cases = {
      {channels, {".#..", "#..#"}},
      {rgb, {".#..", "##.."}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load({PatternedLine{c.image, 4, 2, "straight.efx", 1}.str()})) << lastReport();
    EXPECT_EQ(picture(*layout, kDots), c.dots) << c.image.filename();
  }
}

TEST_F(SeparationTest, EverySegmentStartsThePatternAtItsFirstColumn) {
  // A value of 180 prints against the pattern as a checkerboard: a dot where the column
  // within the segment plus the pattern row is odd. Repeats of 3 x 2 pixels; a line whose
  // first segment begins inside a repeat (a brick-shifted row of repeats, or the
  // horizontal offset of a bottom-left origin) starts the pattern there, not at the
  // repeat's left edge.
  const fs::path grey = folder.path() / "grey.tif";  // grey 75: darkness 180
  writeImage(grey, 3, 2, [](int, int) { return Pixel{75, 75, 75, 255}; });
  const fs::path layers = folder.path() / "layers.tif";  // channel 1 at 180 selects map row 2
  writeChannelImage(layers, 3, 2, 3, [](int, int, int c) { return static_cast<std::uint8_t>(c == 1 ? 180 : 0); });
  const Legend layerDots = {{{30, 0}, '#'}, {{10, 0}, '.'}};

  struct Case {
    const char* name;
    int mode;
    fs::path image;
    double height, shiftX;
    bool bottomLeftOrigin;
    std::vector<std::string> dots;
  };
  const Case cases[] = {
      // Rows 2 and 3 begin in the repeats' second column: segments of 2, 3 and 1 pixels.
      {"separation, brick", devmode::kModeEngraving, grey, 4, 2, false,
       {".#..#.", "#.##.#", ".#.#..", "#.#.##"}},
      {"patterned image, brick", devmode::kModeNormal, layers, 4, 2, false,
       {".#..#.", "#.##.#", ".#.#..", "#.#.##"}},
      // Three rows of 2-row repeats from the bottom: the first line shows repeat row 1
      // from its second column on.
      {"patterned image, bottom-left origin", devmode::kModeNormal, layers, 3, 1, true,
       {"#.#.##", ".#..#.", "#.##.#"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calibration.mode = c.mode;
    const PatternedLine line{.image = c.image, .width = 6, .height = c.height, .pattern = "straight.efx",
                             .index = 1, .tileWidth = 3, .tileHeight = 2, .shiftX = c.shiftX};
    std::vector<std::string> lines;
    if (c.bottomLeftOrigin) lines.push_back("BOTTOM_LEFT_ORIGIN");
    lines.push_back(line.str());
    ASSERT_TRUE(load(lines)) << lastReport();
    EXPECT_EQ(picture(*layout, c.mode == devmode::kModeEngraving ? kDots : layerDots), c.dots);
  }
}

TEST_F(SeparationTest, EachSeparationDrawsItsOwnNoise) {
  // A noise pattern draws a random threshold for every pixel. Two separations side by
  // side each draw the same sequence, however the composer interleaves their lines, and
  // the page comes out the same each time it is composed.
  pattern_test::TileFile noise;
  noise.kind = kNoise;
  noise.width = noise.height = 1;
  noise.tile = {0};
  for (std::size_t i = 0; i < 256; ++i) noise.levelOutput[i] = noise.levelInput[i] = static_cast<std::uint8_t>(i);
  writeFile("noise.efx", pattern_test::bytesOf(noise));
  const fs::path grey = folder.path() / "grey.tif";
  writeImage(grey, 8, 4, [](int, int) { return Pixel{128, 128, 128, 255}; });
  const std::vector<std::string> lines = {
      PatternedLine{grey, 8, 4, "noise.efx"}.str(),
      PatternedLine{.image = grey, .width = 8, .height = 4, .pattern = "noise.efx", .x = 8}.str()};

  ASSERT_TRUE(load(lines)) << lastReport();
  const std::vector<std::string> page = picture(*layout, kDots);
  ASSERT_EQ(page.size(), 4u);
  std::string dots;
  for (const std::string& row : page) {
    EXPECT_EQ(row.substr(0, 8), row.substr(8)) << row;
    dots += row;
  }
  EXPECT_NE(dots.find('#'), std::string::npos);
  EXPECT_NE(dots.find('.'), std::string::npos);

  ASSERT_TRUE(load(lines)) << lastReport();
  EXPECT_EQ(picture(*layout, kDots), page);
}

TEST(SeparationLevels, ValuesTakeTheOutputOfTheLevelWithTheNearestInput) {
  PatternRecord pattern;
  pattern.levelCount = 4;
  pattern.levelInput = {0, 85, 170, 255};
  pattern.levelOutput = {0, 85, 170, 255};
  EXPECT_EQ(composer::SeparationLevelRemap(pattern), composer::IdentityTable());

  pattern.levelOutput = {0, 64, 128, 255};
  const composer::ByteTable uneven = composer::SeparationLevelRemap(pattern);
  const std::vector<std::pair<int, int>> cases = {{0, 0},     {42, 0},    {43, 64},   {127, 64},
                                                  {128, 128}, {212, 128}, {213, 255}, {255, 255}};
  for (const auto& [value, output] : cases) EXPECT_EQ(uneven[static_cast<std::size_t>(value)], output) << value;

  // Two levels equally near: the first.
  pattern.levelCount = 2;
  pattern.levelInput = {0, 10};
  pattern.levelOutput = {7, 9};
  EXPECT_EQ(composer::SeparationLevelRemap(pattern)[5], 7);
}

TEST_F(SeparationTest, SeparationsThatCannotPrintFailTheJobsLoadWithTheReason) {
  const fs::path rgb = folder.path() / "rgb.tif";
  writeImage(rgb, 2, 2, [](int, int) { return Pixel{0, 0, 0, 255}; });
  const fs::path channels = folder.path() / "channels.tif";
  writeChannelImage(channels, 2, 2, 3, [](int, int, int) { return std::uint8_t{255}; });
  writeFile("bad.efx", std::vector<std::uint8_t>(16, 'x'));
  writePattern("single.efx", 1);

  struct Case {
    fs::path image;
    std::string pattern;
    int index;
    std::string report;
  };
  const std::vector<Case> cases = {
      {rgb, " ", 0, "rgb.tif: a separation needs a pattern"},
      {channels, " ", 0, "channels.tif: a separation needs a pattern"},
      {rgb, "missing.efx", 0, "Pattern missing.efx not found"},
      {rgb, "../straight.efx", 0, "Pattern ../straight.efx not found"},
      {rgb, "bad.efx", 0, "Pattern bad.efx: not a pattern file"},
      {rgb, "single.efx", 0, "Pattern single.efx has a single level"},
      {channels, "straight.efx", 3, "channels.tif has no channel 3"},
      {channels, "straight.efx", -1, "channels.tif has no channel -1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(load({PatternedLine{c.image, 2, 2, c.pattern, c.index}.str()})) << c.report;
    EXPECT_EQ(lastReport(), c.report);
  }
}

TEST_F(SeparationTest, PatternedChannelImagesPrintTheLayerMapRowOfTheirChannelsAboveTheThreshold) {
  calibration.mode = devmode::kModeNormal;
  // One image row shown on two lines: each line has its own thresholds. The ground
  // (channel 0) selects nothing; channel 1, the file's first ink, is the high bit,
  // channel 2 the low.
  const fs::path image = folder.path() / "layers.tif";
  const std::vector<std::array<int, 2>> values = {{255, 255}, {156, 100}, {0, 0}, {200, 200}};
  writeChannelImage(image, 4, 1, 3, [&](int x, int, int c) {
    return static_cast<std::uint8_t>(values[static_cast<std::size_t>(x)][static_cast<std::size_t>(c - 1)]);
  });
  ASSERT_TRUE(load({PatternedLine{image, 4, 2, "straight.efx"}.str()})) << lastReport();
  EXPECT_EQ(calibration.layered, 1);
  EXPECT_EQ(picture(*layout, kLayerRows), (std::vector<std::string>{"0203", "3000"}));

  // A pattern the image names must be there.
  EXPECT_FALSE(load({PatternedLine{image, 4, 2, "missing.efx"}.str()}));
  EXPECT_EQ(lastReport(), "Pattern missing.efx not found");
}

}  // namespace
