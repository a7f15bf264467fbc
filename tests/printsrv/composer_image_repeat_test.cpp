// Image objects composed on the page: how the repeats of an image are laid out (scaled,
// brick and half-drop shifts, measured from the bottom), how each kind of image is read
// and converted (RGB, RGBA with its mask, palette images through a colour table, white
// and glossy layer jobs, design channels of channel calibrations), the tone curve and
// level remap tables, and the images the objects of the process share.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <string>

#include "platform/text_lines.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_object.h"
#include "printsrv/composer/image_source_rename.h"
#include "printsrv/composer/image_source_table.h"
#include "printsrv/composer/image_tables.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/queue_text_match.h"

namespace {

using namespace composer_test;
namespace fs = std::filesystem;
using Pixel = std::array<std::uint8_t, 4>;

// The fake's own conversions plus image colour maps a test can work out by hand: a
// palette entry prints as RgbToInks of its colour through the tone table; a channel of
// kind k asked for gives entry e the value 10 x (e + 1) in channel 2 (white) or 1
// (glossy), with entry 1 left empty.
class ImageCalibration : public FakeCalibration {
 public:
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int, std::span<const std::uint8_t, 256> tone,
                                                               int, int, cmsHTRANSFORM) override {
    if (refuseMaps) return std::nullopt;
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * width);
    for (std::size_t e = 0; e < static_cast<std::size_t>(image.entryCount); ++e) {
      const PxfPaletteEntry& p = image.palette[e];
      RgbToInks(tone[p.red], tone[p.green], tone[p.blue], std::span<std::uint8_t>(table.data() + e * width, width));
    }
    return table;
  }
  std::optional<std::vector<std::uint8_t>> ExtractChannel(const PxfImageInfo& image, int inkKind, int channel) override {
    extracted.emplace_back(inkKind, channel);
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * width);
    const std::size_t ink = inkKind == 4 ? 2 : 1;
    for (std::size_t e = 0; e < static_cast<std::size_t>(image.entryCount); ++e)
      if (e != 1) table[e * width + ink] = static_cast<std::uint8_t>(10 * (e + 1));
    return table;
  }
  std::string LastColourMapError() const override { return "no map for this image"; }
  CalibrationImageProfiles ImageProfiles() const override { return profiles; }
  int CalibrationModeByte() const override { return mode; }

  bool refuseMaps = false;
  int mode = 4;
  CalibrationImageProfiles profiles;
  std::vector<std::pair<int, int>> extracted;
};

// The fields of an IMAGE line a test sets; the rest stay as the writer writes them.
struct ImageLine {
  std::string path;
  double x = 0, y = 0, tileWidth = 0, tileHeight = 0, width = 0, height = 0, shiftX = 0, shiftY = 0;
  double gamma = 1;
  int colourFlags = 0;
  std::string remap = " ";
  int embeddedProfile = 0;
  int selectedLayer = 0;
  int crop[4] = {0, 0, 0, 0};

  std::string str() const {
    layout_file::LineBuilder line(layout_file::kImage, ':');
    line.text(path).integer(0).fixed(x).fixed(y);
    line.fixed(tileWidth != 0 ? tileWidth : width).fixed(tileHeight != 0 ? tileHeight : height);
    line.fixed(width).fixed(height).fixed(shiftX).fixed(shiftY).fixed(gamma, 2);
    line.integer(0).integer(0).integer(0).integer(0).integer(0).integer(colourFlags);
    line.word(" ").word(remap).integer(embeddedProfile).integer(0).integer(selectedLayer);
    for (int c : crop) line.integer(c);
    line.integer(0).integer(0);
    return std::move(line).str();
  }
};

// An 8-bit RGB TIFF of one row of `colours`, with `profile` embedded when it is not null.
void writeRowWithProfile(const fs::path& path, const std::vector<std::array<std::uint8_t, 3>>& colours,
                         cmsHPROFILE profile) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<int>(colours.size()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (profile) {
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    std::vector<std::uint8_t> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, size, bytes.data());
  }
  std::vector<std::uint8_t> row;
  for (const auto& colour : colours) row.insert(row.end(), colour.begin(), colour.end());
  TIFFWriteScanline(tiff, row.data(), 0, 0);
  TIFFClose(tiff);
}

