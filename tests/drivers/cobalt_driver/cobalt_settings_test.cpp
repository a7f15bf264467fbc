// cobalt_driver's settings dialog without a display: what opening shows of a record, the
// head swaps, a new calibration's name, what OK writes, and the mark of settings that
// differ from the calibration's original ones after a reload.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_properties.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cobalt::CobaltProperties;
using cobalt::RecordBytes;
namespace field = cobalt::field;

// Drives CobaltProperties, the settings dialog's logic, from byte records built here, so no window
// is needed. Settings takes the model's default record and overwrites the calibration name,
// vertical resolution and dot size. Calibration pairs a working record and an original record into
// a list entry. Accepted runs Accept and returns the record it wrote, and Marked reads the
// parameters-changed flag. Each test builds properties from a record and a calibration list, then
// checks view() or the accepted bytes after calls such as SetColourMode, ChooseHead, EditName or
// ReloadOriginalSettings; NoMessages turns any error the dialog reports into a test failure.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

// Starting from the model's default record keeps every field not set here at its default; the
// vertical dpi is written as a 16-bit little-endian value and the dot size as one byte, so
// out-of-range arguments are truncated by the casts.
RecordBytes Settings(const std::string& name, int verticalDpi, int dotSize) {
  RecordBytes settings = cobalt::DefaultRecord("Toshin 2030");
  DevmodeView(settings).setCalibrationName(name);
  platform::storeLE<std::int16_t>(settings, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(verticalDpi));
  settings[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  return settings;
}

// settings is the record the calibration is now used with and initialSettings the one it was made
// with; the last test shows ReloadOriginalSettings and the changed mark working from the latter,
// and the eight head names feed the channel and process head items.
CalibrationListEntry Calibration(const RecordBytes& working, const RecordBytes& original) {
  CalibrationListEntry entry;
  entry.settings.assign(working.begin(), working.end());
  entry.initialSettings.assign(original.begin(), original.end());
  entry.state = 5;
  for (std::size_t i = 0; i < 8; ++i) entry.headNames[i] = "Head " + std::to_string(i + 1);
  return entry;
}

// EXPECT_TRUE rather than ASSERT_TRUE lets a loop go on to its remaining cases; the record is read
// after Accept because Accept writes the dialog's choices into it.
Bytes Accepted(CobaltProperties& properties) {
  NoMessages messages;
  EXPECT_TRUE(properties.Accept(messages));
  return properties.record();
}

// The mark is one bit of the 32-bit flags word, tested with a mask so the other flag bits do not
// matter.
bool Marked(const Bytes& record) {
  return (ConstDevmodeView(std::span<const std::uint8_t>(record)).flags() & devmode::kFlagParametersChanged) != 0;
}

TEST(CobaltSettings, OpeningShowsTheRecord) {
  struct Case {
    std::uint8_t colourByte;
    int verticalDpi;
    int colourMode;
    std::string resolution;
  };
  // Colour byte 6 opens in channel mode, 255 in spot mode and 4 in process mode; in the last case
  // neither byte 9 nor 600 dpi matches an item, so both lists stay on their first entries, process
  // and 600x360.
  const Case cases[] = {
      {6, 540, CobaltProperties::kChannelColours, "600x540 dpi"},
      {255, 720, printer_properties::kSpotColours, "600x720 dpi"},
      {4, 360, printer_properties::kProcessColours, "600x360 dpi"},
      {9, 600, printer_properties::kProcessColours, "600x360 dpi"},  // unknown values leave the first items
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution + " " + std::to_string(c.colourByte));
    RecordBytes record = Settings("Silk", c.verticalDpi, 3);
    record[devmode::kCalibrationModeOffset] = c.colourByte;
    // An empty calibration list is enough here, since opening only reads the record.
    const CobaltProperties properties(record, {});
    const printer_properties::View view = properties.view();
    EXPECT_EQ(view.caption, "Toshin 2030 Printer Properties");
    EXPECT_EQ(view.colourModes, (std::vector<std::string>{"Process", "Spot", "Channels"}));
    EXPECT_EQ(view.colourMode, c.colourMode);
    ASSERT_EQ(view.choices.size(), 2u);  // the dot size is not offered
    EXPECT_EQ(view.choices[0].items[static_cast<std::size_t>(view.choices[0].selected)], c.resolution);
    EXPECT_EQ(view.choices[1].items[static_cast<std::size_t>(view.choices[1].selected)], "Bidirection");
  }
}

