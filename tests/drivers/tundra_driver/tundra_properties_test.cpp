// The settings dialog of tundra_driver as the operator drives it, without a display: the
// print-mode lists by channel and head count, binding a record to a calibration, the head
// swap, the name check of a new calibration, the parameters-changed mark and what OK
// writes into the record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/tundra_driver/tundra_properties.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace {

using printer_properties::View;
using tundra::RecordBytes;
using tundra::TundraProperties;
namespace field = tundra::field;

constexpr std::uint8_t kBlack = 1, kGrey = 2, kYellow = 6, kCyan = 8, kMagenta = 11;

class RecordingMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

RecordBytes Record(std::string_view model, std::string_view calibration) {
  RecordBytes record = tundra::DefaultRecord(model);
  DevmodeView(record).setCalibrationName(calibration);
  return record;
}

// A listed calibration whose current settings have `printModeIndex` and whose original
// settings have the default print mode (4).
CalibrationListEntry Calibration(std::string_view model, std::string_view name, int printModeIndex = 4) {
  CalibrationListEntry entry;
  RecordBytes original = Record(model, name);
  DevmodeView(original).setCalibrationVersion(700);
  RecordBytes current = original;
  current[field::kPrintModeIndex] = static_cast<std::uint8_t>(printModeIndex);
  entry.settings.assign(current.begin(), current.end());
  entry.initialSettings.assign(original.begin(), original.end());
  entry.settingsLength = tundra::kRecordLength;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta", "Orange", "Green"};
  for (std::size_t i = 0; i < 8; ++i) entry.headNames[i] = inks[i];
  return entry;
}

const printer_properties::Choice& ChoiceOf(const View& view, TundraProperties::ChoiceIndex index) {
  return view.choices.at(index);
}

TEST(TundraProperties, PrintModeListsFollowChannelAndHeadCount) {
  struct Case {
    const char* model;
    int headCount;
    std::size_t entries;
    const char* first;
  };
  const Case cases[] = {
      {"Mimaki JV5-160.4C", 8, 22, "720x540-6p"},
      {"Mimaki JV5-160.6C", 8, 23, "720x540-6p"},
      {"Mimaki JV5-160.8C", 8, 23, "720x540-6p"},  // printer switched off: the count stays 8
      {"Mimaki JV5-160.8C", 4, 17, "540x720-4p"},
  };
  for (const Case& c : cases) {
    const RecordBytes record = Record(c.model, "");
    TundraProperties properties(record, {}, c.headCount);
    const View view = properties.view();
    const std::vector<std::string>& modes = ChoiceOf(view, TundraProperties::kPrintModeChoice).items;
    ASSERT_EQ(modes.size(), c.entries) << c.model << " " << c.headCount;
    EXPECT_EQ(modes.front(), c.first);
  }
  EXPECT_TRUE(tundra::PrintModeList(5, 8).empty());

  const tundra::PrintMode mode = tundra::DecodePrintMode("1440x1080-32p");
  EXPECT_EQ(mode.horizontalDpi, 1440);
  EXPECT_EQ(mode.verticalDpi, 1080);
  EXPECT_EQ(mode.passes, 32);
}