// A wide-gamut RGB profile (Adobe RGB primaries, gamma 2.2): far enough from sRGB that a
// conversion shows.
cmsHPROFILE wideGamutProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

// The four corners of a 2 x 2 image and the inks the fake gives them.
constexpr Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};
const Legend kCorners = {{{0, 255, 255}, 'A'}, {{255, 0, 255}, 'B'}, {{255, 255, 0}, 'C'},
                         {{255, 255, 255}, 'D'}, {{0, 0, 0}, '.'}};

Pixel corner(int x, int y) { return y == 0 ? (x == 0 ? kRed : kGreen) : (x == 0 ? kBlue : kBlack); }

class ImageRepeatTest : public testing::Test {
 protected:
  bool load(const std::vector<std::string>& lines, bool preview = false, bool rename = false) {
    const fs::path path = folder.path() / "page.ldf";
    writeLayout(path, lines);
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    return layout->Load(path.string(), 25.4, 25.4, {}, calibration, rename, preview) == 1;
  }
  std::string lastReport() const { return reports.empty() ? std::string() : reports.back(); }
  fs::path cornersImage() {
    const fs::path path = folder.path() / "corners.tif";
    if (!fs::exists(path)) writeImage(path, 2, 2, corner);
    return path;
  }

  test_support::ScratchFolder folder;
  ImageCalibration calibration;
  std::vector<std::string> reports;
  std::unique_ptr<CLayout> layout;
};

TEST_F(ImageRepeatTest, RepeatsAreScaledAndShifted) {
  const struct {
    const char* name;
    double tileWidth, tileHeight, width, height, shiftX, shiftY;
    std::vector<std::string> picture;
  } cases[] = {
      {"tiled", 2, 2, 6, 4, 0, 0, {"ABABAB", "CDCDCD", "ABABAB", "CDCDCD"}},
      {"enlarged", 4, 4, 6, 4, 0, 0, {"AABBAA", "AABBAA", "CCDDCC", "CCDDCC"}},
      {"reduced", 1, 1, 3, 2, 0, 0, {"AAA", "AAA"}},
      {"brick", 2, 2, 6, 4, 1, 0, {"ABABAB", "CDCDCD", "BABABA", "DCDCDC"}},
      {"half drop", 2, 2, 6, 4, 0, 1, {"ABCDAB", "CDABCD", "ABCDAB", "CDABCD"}},
      // The second repeat column starts three lines into its repeat, half an image row:
      // lines that show the same rows of the first column differ in the second.
      {"enlarged half drop", 4, 4, 8, 4, 0, 1, {"AABBCCDD", "AABBAABB", "CCDDAABB", "CCDDCCDD"}},
      {"shift of a whole repeat", 2, 2, 4, 2, 2, 2, {"ABAB", "CDCD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLine line{cornersImage().string(), 0, 0, c.tileWidth, c.tileHeight, c.width, c.height, c.shiftX, c.shiftY};
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();
    EXPECT_EQ(picture(*layout, kCorners), c.picture);
  }
}

TEST_F(ImageRepeatTest, EnlargedRowsOfABrickRepeatFollowTheirRepeatRow) {
  // One image row enlarged to two lines: both lines of a repeat row show the same image
  // row, but the second repeat row is shifted.
  const fs::path strip = folder.path() / "strip.tif";
  writeImage(strip, 2, 1, corner);
  ImageLine line{strip.string(), 0, 0, 2, 2, 4, 4, 1, 0};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()}));
  EXPECT_EQ(picture(*layout, kCorners), (std::vector<std::string>{"ABAB", "ABAB", "BABA", "BABA"}));
}

