// heron_driver's settings: the defaults per model, the port settings and the job switches
// in the settings store, and the two dialogs' rules without a display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_properties.h"
#include "drivers/heron_driver/heron_settings.h"
#include "drivers/heron_driver/port_setup.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace {

using heron::HeronProperties;
using heron::RecordBytes;
namespace field = heron::field;

// Keeps the text of each error passed to showError, in order, so Accept has a message target to
// report to; the title argument is dropped.
class RecordingMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// Each model name picks its own channel count, model group and media width; a name not in the list
// still gets a record, with 6 channels, group 10 and width 0.
TEST(HeronSettings, DefaultsFollowTheModelName) {
  struct Case {
    const char* model;
    int channels, group, width;
  };
  const Case cases[] = {{"Roland SJ-745", 6, 10, 1800},   {"Roland FJ-540", 6, 10, 1300},
                        {"Roland FP-740.4C", 4, 29, 1800}, {"Roland XJ-640", 6, 38, 1600},
                        {"Roland LEC-330", 6, 39, 736},    {"Unknown", 6, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // The remaining fields are the same for every model, so they are checked against fixed values
    // rather than per case.
    const RecordBytes record = heron::DefaultRecord(c.model);
    const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
    EXPECT_EQ(head.modelName(), c.model);
    EXPECT_EQ(head.channelCount(), c.channels);
    EXPECT_EQ(head.modelGroup(), c.group);
    EXPECT_EQ(head.mediaWidth(), c.width);
    EXPECT_EQ(head.recordVersion(), 14);
    EXPECT_EQ(head.horizontalResolution(), 360);
    EXPECT_EQ(head.mediaLength(), 3000);
    EXPECT_EQ(head.capabilities(), 258);
    EXPECT_EQ(record[devmode::kCalibrationModeOffset], 4);
    // The head-order bytes end with the identity entry for the last channel: with 6 channels the
    // byte at kHeadOrder+5 holds 5, and with 4 channels the byte at kHeadOrder+3 holds 3.
    EXPECT_EQ(record[field::kHeadOrder + static_cast<std::size_t>(c.channels) - 1], c.channels - 1);
    // Every default record, including the one for the unknown name, must pass the same check the
    // print path applies.
    EXPECT_TRUE(heron::CheckPrintSettings(record).ok());
  }
}

TEST(HeronSettings, PortSettingsRoundTripAndCancelStoresThemUnchanged) {
  // The host is 70 characters, longer than the stored field can hold, so the read-back shows how
  // it is cut.
  const heron::PortSettings network{std::string(70, 'h'), heron::kNetworkPort};
  ASSERT_TRUE(heron::WritePortSettings("Roland SJ-740", network).ok());
  const heron::PortSettings stored = heron::ReadPortSettings("Roland SJ-740");
  EXPECT_EQ(stored.host, std::string(63, 'h'));  // the field keeps its NUL
  EXPECT_EQ(stored.kind, heron::kNetworkPort);
  // A value of another size reads as the parallel port.
  const std::uint8_t shortValue[3] = {'a', 0, 1};
  // The raw write reports 1 for the 3-byte value, and the reader then falls back to a
  // default-constructed PortSettings rather than failing.
  ASSERT_EQ(WriteIOSetup("Roland SJ-540", shortValue), 1);
  EXPECT_EQ(heron::ReadPortSettings("Roland SJ-540"), heron::PortSettings{});

  // Cancel writes back what was stored; OK what the dialog ended with.
  EXPECT_EQ(heron::RunPortSetup("Roland SJ-740", [](const heron::PortSettings&) { return std::nullopt; }), 0);
  EXPECT_EQ(heron::ReadPortSettings("Roland SJ-740"), stored);
  // This callback stands for OK: whatever settings the model holds when it returns are stored,
  // here the parallel port after ChooseParallel.
  heron::RunPortSetup("Roland SJ-740", [](const heron::PortSettings& shown) {
    heron::PortSetupModel dialog(shown);
    dialog.ChooseParallel();
    return std::optional(dialog.settings());
  });
  EXPECT_EQ(heron::ReadPortSettings("Roland SJ-740"), heron::PortSettings{});
  // The raw models take the stream on port 9100.
  EXPECT_TRUE(heron::TakesRawNetworkStream("Roland LEC-540"));
  EXPECT_FALSE(heron::TakesRawNetworkStream("Roland FJ-740"));
}

TEST(HeronSettings, JobSwitchesTakeOverTheirFormerNames) {
  // The store and ReadJobSwitches must see the same settings, which is why the store is built from
  // the environment.
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  constexpr std::string_view kKey = R"(SOFTWARE\QVR)";
  // With neither name stored, packBits reads as 1 and multiThread as 0.
  EXPECT_EQ(heron::ReadJobSwitches().packBits, 1u);
  EXPECT_EQ(heron::ReadJobSwitches().multiThread, 0u);
  // Values written under the former names are read as the switches and copied to the current name,
  // as the check on VX2_PackbitsCompression shows.
  ASSERT_TRUE(store.setDword(kKey, "Packbits_compression", 2).ok());
  ASSERT_TRUE(store.setDword(kKey, "Multi_thread", 1).ok());
  const heron::JobSwitches migrated = heron::ReadJobSwitches();
  EXPECT_EQ(migrated.packBits, 2u);
  EXPECT_EQ(migrated.multiThread, 1u);
  EXPECT_EQ(store.readDword(kKey, "VX2_PackbitsCompression"), 2u);
  // The current name wins once it exists.
  ASSERT_TRUE(store.setDword(kKey, "VX2_MultiThread", 0).ok());
  EXPECT_EQ(heron::ReadJobSwitches().multiThread, 0u);
}

TEST(HeronSettings, PortDialogLogic) {
  heron::PortSetupModel dialog({"printer.local", heron::kNetworkPort});
  // EditHost returns the text it kept: 64 x's plus a two-byte character come back as 63 x's, so
  // the cut is made in bytes at the field's limit.
  EXPECT_EQ(dialog.EditHost(std::string(64, 'x') + "\xc3\xa9"), std::string(63, 'x'));
  // Choosing the network port again keeps the edited host instead of restoring the initial one.
  dialog.ChooseNetwork();
  EXPECT_EQ(dialog.settings().host, std::string(63, 'x'));
  // Choosing parallel resets the whole settings value to its default, host included.
  dialog.ChooseParallel();
  EXPECT_EQ(dialog.settings(), heron::PortSettings{});
}

// A listed calibration of an SJ-740 made at `resolution` with `dotSize`.
CalibrationListEntry Calibration(std::string_view name, int resolution, int dotSize, int passes = 0) {
  // Every listed calibration starts from the SJ-740 default record, so only name, resolution, dot
  // size and passes differ between entries.
  RecordBytes settings = heron::DefaultRecord("Roland SJ-740");
  DevmodeView(settings).setCalibrationName(name);
  settings[field::kResolution] = static_cast<std::uint8_t>(resolution);
  settings[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  settings[field::kPasses] = static_cast<std::uint8_t>(passes);
  CalibrationListEntry entry;
  entry.settings.assign(settings.begin(), settings.end());
  // initialSettings starts as a copy of settings, so the entry begins with no edits of its own.
  entry.initialSettings = entry.settings;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
  // Six names are set, one per head slot that the SJ-740 default uses.
  for (std::size_t i = 0; i < 6; ++i) entry.headNames[i] = inks[i];
  return entry;
}

// Reads the parameters-changed bit from the dialog's current record, not from the calibration
// entry.
bool ParametersChanged(const HeronProperties& properties) {
  return (ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).flags() &
          devmode::kFlagParametersChanged) != 0;
}

TEST(HeronSettings, DialogKeepsACalibrationsKindOfDrops) {
  struct Case {
    const char* name;
    int originalDots;
    HeronProperties::ChoiceIndex choice;
    int value;
    int resolution, dotSize;
    bool changed;
  };
  // Read each case as: calibration drop kind, box changed, value set, then the resolution and dot
  // size expected after Accept. For example, a variable calibration at resolution 12 that is set
  // to 15 stays at 12 with variable drops and no change flag, while a large-drop calibration set
  // to 15 takes it and raises the flag.
  const Case cases[] = {
      {"variable keeps its resolution off 1440", heron::kVariable, HeronProperties::kResolutionChoice, 15, 12, heron::kVariable, false},
      {"variable moves to another resolution", heron::kVariable, HeronProperties::kResolutionChoice, 0, 0, heron::kVariable, true},
      {"variable stays variable", heron::kVariable, HeronProperties::kDotSizeChoice, heron::kSmall, 12, heron::kVariable, false},
      {"fixed never takes variable", heron::kLarge, HeronProperties::kDotSizeChoice, heron::kVariable, 12, heron::kLarge, false},
      {"fixed takes 1440", heron::kLarge, HeronProperties::kResolutionChoice, 15, 15, heron::kLarge, true},
      {"fixed takes another size", heron::kLarge, HeronProperties::kDotSizeChoice, heron::kMedium, 12, heron::kMedium, true},
      {"direction changes no colour", heron::kLarge, HeronProperties::kDirectionChoice, 1, 12, heron::kLarge, false},
      {"carriage speed changes no colour", heron::kLarge, HeronProperties::kCarriageSpeedChoice, 5, 12, heron::kLarge, false},
      {"density changes colour", heron::kLarge, HeronProperties::kDensityChoice, heron::kHigh, 12, heron::kLarge, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CalibrationListEntry> list{Calibration("Glossy", 12, c.originalDots)};
    HeronProperties properties(heron::DefaultRecord("Roland SJ-740"), list);
    properties.ChooseCalibration("Glossy");
    // The dot-size box is disabled exactly when the chosen calibration uses variable drops, so the
    // drop kind cannot be switched there.
    EXPECT_EQ(properties.view().choices[HeronProperties::kDotSizeChoice].enabled, c.originalDots != heron::kVariable);
    properties.SetChoice(c.choice, c.value);
    RecordingMessages messages;
    ASSERT_TRUE(properties.Accept(messages));
    const std::vector<std::uint8_t>& record = properties.record();
    EXPECT_EQ(record[field::kResolution], c.resolution);
    EXPECT_EQ(record[field::kDotSize], c.dotSize);
    // The dot-setting byte follows the final dot size: 3 for variable drops and 1 for any fixed
    // size.
    EXPECT_EQ(record[devmode::kDotSettingOffset], c.dotSize == heron::kVariable ? 3 : 1);
    const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
    // The head's scan and feed resolutions are taken from kResolutions at the final resolution
    // index, so they follow any move Accept allowed.
    EXPECT_EQ(head.horizontalResolution(), heron::kResolutions[static_cast<std::size_t>(c.resolution)].scan);
    EXPECT_EQ(head.verticalResolution(), heron::kResolutions[static_cast<std::size_t>(c.resolution)].feed);
    EXPECT_EQ(ParametersChanged(properties), c.changed);
    // No case renames the calibration; its name survives every accepted edit.
    EXPECT_EQ(head.calibrationName(), "Glossy");
  }
}

TEST(HeronSettings, PassesNotOfferedShowDefaultUntilTheNextChange) {
  const std::vector<CalibrationListEntry> list{Calibration("Matte", 0, heron::kLarge, 4)};
  HeronProperties properties(heron::DefaultRecord("Roland SJ-740"), list);
  properties.ChooseCalibration("Matte");
  // The passes list offers eight entries here, and index 4 shows the calibration's 4 passes.
  printer_properties::Choice passes = properties.view().choices[HeronProperties::kPassesChoice];
  EXPECT_EQ(passes.items, (std::vector<std::string>{"default", "1 passes", "2 passes", "3 passes", "4 passes",
                                                    "5 passes", "6 passes", "8 passes"}));
  EXPECT_EQ(passes.selected, 4);
  // 450x360 offers no 4 passes: "default" is shown, the value is kept...
  properties.SetChoice(HeronProperties::kResolutionChoice, 3);
  passes = properties.view().choices[HeronProperties::kPassesChoice];
  EXPECT_EQ(passes.items.size(), 6u);
  EXPECT_EQ(passes.selected, 0);
  EXPECT_EQ(properties.passes(), 4);
  // ...until another print-method box changes.
  properties.SetChoice(HeronProperties::kOverprintChoice, 1);
  EXPECT_EQ(properties.passes(), 0);
  // Box indexes are not pass counts: index 5 is "6 passes", since the list skips 7.
  properties.SetChoice(HeronProperties::kPassesChoice, 5);  // "6 passes"
  EXPECT_EQ(properties.passes(), 6);
}

TEST(HeronSettings, HeadSwapsStayAPermutationAndFitTheRecord) {
  const std::vector<CalibrationListEntry> list{Calibration("Matte", 0, heron::kLarge)};
  RecordBytes host = heron::DefaultRecord("Roland SJ-740");
  // Density and carriage speed in the host record match the values set below, so a head write that
  // ran past the six head bytes would show up in them.
  host[field::kDensity] = heron::kLow;
  host[field::kCarriageSpeed] = 6;
  HeronProperties properties(host, list);
  properties.ChooseCalibration("Matte");
  properties.SetChoice(HeronProperties::kDensityChoice, heron::kLow);
  properties.SetChoice(HeronProperties::kCarriageSpeedChoice, 6);
  properties.ChooseHead(0, 2);
  // ChooseHead(0, 2) swaps two heads, which puts plane 0 in slot 2; choosing the same pair again
  // restores the order 0 to 5.
  EXPECT_EQ(properties.view().heads[2].selected, 0);
  properties.ChooseHead(2, 2);  // the same two heads swapped back
  RecordingMessages messages;
  ASSERT_TRUE(properties.Accept(messages));
  const std::vector<std::uint8_t>& record = properties.record();
  for (int plane = 0; plane < 6; ++plane) EXPECT_EQ(record[field::kHeadOrder + static_cast<std::size_t>(plane)], plane);
  // The six head bytes end before the density and carriage speed.
  EXPECT_EQ(record[field::kDensity], heron::kLow);
  EXPECT_EQ(record[field::kCarriageSpeed], 6);
  // Slot 6 stays hidden, since the SJ-740 record uses six heads.
  EXPECT_FALSE(properties.view().headVisible[6]);
}

TEST(HeronSettings, NewCalibrationAtTheFinestResolutionTakesSmallDrops) {
  RecordBytes host = heron::DefaultRecord("Roland SJ-740");
  // The new-calibration flag opens the dialog without any listed calibration, so the dot-size box
  // begins enabled.
  DevmodeView(host).setFlags(devmode::kFlagNewCalibration);
  HeronProperties properties(host, {});
  EXPECT_TRUE(properties.view().choices[HeronProperties::kDotSizeChoice].enabled);
  // The finest resolution forces small drops and disables the dot-size box, so no other size can
  // be picked there.
  properties.SetChoice(HeronProperties::kResolutionChoice, heron::kFinestResolution);
  const printer_properties::Choice dots = properties.view().choices[HeronProperties::kDotSizeChoice];
  EXPECT_EQ(dots.selected, heron::kSmall);
  EXPECT_FALSE(dots.enabled);
}

}  // namespace
