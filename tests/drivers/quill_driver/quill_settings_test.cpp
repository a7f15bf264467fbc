// quill_driver's settings: the defaults per model, the conversion of records older
// layouts of the plug-in wrote, and the settings dialog's rules without a display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_properties.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace {

using quill::QuillProperties;
using quill::RecordBytes;
namespace field = quill::field;

// Keeps each error text the properties report, dropping the first argument, so a test can read
// back what the dialog would have shown.
class RecordingMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// Each model name sets its own channel count, model group and media width; the version (96), the
// 720 dpi horizontal resolution and head-order byte 7 come out the same for every listed model.
TEST(QuillSettings, DefaultsFollowTheModelName) {
  struct Case {
    const char* model;
    int channels, group, width;
  };
  const Case cases[] = {{"Mimaki Tx3-1600", 8, 3, 1600},    {"QVR-Cromos", 8, 4, 0},
                        {"Mimaki JV4-180", 6, 5, 1800},     {"Mimaki JV3-250.4C", 4, 5, 2500},
                        {"Mimaki JV22-130.6C", 6, 16, 1300}, {"Mimaki JV4-130.RB", 6, 5, 1300}};
  for (const Case& c : cases) {
    const RecordBytes record = quill::DefaultRecord(c.model);
    const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
    EXPECT_EQ(head.modelName(), c.model);
    EXPECT_EQ(head.channelCount(), c.channels) << c.model;
    EXPECT_EQ(head.modelGroup(), c.group) << c.model;
    EXPECT_EQ(head.mediaWidth(), c.width) << c.model;
    EXPECT_EQ(head.recordVersion(), 96);
    EXPECT_EQ(head.horizontalResolution(), 720);
    EXPECT_EQ(record[field::kHeadOrder + 7], 7);
  }
}

// Each case writes a record version, a dot size and the bytes at 160, 164 and 168 into a default
// record, then runs the conversion on it. An accepted record ends at version 96 with extended set
// to 1. A refused one keeps its version, dot size and extended byte.
TEST(QuillSettings, OlderLayoutsAreConverted) {
  struct Case {
    int version;
    std::uint8_t dotSize, byte160, byte164, byte168;
    bool accepted;
    std::uint8_t expectedDot, expectedExtended;
  };
  // Version 96 leaves dot size 5 as it is. Versions 356 and 360 turn dot size 5 into 2, and
  // version 364 keeps it.
  const Case cases[] = {
      {96, 5, 1, 0, 0, true, 5, 1},
      {356, 5, 1, 0, 0, true, 2, 1},
      {360, 5, 0, 1, 0, true, 2, 1},
      {364, 5, 0, 0, 1, true, 5, 1},  // keeps a dot size above 3
      {100, 5, 0, 1, 1, false, 5, 0},  // refused and left as it was
  };
  for (const Case& c : cases) {
    RecordBytes record = quill::DefaultRecord("Mimaki Tx2-1600");
    // The version is stored as a little-endian 16-bit value at the same offset the head view reads
    // it from.
    platform::storeLE<std::int16_t>(record, devmode::kRecordVersionOffset, static_cast<std::int16_t>(c.version));
    record[field::kDotSize] = c.dotSize;
    record[160] = c.byte160;
    record[164] = c.byte164;
    record[168] = c.byte168;
    EXPECT_EQ(quill::ConvertOlderRecord(record), c.accepted) << c.version;
    EXPECT_EQ(record[field::kDotSize], c.expectedDot) << c.version;
    EXPECT_EQ(record[field::kExtended], c.expectedExtended) << c.version;
    // A converted record reads back as version 96, so a second conversion would meet it as
    // current.
    EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(record)).recordVersion(), c.accepted ? 96 : c.version);
  }
}