TEST_F(ImageRepeatTest, ABottomLeftOriginEndsTheLastRepeatAtTheBottom) {
  const struct {
    const char* name;
    double height, shiftX;
    std::vector<std::string> picture;
  } cases[] = {
      {"a repeat and a half", 3, 0, {"CDCD", "ABAB", "CDCD"}},
      // One whole repeat tall: counted from the bottom it is the first row of repeats,
      // which a brick shift leaves in place.
      {"one brick repeat", 2, 1, {"ABAB", "CDCD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLine line{cornersImage().string(), 0, 0, 2, 2, 4, c.height, c.shiftX};
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", "BOTTOM_LEFT_ORIGIN", line.str()}));
    EXPECT_EQ(picture(*layout, kCorners), c.picture);
  }
}

TEST_F(ImageRepeatTest, RgbaRepeatsAreMaskedInEveryRepeat) {
  const fs::path halfClear = folder.path() / "half.tif";
  writeImage(halfClear, 2, 1, [](int x, int) { return x == 0 ? kRed : Pixel{0, 255, 0, 0}; }, true);
  ImageLine line{halfClear.string(), 0, 0, 2, 1, 6, 1};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:0,0,6,1,CHANNEL,255,255,255,", line.str()}));
  EXPECT_EQ(picture(*layout, kCorners), (std::vector<std::string>{"A.A.A."}));
}

TEST_F(ImageRepeatTest, PreviewsShowTheImageColours) {
  ImageLine line{cornersImage().string(), 0, 0, 2, 2, 4, 2, 1, 0};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()}, true));
  const Legend rgb = {{{255, 0, 0}, 'R'}, {{0, 255, 0}, 'G'}, {{0, 0, 255}, 'U'}, {{0, 0, 0}, 'K'}};
  EXPECT_EQ(picture(*layout, rgb), (std::vector<std::string>{"RGRG", "UKUK"}));
}

TEST_F(ImageRepeatTest, PaletteImagesPrintThroughTheirColourTable) {
  const fs::path indexed = folder.path() / "indexed.tif";
  writePaletteImage(indexed, 3, 1, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, [](int x, int) { return x; });
  const Legend legend = {{{0, 255, 255}, 'A'}, {{255, 0, 255}, 'B'}, {{255, 255, 0}, 'C'}, {{0, 0, 0}, '.'},
                         {{0, 0, 10}, 'w'},    {{0, 0, 30}, 'W'},    {{0, 10, 0}, 'g'},    {{0, 30, 0}, 'G'},
                         {{0, 255, 10}, '1'},  {{255, 255, 30}, '3'}};
  const struct {
    int jobType;
    std::string picture;
    std::vector<std::pair<int, int>> extracted;  // ink kind, channel
  } cases[] = {
      {0, "AABBCC", {}},
      {1, "ww..WW", {{4, 2}}},  // white layer: only that layer's values
      {2, "gg..GG", {{8, 2}}},  // glossy layer
      {3, "AABBCC", {}},
      {4, "11BB33", {{4, 2}}},  // the white layer over the colours
      {9, "AABBCC", {}},        // a type no rule knows still prints the colours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobType);
    calibration.extracted.clear();
    ImageLine line{indexed.string(), 0, 0, 6, 1, 6, 1};
    line.selectedLayer = 2;
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", "JOB_TYPE " + std::to_string(c.jobType), line.str()})) << lastReport();
    EXPECT_EQ(picture(*layout, legend), std::vector<std::string>{c.picture});
    EXPECT_EQ(calibration.extracted, c.extracted);
  }
}

TEST_F(ImageRepeatTest, APaletteImageWithoutColourTableIsRefused) {
  const fs::path indexed = folder.path() / "indexed.tif";
  writePaletteImage(indexed, 2, 1, {{255, 0, 0}, {0, 255, 0}}, [](int x, int) { return x; });
  calibration.refuseMaps = true;
  ImageLine line{indexed.string(), 0, 0, 2, 1, 2, 1};
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", line.str()}));
  EXPECT_EQ(lastReport(), "indexed.tif: Number of layers out of limit");
}

