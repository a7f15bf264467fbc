// The settings dialog's logic of dune_driver: the caption, the three colour modes, the
// edited record's dithering and matrix limit kept over another calibration's settings,
// flags bit 3 for a print mode that differs from the original, ten heads kept in two parts
// of the record, and a new calibration's heads taken from the printer's ink set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/dune_driver/dune_dialogs.h"
#include "drivers/dune_driver/dune_properties.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/drivers/dune_driver/zorur_simulator.h"

namespace {

using dune::DuneProperties;
using dune::RecordBytes;
namespace field = dune::field;

// Records the text of each error shown, so a test can check whether anything was reported and
// what; the first argument is dropped.
class Messages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// A listed calibration whose settings print in `mode`.
CalibrationListEntry Calibration(std::string_view name, char mode, std::uint8_t dithering = 0) {
  // The settings start from the default record, then take the name, the mode letter and the
  // dithering; the matrix limit is always 70, so an edited record with 70 matches this
  // calibration's original limit.
  RecordBytes settings = dune::DefaultRecord("MS ZoRur");
  DevmodeView(settings).setCalibrationName(name);
  settings[field::kPrintMode] = static_cast<std::uint8_t>(mode);
  settings[field::kDithering] = dithering;
  settings[field::kMatrixLimit] = 70;
  CalibrationListEntry entry;
  entry.settings.assign(settings.begin(), settings.end());
  // The initial settings equal the settings, so the original print mode and limit are the ones set
  // just above.
  entry.initialSettings = entry.settings;
  entry.state = 5;
  // Head names run "Ink 1" to "Ink 10"; they become the labels of the channels in each head list.
  for (std::size_t i = 0; i < 10; ++i) entry.headNames[i] = "Ink " + std::to_string(i + 1);
  return entry;
}

// The record being edited names its calibration by text; the name need not be in the list, as
// "Gone" shows further down.
RecordBytes Edited(std::string_view calibration, char mode, std::uint8_t dithering, std::uint8_t matrixLimit) {
  RecordBytes record = dune::DefaultRecord("MS ZoRur");
  DevmodeView(record).setCalibrationName(calibration);
  record[field::kPrintMode] = static_cast<std::uint8_t>(mode);
  record[field::kDithering] = dithering;
  record[field::kMatrixLimit] = matrixLimit;
  return record;
}

// Mode 'B' shows as index 1 of the print mode choice A to H, so the index is the letter minus 'A'.
// Ten of the kMaxHeadPositions are visible, and each head list offers ten names.
TEST(DuneProperties, ShowsTenHeadsThreeColourModesAndTheModelAsCaption) {
  const std::vector<CalibrationListEntry> list{Calibration("Silk", 'B')};
  DuneProperties properties(Edited("Silk", 'B', 0, 70), list);
  const printer_properties::View view = properties.view();
  EXPECT_EQ(view.caption, "MS ZoRur");
  EXPECT_EQ(view.colourModes, (std::vector<std::string>{"Process", "Spot", "Channels"}));
  for (int head = 0; head < printer_properties::kMaxHeadPositions; ++head)
    EXPECT_EQ(view.headVisible[static_cast<std::size_t>(head)], head < 10) << head;
  EXPECT_TRUE(view.headEnabled[9]);
  EXPECT_EQ(view.heads[9].names.size(), 10u);
  ASSERT_EQ(view.choices.size(), 2u);
  EXPECT_EQ(view.choices[0].items, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
  EXPECT_EQ(view.choices[0].selected, 1);
  EXPECT_TRUE(view.okEnabled);
}

TEST(DuneProperties, ColourModeByteMapsToTheBoxAndBack) {
  struct Case {
    std::int8_t loaded;
    int shown;  // the box before any choice; an unknown byte leaves the default "Process"
    std::int8_t stored;
  };
  // The box maps 0 to the byte 4, 1 to the byte -1 and 2 to the byte 6, both ways. The unknown
  // byte 5 shows the default 0 and is stored back as 4.
  const Case cases[] = {{4, 0, 4}, {-1, 1, -1}, {6, 2, 6}, {5, 0, 4}};
  for (const Case& c : cases) {
    const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A')};
    RecordBytes record = Edited("Silk", 'A', 0, 70);
    // The signed value is written as a byte, so -1 is stored as 255 and read back as -1 through
    // the int8 cast.
    record[devmode::kCalibrationModeOffset] = static_cast<std::uint8_t>(c.loaded);
    DuneProperties properties(record, list);
    EXPECT_EQ(properties.view().colourMode, c.shown) << int(c.loaded);
    Messages messages;
    ASSERT_TRUE(properties.Accept(messages));
    EXPECT_EQ(static_cast<std::int8_t>(properties.record()[devmode::kCalibrationModeOffset]), c.stored);
  }
  // A chosen mode is kept when a record with an unknown byte is loaded.
  std::vector<CalibrationListEntry> list{Calibration("Silk", 'A'), Calibration("Odd", 'A')};
  // "Odd" carries the unknown byte 5, so loading it leaves the box at the 2 chosen before.
  list[1].settings[devmode::kCalibrationModeOffset] = 5;
  DuneProperties properties(Edited("Silk", 'A', 0, 70), list);
  properties.SetColourMode(2);
  properties.ChooseCalibration("Odd");
  EXPECT_EQ(properties.view().colourMode, 2);
}

// Cotton's 'G' selects print mode index 6. The dithering choice keeps the edited record's 1, not
// Cotton's 2, and the limit stays 33, not Cotton's 70.
TEST(DuneProperties, AnotherCalibrationBringsItsModeButNotTheDitheringOrLimit) {
  const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A'), Calibration("Cotton", 'G', 2)};
  DuneProperties properties(Edited("Silk", 'A', 1, 33), list);
  properties.ChooseCalibration("Cotton");
  EXPECT_EQ(properties.view().choices[0].selected, 6);
  EXPECT_EQ(properties.view().choices[1].selected, 1);
  Messages messages;
  ASSERT_TRUE(properties.Accept(messages));
  const std::vector<std::uint8_t>& record = properties.record();
  EXPECT_EQ(record[field::kPrintMode], 'G');
  EXPECT_EQ(record[field::kDithering], 1);
  EXPECT_EQ(record[field::kMatrixLimit], 33);
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(record)).calibrationName(), "Cotton");
}

