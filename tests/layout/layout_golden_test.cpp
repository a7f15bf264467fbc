// The layout writer against golden files, checked by hand once and kept byte for byte:
// every object kind, colour bands on each side, remarks above and below, metre marks,
// a layer job and the head options. The same files test the other side: every line
// tokenizes with the shared syntax and PageScript modules and formats back unchanged.
//
// Set LAYOUT_UPDATE_GOLDEN=1 to write the files again after a deliberate change.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "layout/layout_file_syntax.h"
#include "layout/page_script.h"
#include "platform/text_lines.h"
#include "tests/layout/layout_scenes.h"
#include "tests/support/file_contents.h"

namespace {

using layout_scenes::Scene;

std::string goldenPath(const Scene& scene) { return std::string(LAYOUT_GOLDEN_DIR) + "/" + scene.file; }

std::string formatScene(const Scene& scene) {
  LayoutView view = scene.build();
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, scene.description, scene.fullPaths, scene.context());
  EXPECT_TRUE(file.ok()) << scene.file << ": " << file.error();
  return file.ok() ? file->text : std::string();
}

TEST(LayoutGolden, WriterGivesTheGoldenFiles) {
  const bool update = std::getenv("LAYOUT_UPDATE_GOLDEN") != nullptr;
  for (const Scene& scene : layout_scenes::scenes()) {
    const std::string text = formatScene(scene);
    if (update) {
      std::ofstream(goldenPath(scene), std::ios::binary) << text;
      continue;
    }
    EXPECT_EQ(text, test_support::FileContents(goldenPath(scene))) << scene.file;
  }
}

// Numbers stay in the C form under a decimal-comma locale.
TEST(LayoutGolden, DecimalCommaLocaleWritesTheSameBytes) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) switched = switched || std::setlocale(LC_ALL, name) != nullptr;
  if (!switched) GTEST_SKIP() << "no de_DE locale is installed here";
  for (const Scene& scene : layout_scenes::scenes()) {
    EXPECT_EQ(formatScene(scene), test_support::FileContents(goldenPath(scene))) << scene.file;
  }
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(LayoutGolden, DescriptionsOfTheScenes) {
  const char* expected[] = {"tile.tif+S12+Spot chart.xcd", "left.tif+right.tif+bottom.tif+top.tif+plain.tif",
                            "Layer job 3", "ColorPages: I2+Q30/080+X3+S5"};
  std::size_t i = 0;
  for (const Scene& scene : layout_scenes::scenes()) {
    LayoutView view = scene.build();
    platform::Result<LayoutFileText> file = FormatLayoutFile(view, scene.description, scene.fullPaths, scene.context());
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->description, expected[i++]) << scene.file;
  }
}

// The reading side: every line of every golden file splits into its keyword and values,
// image and chart records keep their paths whole, and every PageScript line tokenizes and
// formats back to the same bytes.
TEST(LayoutGolden, EveryLineTokenizesAndFormatsBack) {
  std::size_t scriptLines = 0;
  for (const Scene& scene : layout_scenes::scenes()) {
    std::ifstream in(goldenPath(scene), std::ios::binary);
    ASSERT_TRUE(in) << scene.file;
    platform::TextLineReader reader(in);
    std::string line;
    bool first = true;
    while (reader.next(line)) {
      const layout_file::KeywordLine split = layout_file::splitKeyword(line);
      ASSERT_FALSE(split.keyword.empty()) << scene.file << ": " << line;
      if (first) {
        EXPECT_NE(split.keyword.find(layout_file::kMagicTag), std::string_view::npos);
      }
      first = false;
      if (split.keyword == layout_file::kImage) {
        EXPECT_EQ(layout_file::splitFieldsWithLeadingText(split.values, layout_file::kImageFieldCount).size(),
                  layout_file::kImageFieldCount)
            << line;
      }
      if (split.keyword == layout_file::kChartPage) {
        EXPECT_EQ(layout_file::splitFieldsWithLeadingText(split.values, layout_file::kChartPageFieldCount).size(),
                  layout_file::kChartPageFieldCount);
      }
      if (split.keyword == page_script::kTextKeyword || split.keyword == page_script::kColourKeyword) {
        platform::Result<page_script::Item> item = page_script::parseLine(line);
        ASSERT_TRUE(item.ok()) << scene.file << ": " << line << ": " << item.error();
        EXPECT_EQ(page_script::formatLine(*item), line);
        ++scriptLines;
      }
      if (split.keyword == layout_file::kIsolatedText) {
        EXPECT_TRUE(page_script::parseTextValues(split.values).ok()) << line;
      }
    }
    EXPECT_FALSE(reader.tooLong());
  }
  EXPECT_GT(scriptLines, 500u);
}

TEST(LayoutGolden, ImagePathsWithCommasSurviveTheRecord) {
  std::ifstream in(std::string(LAYOUT_GOLDEN_DIR) + "/objects.ldf", std::ios::binary);
  platform::TextLineReader reader(in);
  std::string line;
  while (reader.next(line)) {
    const layout_file::KeywordLine split = layout_file::splitKeyword(line);
    if (split.keyword != layout_file::kImage) continue;
    auto fields = layout_file::splitFieldsWithLeadingText(split.values, layout_file::kImageFieldCount);
    EXPECT_EQ(fields[0], "/images/in, out/tile.tif");
    EXPECT_EQ(fields[17], "/srv/tessaro/data/Raster/fine.rst");
    return;
  }
  FAIL() << "no IMAGE record";
}

}  // namespace
