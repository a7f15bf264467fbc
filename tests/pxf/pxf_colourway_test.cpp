// Colourways kept beside a design: the file is read tolerantly, refused with the line and
// the reason when it does not fit the design, and once attached, each colourway recolours
// the rows the design shows while its ink amounts stay as the file has them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pxf/colourway_file.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/design_files.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

namespace fs = std::filesystem;
using platform::pxf::parseColourways;

std::vector<PxfChannel> inkChannels(const std::vector<std::string>& names) {
  std::vector<PxfChannel> channels(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) channels[i].name = names[i];
  return channels;
}

TEST(ColourwayFile, NamesColoursAndTheirKindsReadTolerantly) {
  // A byte-order mark, CR LF, comments, letter case, commas, channels by number.
  const std::string text =
      "\xEF\xBB\xBF# Roses\r\n"
      "[ Spring ]\r\n"
      "  ground = rgb 250 246 232\r\n"
      "LEAF=LAB 52.5, -40, 30\r\n"
      "; the petals\r\n"
      "#2 = rgb 200,30,60\r\n"
      "\r\n"
      "[Night]\n"
      "#0 = lab 20 0 -10\n"
      "Petal = RGB 10 10 10\n"
      "Leaf = rgb 0 0 0\n";
  platform::Result<std::vector<PxfColorway>> read =
      parseColourways(text, inkChannels({"Ground", "Leaf", "Petal"}), "roses.colorways");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  const PxfColorway& spring = (*read)[0];
  EXPECT_EQ(spring.name, "Spring");
  EXPECT_EQ((*read)[1].name, "Night");
  ASSERT_EQ(spring.colors.size(), 3u);
  EXPECT_EQ(spring.colors[0].kind, kColorKindOwnRgb);
  EXPECT_EQ(spring.colors[0].ownRgb, (std::array<std::uint8_t, 3>{250, 246, 232}));
  EXPECT_EQ((std::array{spring.colors[0].red, spring.colors[0].green, spring.colors[0].blue}), spring.colors[0].ownRgb);
  EXPECT_EQ(spring.colors[1].kind, kColorKindLab);
  EXPECT_EQ(spring.colors[1].lab, (std::array<float, 3>{52.5f, -40.0f, 30.0f}));
  // A Lab colour shows as its sRGB: a green.
  EXPECT_GT(spring.colors[1].green, spring.colors[1].red + 60);
  EXPECT_EQ(spring.colors[2].ownRgb, (std::array<std::uint8_t, 3>{200, 30, 60}));
  EXPECT_EQ((*read)[1].colors[0].kind, kColorKindLab);
  EXPECT_EQ((*read)[1].colors[2].ownRgb, (std::array<std::uint8_t, 3>{10, 10, 10}));
}

