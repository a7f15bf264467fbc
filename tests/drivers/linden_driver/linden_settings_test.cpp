// linden_driver's settings: its defaults, capabilities and the settings dialog's rules
// without a display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/linden_driver/linden_models.h"
#include "drivers/linden_driver/linden_properties.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace {

using linden::LindenProperties;
using linden::RecordBytes;
namespace field = linden::field;

// Fails the running test with the message text, so any error the dialog reports during Accept
// shows up as a test failure instead of passing silently.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

// Builds a one-entry calibration from DE-Vid's default record, named "Silk", with the given
// resolution index and dot size, and with seven heads named "Ink 1" to "Ink 7"; initialSettings
// starts equal to settings.
CalibrationListEntry Calibration(int resolution, int dotSize) {
  RecordBytes settings = linden::DefaultRecord("DE-Vid");
  DevmodeView(settings).setCalibrationName("Silk");
  settings[field::kResolutionIndex] = static_cast<std::uint8_t>(resolution);
  settings[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  // The record's horizontal and vertical dpi are stored little-endian as 16-bit values from DpiOf,
  // so they match the resolution index written above.
  const linden::Dpi dpi = linden::DpiOf(resolution);
  platform::storeLE<std::int16_t>(settings, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(dpi.horizontal));
  platform::storeLE<std::int16_t>(settings, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(dpi.vertical));
  CalibrationListEntry entry;
  entry.settings.assign(settings.begin(), settings.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  for (std::size_t i = 0; i < 7; ++i) entry.headNames[i] = "Ink " + std::to_string(i + 1);
  return entry;
}

// The host's record: the calibration's own settings.
RecordBytes RecordOf(const CalibrationListEntry& calibration) {
  // Copies exactly record.size() bytes, so the calibration's settings must be at least that long;
  // entries built by Calibration are, since they come from a RecordBytes.
  RecordBytes record{};
  std::copy_n(calibration.settings.begin(), record.size(), record.begin());
  return record;
}

// Accept must succeed; the answer is whether the accepted record's flags have the
// parameters-changed bit set.
bool Changed(LindenProperties& properties) {
  NoMessages messages;
  EXPECT_TRUE(properties.Accept(messages));
  return (ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).flags() &
          devmode::kFlagParametersChanged) != 0;
}

TEST(LindenSettings, DefaultRecord) {
  const RecordBytes record = linden::DefaultRecord("Epson 4000");
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  EXPECT_EQ(head.channelCount(), 7);
  EXPECT_EQ(head.modelGroup(), 20);
  EXPECT_EQ(head.mediaWidth(), 435);
  EXPECT_EQ(head.horizontalResolution(), 1440);
  EXPECT_EQ(head.recordVersion(), 12);
  // The seventh head-order byte holds 6.
  EXPECT_EQ(record[field::kHeadOrder + 6], 6);
  EXPECT_EQ(record[159], 0);
  EXPECT_TRUE(linden::CheckPrintSettings(record).ok());
}

// Each case starts from a fresh calibration and dialog, and its steps run in order on the same
// dialog, so a step's change flag reflects every earlier step. For example, at 720x720 Normal,
// picking kVariableLarge and then kUltraMicro leaves Normal selected and no change, picking
// kDouble is kept and flagged, and the later direction step still reports a change.
TEST(LindenSettings, TheDialogKeepsWhatTheCalibrationCanPrint) {
  struct Step {
    LindenProperties::ChoiceIndex choice;
    int value;
    int resolution, dotSize;
    bool changed;
  };
  struct Case {
    const char* name;
    int resolution, dotSize;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"finest resolution refused",
       linden::k1440x720,
       linden::kNormal,
       {{LindenProperties::kResolutionChoice, linden::k2880x1440, linden::k1440x720, linden::kNormal, false}}},
      {"dot families and Ultra Micro",
       linden::k720x720,
       linden::kNormal,
       {{LindenProperties::kDotSizeChoice, linden::kVariableLarge, linden::k720x720, linden::kNormal, false},
        {LindenProperties::kDotSizeChoice, linden::kUltraMicro, linden::k720x720, linden::kNormal, false},
        {LindenProperties::kDotSizeChoice, linden::kDouble, linden::k720x720, linden::kDouble, true},
        {LindenProperties::kDirectionChoice, 1, linden::k720x720, linden::kDouble, true}}},
      {"direction alone",
       linden::k720x720,
       linden::kNormal,
       {{LindenProperties::kDirectionChoice, 1, linden::k720x720, linden::kNormal, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CalibrationListEntry> list{Calibration(c.resolution, c.dotSize)};
    LindenProperties properties(RecordOf(list[0]), list);
    for (const Step& step : c.steps) {
      // After each choice, the view shows which resolution and dot size the dialog kept.
      properties.SetChoice(step.choice, step.value);
      const printer_properties::View view = properties.view();
      EXPECT_EQ(view.choices[LindenProperties::kResolutionChoice].selected, step.resolution);
      EXPECT_EQ(view.choices[LindenProperties::kDotSizeChoice].selected, step.dotSize);
      // Changed calls Accept after every step, so Accept runs repeatedly on the same dialog.
      EXPECT_EQ(Changed(properties), step.changed);
    }
  }
}

TEST(LindenSettings, AtTheFinestResolutionNothingButTheDirectionChanges) {
  // The calibration is at kMicro with 2880x1440, the resolution the first case refuses to switch
  // to.
  const std::vector<CalibrationListEntry> list{Calibration(linden::k2880x1440, linden::kMicro)};
  LindenProperties properties(RecordOf(list[0]), list);
  const printer_properties::View view = properties.view();
  EXPECT_FALSE(view.choices[LindenProperties::kResolutionChoice].enabled);
  EXPECT_FALSE(view.choices[LindenProperties::kDotSizeChoice].enabled);
  EXPECT_TRUE(view.choices[LindenProperties::kDirectionChoice].enabled);
  // Heads 0 to 6 are visible and the eighth is hidden, matching the calibration's seven head
  // names.
  EXPECT_TRUE(view.headVisible[6]);
  EXPECT_FALSE(view.headVisible[7]);
  NoMessages messages;
  ASSERT_TRUE(properties.Accept(messages));
  EXPECT_EQ(properties.record()[159], 0);  // seven head-order bytes only
  // Accepting keeps the record's dot setting at 1.
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).dotSetting(), 1);
}

}  // namespace
