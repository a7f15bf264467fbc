// The calibration picker over a store of synthetic calibrations: the filters the
// application's commands use, engraving calibrations, and the current calibration's
// selection.
#include "caltools/calibration_picker/calibration_picker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_set_helpers.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/engraving_calibration.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using namespace caltools;
using calibration_test::SyntheticCalibration;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Each test starts from the folder the base fixture sets up. Write adds one synthetic calibration
// with the given name, version and step (state), and ListCalibrations reads the folder back into
// the store the picker is opened on.
class CalibrationPickerTest : public calibration_test::CalibrationFolderTest {
 protected:
  static void Write(const std::string& name, std::int32_t version, std::int32_t state) {
    SyntheticCalibration::Options options;
    options.name = name;
    options.version = version;
    options.state = state;
    SyntheticCalibration::Write(options);
  }

  // Records every message the picker shows, so a test can check that none appeared, or exactly
  // which one did.
  RecordingDialogServices services;
  CalibrationPicker picker;
};

TEST_F(CalibrationPickerTest, FiltersByStepAndVersion) {
  Write("v560 step 4", 560, 4);
  Write("v560 step 5", 560, 5);
  Write("v640 step 1", 640, 1);
  Write("v640 step 2", 640, 2);
  Write("v700 step 2", 700, 2);
  Write("v700 step 3", 700, 3);
  // An engraving calibration is written too; it appears in none of the expected lists, not even
  // the unfiltered one.
  SyntheticCalibration::Write(calibration_test::EngravingCalibrationOptions("Engraving"));
  // A folder below version 600 takes its step from legacy files the synthetic folder
  // does not write: the entries carry the step their names give.
  auto store = ListCalibrations();
  for (const auto& [name, state] : {std::pair{"v560 step 4", 4}, std::pair{"v560 step 5", 5}}) {
    const CalibrationListEntry* entry = FindCalibrationByText(name, store);
    ASSERT_NE(entry, nullptr) << name;
    // The entry is patched in place through its index: it points into store's own buffer, so entry
    // - store.data() is its position.
    store[static_cast<std::size_t>(entry - store.data())].state = state;
  }
  struct Case {
    const char* what;
    CalibrationFilter filter;
    std::vector<std::string> listed;
  };
  // Each filter is {step, version}, and each list is the exact set and order names() must show.
  // The empty filter lists every calibration except the engraving one.
  const std::vector<Case> cases = {
      {"chart reading (3, 600)", {3, 600}, {"v700 step 3"}},
      {"settings (-2, 0)", {-2, 0}, {"v560 step 5", "v640 step 2", "v700 step 2", "v700 step 3"}},
      {"density test (1, 600)", {1, 600}, {"v640 step 1", "v640 step 2", "v700 step 2", "v700 step 3"}},
      {"calibration builder (no filter)",
       {},
       {"v560 step 4", "v560 step 5", "v640 step 1", "v640 step 2", "v700 step 2", "v700 step 3"}},
  };
  for (const Case& c : cases) {
    // One picker is reused: each Open reports success and refills names() for its filter.
    ASSERT_TRUE(picker.Open(services, store, "", c.filter)) << c.what;
    EXPECT_THAT(picker.names(), ElementsAreArray(c.listed)) << c.what;
  }
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(CalibrationPickerTest, OkWaitsForASelectionWhenTheCurrentCalibrationFailsTheFilter) {
  Write("Silk", 700, 2);
  Write("Cotton", 700, 4);
  const auto store = ListCalibrations();

  // Cotton at step 4 passes (3, 600) and Silk at step 2 does not, so nothing is preselected (-1).
  // OK stays off until Select(0) picks the only listed name.
  ASSERT_TRUE(picker.Open(services, store, "silk", {3, 600}));
  EXPECT_EQ(picker.selected(), -1);
  EXPECT_FALSE(picker.okEnabled());
  EXPECT_EQ(picker.chosenName(), "");
  picker.Select(0);
  EXPECT_TRUE(picker.okEnabled());
  EXPECT_EQ(picker.chosenName(), "Cotton");

  // Under (1, 600) Silk passes, so it is preselected and OK is enabled at once.
  ASSERT_TRUE(picker.Open(services, store, "Silk", {1, 600}));
  EXPECT_TRUE(picker.okEnabled());
  EXPECT_EQ(picker.chosenName(), "Silk");
}

TEST_F(CalibrationPickerTest, AnEmptyStoreEndsThePickerWithItsMessage) {
  // With no calibrations, Open returns false, shows the no-calibration text as an error and leaves
  // the list empty.
  EXPECT_FALSE(picker.Open(services, ListCalibrations(), "", {}));
  EXPECT_EQ(services.LastMessage(), kNoCalibrationText);
  EXPECT_EQ(services.messages.back().icon, MessageIcon::kError);
  EXPECT_THAT(picker.names(), IsEmpty());
}

}  // namespace