TEST(ColourwayFile, TheGroundMayBeLeftToTheFabricAndAnInkNamedGroundKeepsItsName) {
  // Channel 0 is the ground the reader puts under the file's inks.
  platform::Result<std::vector<PxfColorway>> read =
      parseColourways("[Spring]\nLeaf = rgb 20 140 40\n[Night]\n#0 = rgb 30 30 60\n#1 = rgb 0 60 50\n",
                      inkChannels({"Ground", "Leaf"}), "roses.colorways");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)[0].colors[0].kind, kColorKindOwnRgb);
  EXPECT_EQ((*read)[0].colors[0].ownRgb, (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ((std::array{(*read)[0].colors[0].red, (*read)[0].colors[0].green, (*read)[0].colors[0].blue}),
            (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ((*read)[1].colors[0].ownRgb, (std::array<std::uint8_t, 3>{30, 30, 60}));

  // A design whose first ink is called "Ground": the name is the ink's, #0 the fabric's.
  read = parseColourways("[Spring]\nground = rgb 1 2 3\n#0 = rgb 4 5 6\nLeaf = rgb 7 8 9\n",
                         inkChannels({"Ground", "Ground", "Leaf"}), "roses.colorways");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)[0].colors[0].ownRgb, (std::array<std::uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ((*read)[0].colors[1].ownRgb, (std::array<std::uint8_t, 3>{1, 2, 3}));
}

TEST(ColourwayFile, AFileThatDoesNotFitTheDesignIsRefusedWithTheLineAndTheReason) {
  const std::string header = "[Spring]\nGround = rgb 1 2 3\n";
  std::string tooMany;
  for (int i = 0; i <= 100; ++i) tooMany += "[Way " + std::to_string(i) + "]\nGround = rgb 1 2 3\nLeaf = rgb 1 2 3\n";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown channel", header + "Stem = rgb 1 2 3\n", "line 3: the design has no channel \"Stem\""},
      {"channel left out", header, "colourway \"Spring\" gives no colour for channel \"Leaf\""},
      {"left out before the next", header + "[Night]\n", "colourway \"Spring\" gives no colour for channel \"Leaf\""},
      {"channel twice", header + "ground = rgb 4 5 6\n", "line 3: channel \"Ground\" is given twice in colourway \"Spring\""},
      {"number past the channels", header + "#2 = rgb 1 2 3\n", "line 3: the design has no channel \"#2\""},
      {"not a colour", header + "Leaf = cmyk 1 2 3 4\n", "line 3: \"cmyk 1 2 3 4\" is not a colour (rgb R G B or lab L a b)"},
      {"three numbers wanted", header + "Leaf = rgb 1 2\n", "line 3: \"rgb 1 2\" is not a colour"},
      {"rgb out of range", header + "Leaf = rgb 1 256 3\n", "line 3: red, green and blue run from 0 to 255"},
      {"L out of range", header + "Leaf = lab 101 0 0\n", "line 3: L runs from 0 to 100"},
      {"b out of range", header + "Leaf = lab 50 0 -129\n", "line 3: a and b run from -128 to 127"},
      {"colour before a colourway", "Ground = rgb 1 2 3\n", "line 1: a colour before the first colourway's [name]"},
      {"unclosed name", "[Spring\n", "line 1: a colourway name must end with ]"},
      {"empty name", "[ ]\n", "line 1: a colourway has no name"},
      {"neither", header + "Leaf rgb 1 2 3\n", "line 3: \"Leaf rgb 1 2 3\" is neither [colourway] nor channel = colour"},
      {"more than a menu holds", tooMany, "line 301: more than 100 colourways"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Result<std::vector<PxfColorway>> read = parseColourways(c.text, inkChannels({"Ground", "Leaf"}), "roses.colorways");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().rfind("roses.colorways", 0), 0u) << read.error();
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
  }
}

TEST(ColourwayFile, LiesBesideTheDesignUnderItsName) {
  EXPECT_EQ(platform::pxf::colourwayFilePath("/designs/Roses.tif"), "/designs/Roses.colorways");
  EXPECT_EQ(platform::pxf::colourwayFilePath("/designs/Roses.v2.psd"), "/designs/Roses.v2.colorways");
  EXPECT_EQ(platform::pxf::colourwayFilePath("/de.signs/Roses"), "/de.signs/Roses.colorways");
  EXPECT_EQ(platform::pxf::colourwayFilePath("/designs/.hidden"), "/designs/.hidden.colorways");
}

// A design of three inks on 3 x 1 pixels: pixel x holds ink x alone at full.
constexpr int kInks = 3;
std::vector<std::vector<std::uint8_t>> oneInkAPixel() {
  return {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
}

void writeTiffDesign(const fs::path& path) { writeInkTiff(path, 3, 1, {"Leaf", "Petal", "Stem"}, oneInkAPixel()); }

void writePsdDesign(const fs::path& path) {
  PsdSpec spec;
  spec.mode = 7;
  spec.width = 3;
  spec.height = 1;
  spec.channelNames = {"Leaf", "Petal", "Stem"};
  for (const std::vector<std::uint8_t>& amounts : oneInkAPixel()) {
    std::vector<std::uint16_t> plane;
    for (std::uint8_t amount : amounts) plane.push_back(static_cast<std::uint16_t>(255 - amount));
    spec.planes.push_back(plane);
  }
  writeBytes(path, psdBytes(spec));
}

// Spring leaves the ground to the fabric; Night gives it a colour, which every ink lies on.
constexpr const char* kTwoColourways =
    "[Spring]\nLeaf = rgb 250 240 220\nPetal = rgb 20 140 40\nStem = rgb 220 30 60\n"
    "[Night]\nGround = rgb 255 128 255\nLeaf = rgb 30 30 60\nPetal = rgb 0 60 50\nStem = rgb 120 0 90\n";

TEST(ColourwayFile, EachColourwayRecoloursTheDesignOfEveryFormat) {
  struct Case {
    const char* file;
    void (*write)(const fs::path&);
  };
  const Case cases[] = {{"roses.tif", writeTiffDesign}, {"roses.psd", writePsdDesign}};
  test_support::ScratchFolder folder;
  folder.writeFile("roses.colorways", kTwoColourways);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    c.write(folder.path() / c.file);
    std::string whyNot;
    OpenImage image = openImage(folder.path() / c.file, &whyNot);
    ASSERT_TRUE(image) << whyNot;
    const PxfImageInfo& info = PXF_GetInfo(image.get());
    EXPECT_EQ(info.imageType, kPxfTypeMultiChannel);
    ASSERT_EQ(info.colorways.size(), 2u);
    EXPECT_EQ(info.colorways[1].name, "Night");

    // Each pixel shows its ink's colour in the selected colourway (0 until one is chosen),
    // over the colourway's ground: the first ink of the file prints like every other.
    const std::vector<std::vector<std::uint8_t>> shown = {
        {250, 240, 220, 255, 20, 140, 40, 255, 220, 30, 60, 255},
        {30, 15, 60, 255, 0, 30, 50, 255, 120, 0, 90, 255},
    };
    // The alpha, the ground at its top level, then the file's three inks.
    std::vector<std::uint8_t> rgba(3 * 4), channels(3 * (kInks + 2));
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), 0, rgba), 0);
    EXPECT_EQ(rgba, shown[0]);
    for (int way : {1, 0, 1}) {
      ASSERT_EQ(PXF_SetColorways(image.get(), way), 0);
      ASSERT_EQ(PXF_ReadRGBALine(image.get(), 0, rgba), 0);
      EXPECT_EQ(rgba, shown[static_cast<std::size_t>(way)]) << "colourway " << way;
      // The amounts the print separates do not change with the colourway.
      ASSERT_EQ(PXF_ReadMultiChannel(image.get(), 0, channels), 0);
      EXPECT_EQ(channels, (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    }
    EXPECT_EQ(PXF_SetColorways(image.get(), 2), kPxfFailed);
    EXPECT_EQ(PXF_LastError(image.get()), "the image has no colourway 2");
  }
}