TEST_F(ImageRepeatTest, ChannelCalibrationsTakeTheDesignChannelsAsInks) {
  const fs::path channels = folder.path() / "channels.tif";
  // Design channel c + 1, the file's c-th ink, prints with ink c: the first ink too.
  writeChannelImage(channels, 2, 1, 3, [](int x, int, int c) { return static_cast<std::uint8_t>(x * 100 + c * 10 + 5); });
  const Legend legend = {{{15, 25, 0}, 'a'}, {{115, 125, 0}, 'b'}, {{15}, 'x'}, {{115}, 'y'}};
  const struct {
    int mode;
    int inks;
    std::string picture;
  } cases[] = {{6, 3, "ab"}, {255, 3, "ab"}, {6, 1, "xy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    calibration.mode = c.mode;
    calibration.channels = c.inks;
    ImageLine line{channels.string(), 0, 0, 2, 1, 2, 1};
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();
    EXPECT_EQ(picture(*layout, legend), std::vector<std::string>{c.picture});
  }
}

// The ICC path of the calibration's profile: each pixel as Little CMS converts it from the
// input profile into the output profile, then separated; only conversion mode 2 takes it.
TEST_F(ImageRepeatTest, IccConversionGoesThroughTheCalibrationsProfile) {
  ProfileHandle output(wideGamutProfile());
  ProfileHandle srgb(cmsCreate_sRGBProfile());
  calibration.profiles.output = output.get();
  calibration.profiles.defaultInput = srgb.get();
  const std::vector<std::array<std::uint8_t, 3>> colours = {{200, 30, 40}, {10, 220, 90}, {60, 70, 240}, {128, 128, 128}};
  const fs::path plain = folder.path() / "plain.tif";
  const fs::path tagged = folder.path() / "tagged.tif";
  writeRowWithProfile(plain, colours, nullptr);
  writeRowWithProfile(tagged, colours, output.get());

  // What the inks must be: the fake separates R, G, B into 255 minus each.
  auto expectedInks = [&](cmsHPROFILE input) {
    TransformHandle transform(cmsCreateTransform(input, TYPE_RGB_8, output.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION));
    std::vector<std::array<int, 3>> inks;
    for (const auto& colour : colours) {
      std::array<std::uint8_t, 3> converted{};
      cmsDoTransform(transform.get(), colour.data(), converted.data(), 1);
      inks.push_back({255 - converted[0], 255 - converted[1], 255 - converted[2]});
    }
    return inks;
  };
  std::vector<std::array<int, 3>> unconverted;
  for (const auto& colour : colours) unconverted.push_back({255 - colour[0], 255 - colour[1], 255 - colour[2]});

  const struct {
    const char* name;
    const fs::path& image;
    int colourFlags;
    int embedded;
    std::vector<std::array<int, 3>> inks;
  } cases[] = {
      {"default input profile", plain, 0x20, 0, expectedInks(srgb.get())},
      {"embedded profile", tagged, 0x20, 1, expectedInks(output.get())},
      {"embedded profile not asked for", tagged, 0x20, 0, expectedInks(srgb.get())},
      {"no ICC conversion", plain, 0x10, 0, unconverted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLine line{c.image.string(), 0, 0, 4, 1, 4, 1};
    line.colourFlags = c.colourFlags;
    line.embeddedProfile = c.embedded;
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();
    const std::uint8_t* composed = layout->GetLine(0);
    for (int x = 0; x < 4; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(composed[x * 3 + channel], c.inks[static_cast<std::size_t>(x)][static_cast<std::size_t>(channel)], 1)
            << "pixel " << x << " channel " << channel;
      }
    }
  }
  // The cases tell the paths apart: sRGB into the wide profile moves every colour, a
  // profile into itself none.
  EXPECT_NE(expectedInks(srgb.get()), unconverted);
  EXPECT_EQ(expectedInks(output.get()), unconverted);
}

// A calibration whose profile has device channels: rows go through the transform whole and
// are then sampled, here a row of 8 pixels into an object of 2 with 6 ink channels; the
// two channels beyond the profile's four stay empty.
TEST_F(ImageRepeatTest, IccConversionCanWriteTheDeviceChannels) {
  const fs::path profilePath = folder.path() / "cmyk.icc";
  calibration_test::WriteDeviceProfile(profilePath, 4);
  ProfileHandle device(cmsOpenProfileFromFile(profilePath.c_str(), "r"));
  ProfileHandle srgb(cmsCreate_sRGBProfile());
  ASSERT_TRUE(device);
  calibration.channels = 6;
  calibration.profiles.output = device.get();
  calibration.profiles.defaultInput = srgb.get();
  calibration.profiles.deviceFormat = cmsFormatterForColorspaceOfProfile(device.get(), 1, FALSE);
  calibration.profiles.deviceChannels = 4;
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (int x = 0; x < 8; ++x) colours.push_back({static_cast<std::uint8_t>(30 * x), 200, static_cast<std::uint8_t>(250 - 30 * x)});
  const fs::path row = folder.path() / "row.tif";
  writeRowWithProfile(row, colours, nullptr);
  ImageLine line{row.string(), 0, 0, 2, 1, 2, 1};
  line.colourFlags = 0x20;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();

  TransformHandle transform(cmsCreateTransform(srgb.get(), TYPE_RGB_8, device.get(), calibration.profiles.deviceFormat,
                                               INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION));
  const std::uint8_t* composed = layout->GetLine(0);
  for (int x = 0; x < 2; ++x) {
    std::array<std::uint8_t, 4> expected{};
    cmsDoTransform(transform.get(), colours[static_cast<std::size_t>(4 * x)].data(), expected.data(), 1);
    std::vector<std::uint8_t> inks(expected.begin(), expected.end());
    inks.resize(6, 0);
    EXPECT_EQ(pixelAt(composed, x, 6), inks) << "pixel " << x;
  }
}

// A very wide image: the object keeps a few rows of it, never the picture.
TEST_F(ImageRepeatTest, AWideImageIsReadRowByRow) {
  constexpr int kWidth = 30'000, kHeight = 64;
  const fs::path wide = folder.path() / "wide.tif";
  writeImage(wide, kWidth, kHeight, [](int x, int y) {
    return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255};
  });
  ImageLine line{wide.string(), 0, 0, kWidth, kHeight, kWidth, 2 * kHeight};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();
  const auto& image = dynamic_cast<const D_LayoutObj_IMAGE&>(layout->Object(0));
  EXPECT_LT(image.keptBytes(), std::size_t{kWidth} * 3 * 4);
  for (int row = 0; row < 2 * kHeight; ++row) {
    const std::uint8_t* composed = layout->GetLine(row);
    ASSERT_NE(composed, nullptr);
    const int x = 12'345;
    EXPECT_EQ(pixelAt(composed, x, 3), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(255 - x % 256),
                                                                   static_cast<std::uint8_t>(255 - row % kHeight), 255}))
        << row;
  }
}