TEST(TundraProperties, OkWritesTheChosenCalibrationAndSettings) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.4C", "Wool"),
                                              Calibration("Mimaki JV5-160.4C", "cotton"),
                                              Calibration("Mimaki JV5-160.6C", "Six inks")};
  RecordBytes record = Record("Mimaki JV5-160.4C", "");
  record[field::kWhiteSkipping] = 0x81;  // white skipping with a bit the dialog does not own
  record[field::kDithering] = 1;
  TundraProperties properties(record, list, 8);

  View view = properties.view();
  EXPECT_EQ(view.caption, "Mimaki JV5-160.4C Printer Properties");
  EXPECT_EQ(view.calibrations.names, (std::vector<std::string>{"cotton", "Wool"}));  // sorted, 4 inks only
  EXPECT_EQ(view.calibrations.selected, -1);
  EXPECT_FALSE(view.okEnabled);
  EXPECT_FALSE(view.headEnabled[0]);
  EXPECT_EQ(ChoiceOf(view, TundraProperties::kWhiteSkippingChoice).selected, 1);

  properties.ChooseCalibration("Wool");
  view = properties.view();
  EXPECT_TRUE(view.okEnabled);
  EXPECT_EQ(view.calibrations.selected, 1);
  EXPECT_EQ(view.heads[0].names, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
  EXPECT_TRUE(view.headEnabled[3]);
  EXPECT_FALSE(view.headEnabled[4]);
  // The loaded settings replace the dialog's: white skipping is off in the calibration's.
  EXPECT_EQ(ChoiceOf(view, TundraProperties::kWhiteSkippingChoice).selected, 0);

  properties.SetChoice(TundraProperties::kWhiteSkippingChoice, 1);
  properties.SetChoice(TundraProperties::kPrintModeChoice, 16);  // "1440x1440-16p"
  properties.SetChoice(TundraProperties::kDotSizeChoice, 4);     // Variable-ML
  properties.SetChoice(TundraProperties::kHeadSelectionChoice, 7);  // "Head 3,4"
  properties.SetChoice(TundraProperties::kDitheringChoice, 1);
  properties.SetColourMode(printer_properties::kSpotColours);
  EXPECT_EQ(properties.view().heads[0].names, (std::vector<std::string>{"Color 1", "Color 2", "Color 3", "Color 4"}));

  RecordingMessages messages;
  ASSERT_TRUE(properties.Accept(messages));
  const std::vector<std::uint8_t>& out = properties.record();
  const ConstDevmodeView head{std::span<const std::uint8_t>(out)};
  EXPECT_EQ(head.calibrationName(), "Wool");
  EXPECT_EQ(head.calibrationVersion(), 700);
  EXPECT_EQ(head.horizontalResolution(), 1440);
  EXPECT_EQ(head.verticalResolution(), 1440);
  EXPECT_EQ(out[field::kPasses], 16);
  EXPECT_EQ(out[field::kPrintModeIndex], 16);
  EXPECT_EQ(head.subType(), 3);
  EXPECT_EQ(head.dotSetting(), 2);  // Variable-ML declares two drop sizes
  EXPECT_EQ(out[field::kDotSize], 4);
  EXPECT_EQ(out[field::kWhiteSkipping], 0x81);
  EXPECT_EQ(out[field::kHeadSelection], 12);
  EXPECT_EQ(out[field::kDithering], 1);
  EXPECT_EQ(head.calibrationMode(), devmode::kModeSpotColours);
  EXPECT_NE(head.flags() & devmode::kFlagParametersChanged, 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(TundraProperties, OpeningAndConfirmingKeepsTheRecord) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.4C", "Wool")};
  RecordBytes record = Record("Mimaki JV5-160.4C", "Wool");
  record[field::kWhiteSkipping] = 1;
  record[field::kDithering] = 1;  // error diffusion
  record[field::kHeadSelection] = 6;
  TundraProperties properties(record, list, 8);
  RecordingMessages messages;
  ASSERT_TRUE(properties.Accept(messages));
  EXPECT_EQ(properties.record()[field::kDithering], 1);
  EXPECT_EQ(properties.record()[field::kWhiteSkipping], 1);
  EXPECT_EQ(properties.record()[field::kHeadSelection], 6);
}

TEST(TundraProperties, ParametersChangedMarkFollowsTheOriginalSettings) {
  // The calibration's current settings use print mode 7; its original ones mode 4.
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.4C", "Wool", 7)};
  const RecordBytes record = Record("Mimaki JV5-160.4C", "Wool");
  TundraProperties properties(record, list, 8);
  properties.ChooseCalibration("Wool");
  auto flagged = [&] {
    RecordingMessages messages;
    EXPECT_TRUE(properties.Accept(messages));
    return (ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).flags() &
            devmode::kFlagParametersChanged) != 0;
  };
  properties.SetChoice(TundraProperties::kDirectionChoice, 1);
  EXPECT_TRUE(flagged());  // the current print mode differs from the original
  properties.SetChoice(TundraProperties::kPrintModeChoice, 4);
  EXPECT_FALSE(flagged());
  properties.SetChoice(TundraProperties::kOverprintingChoice, 2);
  EXPECT_TRUE(flagged());
  properties.SetChoice(TundraProperties::kOverprintingChoice, 0);
  properties.SetChoice(TundraProperties::kHighSpeedChoice, 1);  // not a print parameter
  EXPECT_FALSE(flagged());

  // Reloading the original settings brings back their print mode.
  properties.SetChoice(TundraProperties::kPrintModeChoice, 9);
  properties.ReloadOriginalSettings();
  EXPECT_EQ(ChoiceOf(properties.view(), TundraProperties::kPrintModeChoice).selected, 4);
}