TEST(DuneProperties, OnlyAPrintModeOrLimitUnlikeTheOriginalMarksTheRecord) {
  struct Case {
    int printMode;  // -1: unchanged
    int dithering;  // -1: unchanged
    std::uint8_t matrixLimit;
    bool marked;
  };
  // The original is 'A' with limit 70. Print mode index 3 ('D') differs from it and marks the
  // record. Index 0 is 'A' again and does not. A loaded limit of 20 marks even with the mode
  // unchanged.
  const Case cases[] = {
      {-1, 2, 70, false},  // the dithering alone never marks
      {3, -1, 70, true},
      {0, -1, 70, false},  // back to the original's mode
      {0, -1, 20, true},   // a limit other than the original's
  };
  for (const Case& c : cases) {
    const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A')};
    // Only the edited record gets the case's limit; the listed calibration keeps 70.
    DuneProperties properties(Edited("Silk", 'A', 0, c.matrixLimit), list);
    if (c.printMode >= 0) properties.SetChoice(DuneProperties::kPrintModeChoice, c.printMode);
    if (c.dithering >= 0) properties.SetChoice(DuneProperties::kDitheringChoice, c.dithering);
    Messages messages;
    ASSERT_TRUE(properties.Accept(messages));
    const std::int32_t flags = ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).flags();
    EXPECT_EQ((flags & devmode::kFlagParametersChanged) != 0, c.marked) << c.printMode << " " << c.dithering;
  }
}