TEST(CobaltSettings, ColourModeNamesTheHeadItems) {
  const RecordBytes silk = Settings("Silk", 360, 3);
  const std::vector<CalibrationListEntry> list{Calibration(silk, silk)};
  CobaltProperties properties(silk, list);
  struct Case {
    int mode;
    std::string first, last;
    std::uint8_t stored;
  };
  // Spot mode names the heads by colour number, while channel and process modes take the
  // calibration's head names; after each switch Accept stores 255, 6 or 4, the same codes the
  // opening test reads back.
  const Case cases[] = {{printer_properties::kSpotColours, "Color 1", "Color 8", 255},
                        {CobaltProperties::kChannelColours, "Head 1", "Head 8", 6},
                        {printer_properties::kProcessColours, "Head 1", "Head 8", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    properties.SetColourMode(c.mode);
    const printer_properties::View view = properties.view();
    ASSERT_EQ(view.heads[0].names.size(), 8u);
    EXPECT_EQ(view.heads[0].names.front(), c.first);
    EXPECT_EQ(view.heads[0].names.back(), c.last);
    // The last of the eight heads stays enabled in every mode.
    EXPECT_TRUE(view.headEnabled[7]);
    EXPECT_EQ(Accepted(properties)[devmode::kCalibrationModeOffset], c.stored);
  }
}

TEST(CobaltSettings, ChoosingAHeadSwapsItIn) {
  const RecordBytes silk = Settings("Silk", 360, 3);
  const std::vector<CalibrationListEntry> list{Calibration(silk, silk)};
  CobaltProperties properties(silk, list);
  // Choosing head 5 for slot 0 swaps the two entries rather than duplicating 5, so the default
  // order 0 to 7 becomes 5,1,2,3,4,0,6,7 and remains a permutation.
  properties.ChooseHead(0, 5);
  const Bytes record = Accepted(properties);
  // The slice runs to the record's end, so the head order must be its last eight bytes.
  EXPECT_EQ(Bytes(record.begin() + field::kHeadOrder, record.end()), (Bytes{5, 1, 2, 3, 4, 0, 6, 7}));
}

TEST(CobaltSettings, DotSizeDecidesTheDropSizesWritten) {
  for (const int dotSize : {0, 1, 2, 3}) {
    SCOPED_TRACE(dotSize);
    const RecordBytes silk = Settings("Silk", 720, dotSize);
    const std::vector<CalibrationListEntry> list{Calibration(silk, silk)};
    CobaltProperties properties(silk, list);
    const Bytes record = Accepted(properties);
    // Dot size 3 writes 3 to the dot setting byte and each of 0, 1 and 2 writes 1; the dot size
    // field itself keeps the value given.
    EXPECT_EQ(record[devmode::kDotSettingOffset], dotSize == 3 ? 3 : 1);
    EXPECT_EQ(record[field::kDotSize], dotSize);
    EXPECT_EQ(platform::loadLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset), 600);
    EXPECT_EQ(platform::loadLE<std::int16_t>(record, devmode::kVerticalResolutionOffset), 720);
    EXPECT_EQ(record[devmode::kChannelCountOffset], 8);
    EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(record)).calibrationName(), "Silk");
  }
}

TEST(CobaltSettings, NewCalibrationName) {
  const RecordBytes silk = Settings("Silk", 360, 3);
  const std::vector<CalibrationListEntry> list{Calibration(silk, silk)};
  RecordBytes record = cobalt::DefaultRecord("Toshin 2030");
  platform::storeLE<std::int32_t>(record, devmode::kFlagsOffset, devmode::kFlagNewCalibration);
  CobaltProperties properties(record, list);
  // The new-calibration flag makes the dialog ask for a name, and OK stays off until an acceptable
  // one is entered.
  EXPECT_TRUE(properties.view().newCalibration);
  EXPECT_FALSE(properties.view().okEnabled);

  // A 41-character entry is cut to 40 and flagged as too long, yet the cut name counts as valid,
  // so OK turns on.
  const printer_properties::NameEdit tooLong = properties.EditName(std::string(41, 'n'));
  EXPECT_TRUE(tooLong.tooLong);
  EXPECT_EQ(tooLong.shown, std::string(40, 'n'));
  EXPECT_TRUE(properties.view().okEnabled);

  // Existing names are compared without regard to case, so sILK clashes with Silk; being short, it
  // is not flagged as too long.
  EXPECT_FALSE(properties.EditName("sILK").tooLong);
  EXPECT_FALSE(properties.view().okEnabled);  // taken, whatever the letter case
  properties.EditName("Cotton");
  EXPECT_TRUE(properties.view().okEnabled);
}

TEST(CobaltSettings, ReloadedOriginalSettingsAreComparedAfterwards) {
  // The calibration is used at 720 dpi with medium dots; it was made at 360 dpi, variable.
  const std::vector<CalibrationListEntry> list{
      Calibration(Settings("Silk", 720, 1), Settings("Silk", 360, 3))};
  // The resolution items run 360, 540, 720 from index 0, so the working record's 720 dpi selects
  // index 2 while the original's 360 dpi is index 0.
  CobaltProperties properties(Settings("Silk", 720, 1), list);
  properties.ChooseCalibration("Silk");
  EXPECT_EQ(properties.view().choices[0].selected, 2);

  // Reloading takes resolution and dot size from the original record, so Accept then writes dot
  // size 3 and a dot setting of 3.
  properties.ReloadOriginalSettings();
  EXPECT_EQ(properties.view().choices[0].selected, 0);
  Bytes record = Accepted(properties);
  EXPECT_EQ(record[field::kDotSize], 3);
  EXPECT_EQ(record[devmode::kDotSettingOffset], 3);

  // 540 dpi differs from the original 360, so the record is marked; returning to index 0 clears
  // the mark, showing it is recomputed on each Accept rather than kept once set.
  properties.SetChoice(CobaltProperties::kResolutionChoice, 1);
  record = Accepted(properties);
  EXPECT_TRUE(Marked(record));
  EXPECT_EQ(platform::loadLE<std::int16_t>(record, devmode::kVerticalResolutionOffset), 540);
  properties.SetChoice(CobaltProperties::kResolutionChoice, 0);
  EXPECT_FALSE(Marked(Accepted(properties)));
  // The direction is no print parameter of the calibration.
  properties.SetChoice(CobaltProperties::kDirectionChoice, 0);
  // Direction 0 is written to its own field without setting the mark.
  record = Accepted(properties);
  EXPECT_FALSE(Marked(record));
  EXPECT_EQ(record[field::kDirection], 0);
}

}  // namespace