TEST(ColourwayFile, AnRgbPictureKeepsItsPictureWithItsSpotRecolouredOverIt) {
  // Two pixels of a grey-blue picture: gold at full over the first, none over the second.
  PsdSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.planes = {{100, 100}, {150, 150}, {200, 200}, {0, 255}};
  spec.channelNames = {"Gold"};
  spec.display = {{0, {55000, 45000, 10000, 0}, 2}};
  test_support::ScratchFolder folder;
  writeBytes(folder.path() / "tile.psd", psdBytes(spec));
  folder.writeFile("tile.colorways", "[Red]\nGold = rgb 255 0 0\n[Fabric]\nGround = rgb 255 255 128\nGold = rgb 255 255 255\n");
  std::string whyNot;
  OpenImage image = openImage(folder.path() / "tile.psd", &whyNot);
  ASSERT_TRUE(image) << whyNot;
  EXPECT_EQ(PXF_GetInfo(image.get()).imageType, kPxfTypeRgb);
  ASSERT_EQ(PXF_GetInfo(image.get()).colorways.size(), 2u);
  std::vector<std::uint8_t> rgb(2 * 3);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 0, rgb), 0);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{100, 0, 0, 100, 150, 200}));
  // A coloured fabric shows through the picture; a white spot takes nothing away.
  ASSERT_EQ(PXF_SetColorways(image.get(), 1), 0);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 0, rgb), 0);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{100, 150, 100, 100, 150, 100}));
}

TEST(ColourwayFile, ADesignWithoutAFittingFileOpensOnlyWithoutOne) {
  test_support::ScratchFolder folder;
  writeTiffDesign(folder.path() / "plain.tif");
  OpenImage plain = openImage(folder.path() / "plain.tif");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(PXF_GetInfo(plain.get()).colorways.empty());

  struct Case {
    const char* name;
    const char* colourways;
    void (*write)(const fs::path&);
    const char* reason;
  };
  const Case cases[] = {
      {"a channel it lacks", "[Spring]\nGround = rgb 1 1 1\nLeaf = rgb 1 1 1\nPetal = rgb 1 1 1\nBud = rgb 1 1 1\n",
       writeTiffDesign, "roses.colorways line 5: the design has no channel \"Bud\""},
      {"an ink left out", "[Spring]\nLeaf = rgb 1 1 1\nStem = rgb 1 1 1\n", writeTiffDesign,
       "roses.colorways: colourway \"Spring\" gives no colour for channel \"Petal\""},
      {"a picture without inks", kTwoColourways,
       [](const fs::path& path) { writePng(path, PngSpec{}); },
       "roses.colorways: colourways recolour the ink channels of a design, and this image has none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.writeFile("roses.colorways", c.colourways);
    c.write(folder.path() / "roses.img");
    std::string whyNot;
    EXPECT_FALSE(openImage(folder.path() / "roses.img", &whyNot));
    EXPECT_EQ(whyNot, c.reason);
  }
}

// A colourway file that is no file to read, or too large to be one, refuses its design
// with the path: a folder or a device in its place would otherwise be waited on or read.
TEST(ColourwayFile, OneThatCannotBeReadRefusesTheDesignNamingIt) {
  test_support::ScratchFolder folder;
  const fs::path design = folder.path() / "Summer roses.tif";
  const fs::path colourways = folder.path() / "Summer roses.colorways";
  writeTiffDesign(design);
  struct Case {
    const char* name;
    void (*place)(const fs::path&);
    std::string reason;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& path) { fs::create_directory(path); },
       colourways.string() + " is not a regular file"},
      {"over 1 MiB", [](const fs::path& path) { std::ofstream(path) << std::string((1 << 20) + 1, '#'); },
       colourways.string() + " is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(colourways);
    c.place(colourways);
    std::string whyNot;
    EXPECT_FALSE(openImage(design, &whyNot));
    EXPECT_EQ(whyNot, c.reason);
  }
}

}  // namespace
}  // namespace pxf_test
