// Sheets rendered from a printed tundra stream: a small page printed by hand with the
// device's own commands, its patches read in their middle into coverage per ink and drop
// level, the coverage printed on a simulated printer in the stream's drop-level mode, and
// the streams, pages and printers that cannot print the sheet refused.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "caltools/simulation/printed_sheet.h"
#include "drivers/tundra_driver/device_commands.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"

namespace {

using page_script::PatchPlace;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kDpi = 254;  // 10 pixels a millimetre
constexpr int kWidth = 400;          // pixels of a line
constexpr std::uint8_t kLargeDots = 0x10;
constexpr std::uint8_t kVariableDots = 0x01;

void Append(Bytes& out, const tundra::DeviceCommand& command) {
  out.insert(out.end(), command.bytes().begin(), command.bytes().end());
}

// A stream that starts with the print mode (unless left out); `levelAt(code, x, line)`
// gives the dots.
template <class Dots>
Bytes Stream(std::uint8_t dotSizeCode, int bitsPerPixel, int lines, const std::vector<std::uint8_t>& codes, Dots levelAt,
             bool withMode = true) {
  Bytes out;
  tundra::PrintParameters mode;
  mode.dotSizeCode = dotSizeCode;
  mode.verticalDpi = kDpi;
  mode.horizontalDpi = kDpi;
  if (withMode) Append(out, tundra::CommandQP(mode));
  // The page's first lines are fed, as white lines are.
  constexpr int kFedLines = 10;
  Append(out, tundra::CommandQX(kFedLines));
  const auto bytesPerLine = static_cast<std::size_t>(kWidth * bitsPerPixel / 8);
  for (int line = kFedLines; line < lines; ++line) {
    for (std::uint8_t code : codes) {
      Bytes dots(bytesPerLine);
      for (int x = 0; x < kWidth; ++x) {
        const int bit = x * bitsPerPixel;
        dots[static_cast<std::size_t>(bit / 8)] |=
            static_cast<std::uint8_t>(levelAt(code, x, line) << (8 - bitsPerPixel - bit % 8));
      }
      Append(out, tundra::CommandQR(false));
      Append(out, tundra::CommandQD(code, static_cast<std::uint8_t>(bitsPerPixel), static_cast<std::uint16_t>(bytesPerLine)));
      out.insert(out.end(), dots.begin(), dots.end());
    }
    Append(out, tundra::CommandQR(true));
  }
  Append(out, tundra::CommandQE());
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// Two 10 mm patches side by side, 10 mm apart: code 0x01 prints every other pixel of the
// first, with a solid bar of code 0x04 along its left edge (where no instrument reads);
// code 0x00 fills the second.
Bytes TwoPatches(bool withMode = true) {
  return Stream(
      kLargeDots, 1, 100, {0x00, 0x01, 0x04},
      [](std::uint8_t code, int x, int) {
        if (code == 0x01) return x < 100 && x % 2 == 0 ? 1 : 0;
        if (code == 0x04) return x < 15 ? 1 : 0;
        return x >= 200 && x < 300 ? 1 : 0;
      },
      withMode);
}

const std::vector<PatchPlace> kTwoPlaces = {{0, 0, 10, 10}, {20, 0, 10, 10}};

platform::Result<std::vector<simulation::PatchCoverage>> CoverageOf(const Bytes& bytes, const simulation::PrintedPage& page) {
  platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(bytes);
  EXPECT_TRUE(stream) << stream.error();
  if (!stream) return platform::Error{stream.error()};
  return simulation::CoverageOfPatches(*stream, page);
}

TEST(PrintedSheetTest, APatchReadsTheShareOfItsMiddleThatGotEachInksDrops) {
  // The colour codes name other heads on a printer of eight inks.
  struct Case {
    int inks;
    int halfPosition;   // code 0x01
    int edgePosition;   // code 0x04
    int solidPosition;  // code 0x00
  };
  for (const Case& c : {Case{6, 1, 3, 0}, Case{8, 0, 2, 3}}) {
    SCOPED_TRACE(c.inks);
    platform::Result<std::vector<simulation::PatchCoverage>> coverage = CoverageOf(TwoPatches(), {kTwoPlaces, c.inks});
    ASSERT_TRUE(coverage) << coverage.error();
    ASSERT_EQ(coverage->size(), 2u);
    for (const simulation::PatchCoverage& patch : *coverage) ASSERT_EQ(patch.inks.size(), static_cast<std::size_t>(c.inks));
    const auto share = [&](std::size_t patch, int position) {
      return (*coverage)[patch].inks[static_cast<std::size_t>(position)].dropShare[1];
    };
    EXPECT_DOUBLE_EQ(share(0, c.halfPosition), 0.5);
    EXPECT_DOUBLE_EQ(share(0, c.edgePosition), 0.0);
    EXPECT_DOUBLE_EQ(share(0, c.solidPosition), 0.0);
    EXPECT_DOUBLE_EQ(share(1, c.solidPosition), 1.0);
    EXPECT_DOUBLE_EQ(share(1, c.halfPosition), 0.0);
  }
}

TEST(PrintedSheetTest, PatchesBeyondThePrintOrOnFedLinesReadAsPaper) {
  // The first place lies on the fed lines above the first patch's dots; the others right
  // of and below everything printed.
  const std::vector<PatchPlace> places = {{0, 0, 10, 0.9}, {50, 0, 10, 10}, {0, 200, 10, 10}};
  platform::Result<std::vector<simulation::PatchCoverage>> coverage = CoverageOf(TwoPatches(), {places, 6});
  ASSERT_TRUE(coverage) << coverage.error();
  for (const simulation::PatchCoverage& patch : *coverage)
    for (const simulation::InkCoverage& ink : patch.inks)
      for (double share : ink.dropShare) EXPECT_EQ(share, 0.0);
}

TEST(PrintedSheetTest, DropLevelsCountAsTheirShareOfTheLargestDrop) {
  // Variable dots: small, medium and large drops are 7, 14 and 21 picolitres.
  const Bytes bytes = Stream(kVariableDots, 2, 100, {0x00}, [](std::uint8_t, int x, int) { return x < 100 ? x % 4 : 0; });
  platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(bytes);
  ASSERT_TRUE(stream) << stream.error();
  platform::Result<tundra_stream::PrintMode> mode = tundra_stream::PrintModeOf(*stream);
  ASSERT_TRUE(mode) << mode.error();
  EXPECT_EQ(mode->horizontalDpi, kDpi);
  EXPECT_NEAR(mode->dropShare[1], 1.0 / 3, 1e-12);
  EXPECT_NEAR(mode->dropShare[2], 2.0 / 3, 1e-12);
  EXPECT_EQ(mode->dropShare[3], 1.0);

  platform::Result<std::vector<simulation::PatchCoverage>> coverage =
      simulation::CoverageOfPatches(*stream, {{kTwoPlaces[0]}, 4});
  ASSERT_TRUE(coverage) << coverage.error();
  const simulation::InkCoverage& black = (*coverage)[0].inks[0];
  for (int level = 1; level <= 3; ++level) EXPECT_DOUBLE_EQ(black.dropShare[static_cast<std::size_t>(level)], 0.25);
  EXPECT_EQ(simulation::DropLevelsOf(*mode), 3);
}

// A printer of four flat inks, noiseless, with a one-level and a three-level mode.
simulation::PrinterModelParameters FourInkPrinter() {
  simulation::PrinterModelParameters printer;
  printer.paper.fill(85);
  printer.dropSizes = {{1.0}, {1.0 / 3, 2.0 / 3, 1.0}};
  const std::pair<const char*, float> inks[] = {{"Black", 2}, {"Cyan", 40}, {"Magenta", 30}, {"Yellow", 70}};
  for (const auto& [name, solid] : inks) {
    simulation::PrinterInk& ink = printer.inks.emplace_back();
    ink.name = name;
    ink.solid.fill(solid);
    ink.gain = 0.05;
  }
  return printer;
}

simulation::PatchCoverage CoverageOfInk(std::size_t position, std::initializer_list<double> levelShares) {
  simulation::PatchCoverage coverage;
  coverage.inks.resize(4);
  std::size_t level = 1;
  for (double share : levelShares) coverage.inks[position].dropShare[level++] = share;
  return coverage;
}

TEST(PrintedSheetTest, TheSheetIsThePrintersPrintOfEachPatchsCoverageInTheStreamsMode) {
  const simulation::PrinterModelParameters printer = FourInkPrinter();
  const auto model = [&](int levels) { return *simulation::PrinterModel::Make(printer, levels); };

  const std::vector<PatchPlace> places = {kTwoPlaces[0], kTwoPlaces[1], {50, 0, 10, 10}};
  platform::Result<simulation::Sheet> sheet = simulation::SheetOfPrintedStream(TwoPatches(), {places, 4}, printer);
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->patches.size(), 3u);
  EXPECT_EQ(sheet->patches[0], model(1).Print(CoverageOfInk(1, {0.5})));
  EXPECT_EQ(sheet->patches[1], model(1).Print(CoverageOfInk(0, {1.0})));
  EXPECT_EQ(sheet->patches[2], printer.paper);

  // Variable dots print in the three-level mode: its small drop is not the one-level solid.
  const Bytes variable = Stream(kVariableDots, 2, 100, {0x00}, [](std::uint8_t, int x, int) { return x < 100 ? x % 4 : 0; });
  platform::Result<simulation::Sheet> drops = simulation::SheetOfPrintedStream(variable, {{kTwoPlaces[0]}, 4}, printer);
  ASSERT_TRUE(drops) << drops.error();
  EXPECT_EQ(drops->patches[0], model(3).Print(CoverageOfInk(0, {0.25, 0.25, 0.25})));
  EXPECT_NE(drops->patches[0], model(1).Print(CoverageOfInk(0, {0.75})));
}

TEST(PrintedSheetTest, APrinterTakesTheInksOfASettingsRecordByName) {
  const simulation::PrinterModelParameters printer = FourInkPrinter();
  std::array<std::uint8_t, devmode::kHeadLength> settings{};
  const DevmodeView head{std::span<std::uint8_t>(settings)};
  head.setChannelCount(2);
  head.setInkId(0, *FindInkId("Yellow"));
  head.setInkId(1, *FindInkId("Black"));
  platform::Result<simulation::PrinterModelParameters> selected = simulation::PrinterWithInksOfSettings(printer, settings);
  ASSERT_TRUE(selected) << selected.error();
  ASSERT_EQ(selected->inks.size(), 2u);
  EXPECT_EQ(selected->inks[0].name, "Yellow");
  EXPECT_EQ(selected->inks[1].name, "Black");

  head.setInkId(1, *FindInkId("Orange"));
  platform::Result<simulation::PrinterModelParameters> lacking = simulation::PrinterWithInksOfSettings(printer, settings);
  ASSERT_FALSE(lacking);
  EXPECT_NE(lacking.error().find("Orange"), std::string::npos) << lacking.error();
}

// A page of one small patch at (0, 10 mm): at 254 dpi the instrument reads its one pixel
// (0, 100). The feeds come first, then the line's blocks, one of each code given.
Bytes OnePixelPage(const std::vector<std::uint32_t>& feeds, const std::vector<std::uint8_t>& codes) {
  Bytes out;
  tundra::PrintParameters mode;
  mode.dotSizeCode = kLargeDots;
  mode.verticalDpi = kDpi;
  mode.horizontalDpi = kDpi;
  Append(out, tundra::CommandQP(mode));
  for (std::uint32_t lines : feeds) Append(out, tundra::CommandQX(lines));
  for (std::uint8_t code : codes) {
    Append(out, tundra::CommandQR(false));
    Append(out, tundra::CommandQD(code, 1, 1));
    out.push_back(0xFF);
  }
  Append(out, tundra::CommandQR(true));
  Append(out, tundra::CommandQE());
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

const PatchPlace kOnePixel{0, 10, 0.1, 0.1};

// A stream whose page position would leave what a line number holds, or that prints a
// line of one head twice, would count the same pixel again (a patch read more than
// wholly covered): the decoder refuses it and says why.
TEST(PrintedSheetTest, StreamsThatWouldCountAPixelTwiceAreRefused) {
  constexpr std::uint32_t kLastLine = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    Bytes stream;
    const char* reason;
  };
  const Case cases[] = {
      // Two feeds that add up to just past the last line (the sum wrapped to a negative line).
      {"feeds past the last line", OnePixelPage({0x02000000, 0x7E000003}, {0x00}), "feeds past line 2147483647"},
      // A feed of more than half the count's range (it was read as a negative count).
      {"a feed beyond a line number", OnePixelPage({100, 0x80000000}, {0x00}), "QX 2147483648 feeds past line"},
      {"the end of the last line", OnePixelPage({kLastLine}, {0x00}), "QR 1 past line 2147483647"},
      {"one head's line twice", OnePixelPage({100}, {0x00, 0x01, 0x00}), "a second QD of colour code 0 on line 100"},
  };
  for (const Case& c : cases) {
    const platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(c.stream);
    ASSERT_FALSE(stream) << c.name;
    EXPECT_NE(stream.error().find(c.reason), std::string::npos) << c.name << ": " << stream.error();
  }

  // Up to the last line, and one block of each code on a line, the pixel reads once.
  for (const std::vector<std::uint32_t>& feeds : {std::vector<std::uint32_t>{100}, {60, 40, 0}}) {
    platform::Result<std::vector<simulation::PatchCoverage>> coverage =
        CoverageOf(OnePixelPage(feeds, {0x00, 0x01}), {{kOnePixel}, 6});
    ASSERT_TRUE(coverage) << coverage.error();
    EXPECT_EQ((*coverage)[0].inks[0].dropShare[1], 1.0);
    EXPECT_EQ((*coverage)[0].inks[1].dropShare[1], 1.0);
  }
  platform::Result<tundra_stream::DecodedStream> deepest =
      tundra_stream::DecodeStream(OnePixelPage({kLastLine - 1}, {0x00}));
  ASSERT_TRUE(deepest) << deepest.error();
  EXPECT_EQ(deepest->blocks.at(0).line, std::numeric_limits<int>::max() - 1);
  EXPECT_EQ(deepest->pageLines, std::numeric_limits<int>::max());
}

TEST(PrintedSheetTest, StreamsAndPagesThatCannotBeReadAreRefused) {
  const simulation::PrinterModelParameters printer = FourInkPrinter();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Bytes cut = TwoPatches();
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    Bytes stream;
    simulation::PrintedPage page;
  };
  const Case cases[] = {
      {"a stream cut short", cut, {kTwoPlaces, 6}},
      {"no print mode", TwoPatches(false), {kTwoPlaces, 6}},
      {"a colour code no head of two inks has", TwoPatches(), {kTwoPlaces, 2}},
      {"no inks", TwoPatches(), {kTwoPlaces, 0}},
      {"more inks than heads", TwoPatches(), {kTwoPlaces, 9}},
      {"a place not a number", TwoPatches(), {{{nan, 0, 10, 10}}, 6}},
      {"a place of no width", TwoPatches(), {{{0, 0, 0, 10}}, 6}},
      {"a place beyond any page", TwoPatches(), {{{2e6, 0, 10, 10}}, 6}},
      {"more patches than a sheet", TwoPatches(),
       {std::vector<PatchPlace>(simulation::kMaxSheetPatches + 1, kTwoPlaces[0]), 6}},
  };
  for (const Case& c : cases) EXPECT_FALSE(simulation::SheetOfPrintedStream(c.stream, c.page, printer)) << c.name;

  // A printer of one drop size cannot print a stream of three.
  simulation::PrinterModelParameters oneSize = printer;
  oneSize.dropSizes = {{1.0}};
  const Bytes variable = Stream(kVariableDots, 2, 100, {0x00}, [](std::uint8_t, int, int) { return 3; });
  EXPECT_FALSE(simulation::SheetOfPrintedStream(variable, {kTwoPlaces, 4}, oneSize));
}

}  // namespace