TEST(TundraProperties, HeadListsSwapChannels) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.8C", "Eight")};
  TundraProperties properties(Record("Mimaki JV5-160.8C", "Eight"), list, 8);
  properties.ChooseCalibration("Eight");
  properties.SetChoice(TundraProperties::kHeadSelectionChoice, 3);
  properties.ChooseHead(1, 4);  // head 2 takes the channel head 5 printed
  View view = properties.view();
  EXPECT_EQ(view.heads[1].selected, 4);
  EXPECT_EQ(view.heads[4].selected, 1);
  // Changing the colour mode keeps the heads and the head selection.
  properties.SetColourMode(printer_properties::kSpotColours);
  view = properties.view();
  EXPECT_EQ(view.heads[1].selected, 4);
  EXPECT_EQ(ChoiceOf(view, TundraProperties::kHeadSelectionChoice).selected, 3);
  RecordingMessages messages;
  ASSERT_TRUE(properties.Accept(messages));
  EXPECT_EQ(std::vector<std::uint8_t>(properties.record().begin() + field::kHeadOrder,
                                      properties.record().begin() + field::kHeadOrder + 8),
            (std::vector<std::uint8_t>{0, 4, 2, 3, 1, 5, 6, 7}));
}

TEST(TundraProperties, ANewCalibrationNeedsAFreeNameAndAnInkSelection) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.4C", "Wool")};
  RecordBytes record = Record("Mimaki JV5-160.4C", "");
  DevmodeView(record).setFlags(devmode::kFlagNewCalibration);
  TundraProperties properties(record, list, 8);
  View view = properties.view();
  EXPECT_TRUE(view.newCalibration);
  EXPECT_EQ(view.heads[0].names.front(), "Not used");
  EXPECT_FALSE(view.okEnabled);

  struct NameCase {
    std::string typed;
    std::string shown;
    bool tooLong;
    bool ok;
  };
  const NameCase names[] = {
      {"WOOL", "WOOL", false, false},  // taken, in another case
      {"", "", false, false},
      {std::string(41, 'n'), std::string(40, 'n'), true, true},
      {"Silk", "Silk", false, true},
  };
  for (const NameCase& c : names) {
    const printer_properties::NameEdit edit = properties.EditName(c.typed);
    EXPECT_EQ(edit.shown, c.shown);
    EXPECT_EQ(edit.tooLong, c.tooLong);
    EXPECT_EQ(properties.view().okEnabled, c.ok) << c.typed;
  }

  RecordingMessages messages;
  properties.ChooseHead(0, kGrey);  // a light ink without its dark one
  EXPECT_FALSE(properties.Accept(messages));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], kLightInkWithoutDarkText);

  const std::uint8_t inks[] = {kCyan, kMagenta, kYellow, kBlack};
  for (int i = 0; i < 4; ++i) properties.ChooseHead(i, inks[i]);
  ASSERT_TRUE(properties.Accept(messages));
  const ConstDevmodeView head{std::span<const std::uint8_t>(properties.record())};
  EXPECT_EQ(head.calibrationName(), "Silk");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(head.inkId(i), inks[i]);
}

}  // namespace