TEST(DuneProperties, OkWritesTheModeAndTheTenHeadsInTwoParts) {
  const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A')};
  RecordBytes record = Edited("Silk", 'A', 0, 70);
  // The 300 stored here is not kept: after Accept both resolutions read 600.
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, 300);
  DuneProperties properties(record, list);
  // Index 5 is 'F'. After Accept the level count 12 appears at bytes 41 and 42.
  properties.SetChoice(DuneProperties::kPrintModeChoice, 5);  // F: 12 levels
  // Head 10 takes channel 0; head 1 takes head 10's channel 9.
  properties.ChooseHead(9, 0);
  Messages messages;
  ASSERT_TRUE(properties.Accept(messages));
  const std::vector<std::uint8_t>& out = properties.record();
  const ConstDevmodeView head{std::span<const std::uint8_t>(out)};
  EXPECT_EQ(head.horizontalResolution(), 600);
  EXPECT_EQ(head.verticalResolution(), 600);
  EXPECT_EQ(out[41], 12);
  EXPECT_EQ(out[42], 12);
  EXPECT_EQ(out[field::kPrintMode], 'F');
  EXPECT_EQ(head.channelCount(), 10);
  // Bytes 148 to 155 hold the first part of the order, heads 1 to 8. Head 1 now holds 9 and heads
  // 2 to 8 hold their own index.
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 148, out.begin() + 156),
            (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 5, 6, 7}));
  // Bytes 160 and 161 hold heads 9 and 10: head 9 keeps 8 and head 10 holds 0 after the swap; the
  // bytes that follow read 10 to 15.
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 160, out.begin() + 168),
            (std::vector<std::uint8_t>{8, 0, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(out[field::kMatrixLimit], 70);
}

TEST(DuneProperties, HeadsPastTheChannelCountOfferNotUsed) {
  // A record of eight channels: every head list still offers ten channels, the last two
  // "Not used", and is enabled exactly while a calibration is chosen. The second part of
  // the stored order is not read for eight channels: heads 9 and 10 keep channels 8 and 9.
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen);
    const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A')};
    // "Gone" is not in the list, so no calibration is chosen: the labels are empty, and the heads
    // and OK are disabled.
    RecordBytes record = Edited(chosen ? "Silk" : "Gone", 'A', 0, 70);
    record[devmode::kChannelCountOffset] = 8;
    // Junk in the second part of the order (3 and 200) must not reach heads 9 and 10 while the
    // count is eight.
    record[field::kHeadOrderHigh] = 3;
    record[field::kHeadOrderHigh + 1] = 200;
    DuneProperties properties(record, list);
    const printer_properties::View view = properties.view();
    std::vector<std::string> labels;
    // A channel's label is the calibration's head name, or an empty string when no calibration is
    // chosen; channels 8 and 9 are always "Not used".
    for (int channel = 0; channel < 8; ++channel) labels.push_back(chosen ? "Ink " + std::to_string(channel + 1) : "");
    labels.insert(labels.end(), {"Not used", "Not used"});
    for (std::size_t head = 0; head < 10; ++head) {
      EXPECT_EQ(view.heads[head].names, labels) << head;
      EXPECT_EQ(view.heads[head].selected, static_cast<int>(head));
      EXPECT_EQ(view.headEnabled[head], chosen) << head;
    }
    EXPECT_EQ(view.okEnabled, chosen);
  }
}