// Converts as the fake does; the second cache marks its inks in the fourth channel, so
// that a test sees which conversion a pixel went through. The fifth channel is one the
// conversion leaves alone.
class SecondCacheCalibration : public FakeCalibration {
 public:
  SecondCacheCalibration() : FakeCalibration(5) {}
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
    inks[3] = 1;
  }
};

// RGB rows are converted a run of one colour at a time, many runs in one call: every pixel
// still gets the inks of its own colour after the tone curve, through the conversion its
// colour flags choose, and each run is converted once.
TEST(ImageRgbConversion, EveryPixelGetsTheInksOfItsOwnColourAndEachRunIsConvertedOnce) {
  // Runs of 2 and 3 image pixels, enlarged twice across: more runs in the line than one
  // call converts, each colour differing from the next. The page is one line, so the rows
  // the composer runs ahead to repeat it without converting again.
  constexpr int kImageWidth = 3000, kWidth = 2 * kImageWidth;
  constexpr double kGamma = 1.8;
  const auto colour = [](int x, int) {
    const int run = x * 2 / 5;
    return Pixel{static_cast<std::uint8_t>(run % 256), static_cast<std::uint8_t>(run / 256 * 40), 95, 255};
  };
  test_support::ScratchFolder folder;
  const fs::path image = folder.path() / "runs.tif";
  writeImage(image, kImageWidth, 1, colour);
  const composer::ByteTable tone = composer::ImageToneTable(kGamma, 0, 0);

  const struct {
    const char* name;
    int colourFlags;
    std::uint8_t mark;  // the fourth channel
  } cases[] = {{"the calibration's conversion", 0x00, 0}, {"its second cache", 0x10, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SecondCacheCalibration calibration;
    ImageLine line{image.string(), 0, 0, kWidth, 1, kWidth, 1};
    line.gamma = kGamma;
    line.colourFlags = c.colourFlags;
    const fs::path page = folder.path() / "page.ldf";
    writeLayout(page, {"VX2_LAYOUT_V1", line.str()});
    CLayout layout;
    ASSERT_EQ(layout.Load(page.string(), 25.4, 25.4, {}, calibration, false, false), 1);

    const std::uint8_t* composed = layout.GetLine(0);
    ASSERT_NE(composed, nullptr);
    int runs = 0;
    std::array<std::uint8_t, 3> last{};
    for (int x = 0; x < kWidth; ++x) {
      const Pixel source = colour(x / 2, 0);
      const std::array<std::uint8_t, 3> toned = {tone[source[0]], tone[source[1]], tone[source[2]]};
      if (x == 0 || toned != last) ++runs;
      last = toned;
      const std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(255 - toned[0]),
                                                  static_cast<std::uint8_t>(255 - toned[1]),
                                                  static_cast<std::uint8_t>(255 - toned[2]), c.mark, 0};
      ASSERT_EQ(pixelAt(composed, x, 5), expected) << "pixel " << x;
    }
    EXPECT_EQ(calibration.rgbConversions, runs);
  }
}