// A listed calibration of a JV4 printed at `resolution` with large dots.
CalibrationListEntry Calibration(std::string_view name, int horizontal, int vertical, int extended) {
  RecordBytes settings = quill::DefaultRecord("Mimaki JV4-160");
  DevmodeView(settings).setCalibrationName(name);
  platform::storeLE<std::int16_t>(settings, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(horizontal));
  platform::storeLE<std::int16_t>(settings, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(vertical));
  settings[field::kExtended] = static_cast<std::uint8_t>(extended);
  CalibrationListEntry entry;
  entry.settings.assign(settings.begin(), settings.end());
  // The dialog measures changes against initialSettings, so starting it equal to settings makes a
  // freshly chosen calibration count as unchanged.
  entry.initialSettings = entry.settings;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
  for (std::size_t i = 0; i < 6; ++i) entry.headNames[i] = inks[i];
  return entry;
}

// Accepting is expected to succeed. The answer is whether Accept set kFlagParametersChanged in the
// record's flags word.
bool ParametersChanged(QuillProperties& properties) {
  RecordingMessages messages;
  EXPECT_TRUE(properties.Accept(messages));
  return (ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).flags() &
          devmode::kFlagParametersChanged) != 0;
}

TEST(QuillSettings, DialogTracksChangesAgainstTheCalibrationsOriginal) {
  const std::vector<CalibrationListEntry> list{Calibration("Fine", 360, 360, 1)};
  RecordBytes record = quill::DefaultRecord("Mimaki JV4-160");
  QuillProperties properties(record, list);
  // "Fine" holds 360x360 with extended 1, and the resolution choice shows this as k360x720, with 4
  // passes listed first.
  properties.ChooseCalibration("Fine");
  printer_properties::View view = properties.view();
  EXPECT_EQ(view.choices[QuillProperties::kResolutionChoice].selected, quill::k360x720);
  EXPECT_EQ(view.choices[QuillProperties::kPassesChoice].items.front(), "4 passes");
  // A JV4 lists 4 dot sizes, where a Tx model lists 6.
  EXPECT_EQ(view.choices[QuillProperties::kDotSizeChoice].items.size(), 4u);  // not a Tx
  // Six ink names are listed, so heads 0 to 5 are shown and head 6 is not.
  EXPECT_TRUE(view.headVisible[5]);
  EXPECT_FALSE(view.headVisible[6]);

  // Changing the direction alone does not raise the parameters-changed flag, while a resolution
  // change does.
  properties.SetChoice(QuillProperties::kDirectionChoice, 1);
  EXPECT_FALSE(ParametersChanged(properties));
  // Choosing k360x540 writes 360 and 540 into the record with extended 0, and the first passes
  // entry becomes "3 passes".
  properties.SetChoice(QuillProperties::kResolutionChoice, quill::k360x540);
  EXPECT_EQ(properties.view().choices[QuillProperties::kPassesChoice].items.front(), "3 passes");
  EXPECT_TRUE(ParametersChanged(properties));
  const ConstDevmodeView head{std::span<const std::uint8_t>(properties.record())};
  EXPECT_EQ(head.horizontalResolution(), 360);
  EXPECT_EQ(head.verticalResolution(), 540);
  EXPECT_EQ(properties.record()[field::kExtended], 0);
  EXPECT_EQ(properties.record()[field::kDirection], 1);

  // Variable drops cannot print a calibration made with large ones.
  properties.SetChoice(QuillProperties::kDotSizeChoice, quill::kVariable);
  // Asking for variable dots leaves the selection on large.
  EXPECT_EQ(properties.view().choices[QuillProperties::kDotSizeChoice].selected, quill::kLarge);
}

TEST(QuillSettings, TxModelsOfferTheirOwnDotSizes) {
  const RecordBytes record = quill::DefaultRecord("Mimaki Tx2-1600");
  // With an empty calibration list, the dot sizes come from the Tx model alone.
  QuillProperties properties(record, {});
  const printer_properties::Choice dots = properties.view().choices[QuillProperties::kDotSizeChoice];
  ASSERT_EQ(dots.items.size(), 6u);
  EXPECT_EQ(dots.items[5], "High density");
}

}  // namespace