TEST(DuneProperties, AHeadLeftWithoutInkIsStored) {
  const std::vector<CalibrationListEntry> list{Calibration("Silk", 'A')};
  RecordBytes record = Edited("Silk", 'A', 0, 70);
  // Eight channels are loaded, but after Accept the count byte reads 10.
  record[devmode::kChannelCountOffset] = 8;
  DuneProperties properties(record, list);
  // Head 1 takes "Not used" (channel 9); head 10, which had it, takes channel 0.
  properties.ChooseHead(0, 9);
  EXPECT_EQ(properties.view().heads[0].selected, 9);
  EXPECT_EQ(properties.view().heads[9].selected, 0);
  // A channel past every list is not taken.
  properties.ChooseHead(1, 10);
  EXPECT_EQ(properties.view().heads[1].selected, 1);
  Messages messages;
  ASSERT_TRUE(properties.Accept(messages));
  const std::vector<std::uint8_t>& out = properties.record();
  // The first part of the order starts with head 1, which now holds 9; the second byte of the
  // second part is head 10, which now holds 0.
  EXPECT_EQ(out[field::kHeadOrderLow], 9);
  EXPECT_EQ(out[field::kHeadOrderHigh + 1], 0);
  EXPECT_EQ(out[devmode::kChannelCountOffset], 10);
}

TEST(DuneProperties, PrinterInkCodesSelectTheirInks) {
  struct Case {
    std::uint8_t code;
    std::optional<int> ink;
  };
  // In these cases codes 13 and 31 swap, 0, 5 and 30 map to themselves, and 32 or above gives no
  // ink.
  const Case cases[] = {{0, 0}, {5, 5}, {13, 31}, {31, 13}, {30, 30}, {32, std::nullopt}, {200, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(dune::InkIdOfCode(c.code), c.ink) << int(c.code);

  RecordBytes record = dune::DefaultRecord("MS ZoRur");
  // The flags hold only the new-calibration bit, and the list is empty, so the heads can only come
  // from the printer's inks.
  platform::storeLE<std::int32_t>(record, devmode::kFlagsOffset, devmode::kFlagNewCalibration);
  DuneProperties properties(record, {});
  // Kept because code 40 at head 3 is refused and must leave that head as it was.
  const int before = properties.view().heads[2].selected;
  // Twelve heads reported: only the first ten are taken; a code above 31 is refused.
  std::vector<std::uint8_t> codes{13, 31, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  properties.SelectPrinterInks(codes);
  const printer_properties::View view = properties.view();
  EXPECT_EQ(view.heads[0].selected, 31);
  EXPECT_EQ(view.heads[1].selected, 13);
  EXPECT_EQ(view.heads[2].selected, before);
  EXPECT_EQ(view.heads[9].selected, 7);
}

TEST(DuneProperties, TheInkSetIsAskedOfThePrinterOrItsAbsenceReported) {
  RecordBytes record = dune::DefaultRecord("MS ZoRur");
  platform::storeLE<std::int32_t>(record, devmode::kFlagsOffset, devmode::kFlagNewCalibration);
  {
    dune_test::ZorurSimulator printer;
    // Question 2 is answered with the codes 13 and 4: head 1 gets ink 31, head 2 gets ink 4, and
    // no other question is asked.
    printer.SetAnswer(2, dune_test::InkSetAnswer({13, 4}));
    DuneProperties properties(record, {});
    Messages messages;
    dune::PreselectPrinterInks(properties, printer.address(), messages);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(properties.view().heads[0].selected, 31);
    EXPECT_EQ(properties.view().heads[1].selected, 4);
    EXPECT_EQ(printer.questions(), std::vector<int>{2});
  }
  {
    // No answer: no message, the heads as they were.
    dune_test::ZorurSimulator printer;
    DuneProperties properties(record, {});
    const int before = properties.view().heads[0].selected;
    Messages messages;
    dune::PreselectPrinterInks(properties, printer.address(), messages);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(properties.view().heads[0].selected, before);
  }
  // The simulator is destroyed at the end of the block, so its address has no listener; the
  // message joins the ink set failure and the connection failure with the host.
  dune::PrinterAddress unreachable;
  {
    dune_test::ZorurSimulator gone;
    unreachable = gone.address();
  }
  DuneProperties properties(record, {});
  Messages messages;
  dune::PreselectPrinterInks(properties, unreachable, messages);
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"Unable to read inkset from Status Port\nCannot connect to printer (127.0.0.1)"});
}

}  // namespace