TEST(SourceImageNames, OnlyTheExtensionOfTheFileNameChanges) {
  const struct {
    const char* path;
    std::optional<std::string> renamed;
  } cases[] = {
      {"/in/pic.tif", "/in/pic._if"},
      {"/in/design.v2/pic.png", "/in/design.v2/pic._ng"},
      {"pic.tif", "pic._if"},
      {"/in/pic.", "/in/pic._"},
      {"/in.d/pic", std::nullopt},  // the dot belongs to the folder
      {"C:\\in\\a.tif", "C:\\in\\a._if"},  // one name here: no folder to move into
      {"/in/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(composer::RenamedSourcePath(c.path), c.renamed) << c.path;
}

TEST(ImageTables, ToneCurves) {
  const composer::ByteTable plain = composer::ImageToneTable(1, 0, 0);
  for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(plain[static_cast<std::size_t>(i)] - i), 1) << i;
  // A gamma of 0 would divide by zero; it counts as none.
  EXPECT_EQ(composer::ImageToneTable(0, 0, 0), plain);
  const composer::ByteTable brighter = composer::ImageToneTable(1, 0, 2);
  EXPECT_EQ(brighter[0], 10);
  EXPECT_EQ(brighter[255], 255);
  const composer::ByteTable darker = composer::ImageToneTable(1, 0, -2);
  EXPECT_EQ(darker[5], 0);
  // More contrast darkens below the middle and lightens above it.
  const composer::ByteTable steep = composer::ImageToneTable(1, 5, 0);
  EXPECT_LT(steep[64], plain[64]);
  EXPECT_GT(steep[192], plain[192]);
}

TEST(ImageTables, LevelRemapFiles) {
  test_support::ScratchFolder folder;
  std::string bytes(1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(255 - i / 4);
  const fs::path good = folder.writeFile("good.flat", "FLAT remap\n" + bytes);
  const fs::path noMagic = folder.writeFile("plain.flat", "CURVE\n" + bytes);
  const fs::path shortFile = folder.writeFile("short.flat", "FLAT\n" + bytes.substr(0, 1000));
  // A head of exactly the 1 MiB a line may hold is read.
  const std::string longestHead = "FLAT" + std::string(platform::kMaxLineLength - 4, ' ');
  const fs::path longHead = folder.writeFile("long.flat", longestHead + "\r\n" + bytes);

  for (const fs::path& path : {good, longHead}) {
    SCOPED_TRACE(path.filename().string());
    const platform::Result<composer::LevelRemap> read = composer::ReadLevelRemap(path.string());
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->read);
    // Entry i takes byte min(i x 1023 / 255 + 1, 1023).
    EXPECT_EQ(read->table[0], 255);          // byte 1
    EXPECT_EQ(read->table[100], 255 - 100);  // byte 402
    EXPECT_EQ(read->table[255], 0);          // byte 1023
  }
  // Printing a design through no remap, or part of one, would waste the fabric: every file
  // that is not a whole remap file is refused with its name and why.
  const fs::path notAFolder = folder.writeFile("plain.txt", "FLAT\n" + bytes);
  const struct {
    fs::path path;
    std::string refusal;
  } refused[] = {
      {folder.path() / "absent.flat", "Remap absent.flat not found"},
      {notAFolder / "levels.flat", "Remap levels.flat not found"},
      {noMagic, "Remap plain.flat: its first line does not begin with FLAT"},
      {folder.writeFile("empty.flat", ""), "Remap empty.flat: its first line does not begin with FLAT"},
      {shortFile, "Remap short.flat: it holds fewer than 1024 bytes after its first line"},
      {folder.makeFolder("folder.flat"),
       "Remap folder.flat: " + (folder.path() / "folder.flat").string() + " is not a regular file"},
      // A head one byte longer, or a file without a line end, is never read whole.
      {folder.writeFile("huge.flat", longestHead + "x\n" + bytes),
       "Remap huge.flat: its first line is longer than 1 MiB"},
      {folder.writeFile("endless.flat", "FLAT" + std::string(3 << 20, '\x7f')),
       "Remap endless.flat: its first line is longer than 1 MiB"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.string());
    const platform::Result<composer::LevelRemap> read = composer::ReadLevelRemap(c.path.string());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.refusal);
    EXPECT_TRUE(test_support::IsQueueTableText(read.error(), {composer::kComposerQueueTexts}));
  }
}

// A channel design whose remap file is not a whole remap file stops the job with the
// file's name and why, rather than printing its levels unmapped.
TEST_F(ImageRepeatTest, AChannelDesignPrintsOnlyThroughAWholeRemapFile) {
  const fs::path channels = folder.path() / "channels.tif";
  writeChannelImage(channels, 2, 1, 3, [](int x, int, int c) { return static_cast<std::uint8_t>(x * 100 + c * 10 + 5); });
  calibration.mode = 6;
  calibration.channels = 3;
  ImageLine line{channels.string(), 0, 0, 2, 1, 2, 1};
  const struct {
    std::string file;
    std::string content;  // none: the file is not there
    std::string refusal;
  } refused[] = {
      {"long.flat", "FLAT" + std::string(2 << 20, ' '), "Remap long.flat: its first line is longer than 1 MiB"},
      {"absent.flat", {}, "Remap absent.flat not found"},
      {"curve.flat", "CURVE\n" + std::string(1024, '\x10'), "Remap curve.flat: its first line does not begin with FLAT"},
      {"short.flat", "FLAT\n" + std::string(1023, '\x10'),
       "Remap short.flat: it holds fewer than 1024 bytes after its first line"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.file);
    line.remap = c.content.empty() ? (folder.path() / c.file).string() : folder.writeFile(c.file, c.content).string();
    EXPECT_FALSE(load({"VX2_LAYOUT_V1", line.str()}));
    EXPECT_EQ(lastReport(), c.refusal);
  }
  // A whole remap file loads.
  line.remap = folder.writeFile("levels.flat", "FLAT\n" + std::string(1024, '\x10')).string();
  EXPECT_TRUE(load({"VX2_LAYOUT_V1", line.str()})) << lastReport();
}

TEST_F(ImageRepeatTest, ObjectsOfOneWholeImageShareItsHandle) {
  const int before = composer::OpenSharedImageCount();
  ImageLine first{cornersImage().string(), 0, 0, 2, 2, 2, 2};
  ImageLine second{cornersImage().string(), 4, 0, 2, 2, 2, 2};
  ImageLine cropped = second;
  cropped.crop[2] = cropped.crop[3] = 1;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", first.str(), second.str()}));
  EXPECT_EQ(composer::OpenSharedImageCount(), before + 1);
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", first.str(), second.str(), cropped.str()}));
  EXPECT_EQ(composer::OpenSharedImageCount(), before + 2);
  EXPECT_EQ(picture(*layout, kCorners), (std::vector<std::string>{"AB..AA", "CD..AA"}));
  layout.reset();
  EXPECT_EQ(composer::OpenSharedImageCount(), before);
}

// A page of more pictures than the server keeps open says so: the picture is there, and
// "not found" would send the operator looking for it.
TEST_F(ImageRepeatTest, MorePicturesThanTheServerKeepsOpenAreNamedSo) {
  // Cropped objects do not share their image, so each one opens it again.
  ImageLine cropped{cornersImage().string(), 0, 0, 2, 2, 2, 2};
  cropped.crop[2] = cropped.crop[3] = 1;
  std::vector<std::string> lines{"VX2_LAYOUT_V1"};
  lines.insert(lines.end(), composer::kMaxOpenImages + 1, cropped.str());
  EXPECT_FALSE(load(lines));
  EXPECT_EQ(lastReport(), "corners.tif: more than 200 pictures are open");
  EXPECT_TRUE(test_support::IsQueueTableText(lastReport(), {composer::kComposerQueueTexts}));
  layout.reset();
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", cropped.str()})) << lastReport();
}

}  // namespace
