/*
 * Fixture for tests that drive the instrument layer against a simulated device mapped as COM2.
 * Construction resets the layer's state and installs a clock that returns the fixture's `now` and
 * records pauses instead of sleeping. startInstrument starts a simulator and writes its device
 * path into the port settings. pressAndMeasure then waits for the simulator to act before asking
 * the layer for a reading. The destructor resets the layer again and removes the settings the
 * cases wrote.
 */
#include "tests/caltools/simulated_instrument.h"

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"
#include "foundation/inks/ink_table.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/support/wait_for.h"

namespace caltools_test {
namespace {

// Key under which the reply limit is stored. The destructor deletes it, so one case's limit does
// not carry into the next.
constexpr char kVendorKey[] = R"(SOFTWARE\QVR)";

}  // namespace

simulation::Sheet SmallSheet() {
  std::vector<std::uint8_t> ids;
  // Each ink name is assumed to be known, since the lookup result is dereferenced without a check.
  for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) ids.push_back(*FindInkId(ink));
  const simulation::PrintingModel model(ids);
  // One row per patch with an amount from 0 to 255 per ink. The all-zero row is bare paper.
  const std::vector<std::vector<std::uint8_t>> amounts = {
      {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 180, 0, 0}, {0, 0, 90, 0}, {200, 160, 40, 120}};
  return simulation::PrintSheet(model, amounts);
}

SimulatedInstrumentTest::SimulatedInstrumentTest() {
  caltools::ResetSpectroState();
  // Both lambdas capture `this`, so the layer reads the fixture's `now` as the test moves it, and
  // every pause is appended to `pauses`.
  caltools::SetSpectroClock(
      {[this] { return now; }, [this](std::chrono::milliseconds pause) { pauses.push_back(pause); }});
}

SimulatedInstrumentTest::~SimulatedInstrumentTest() {
  caltools::ResetSpectroState();
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  (void)store.deleteValue(platform::kPortsSettingsKey, "COM" + std::to_string(kPort));
  (void)store.deleteValue(kVendorKey, "SpectroReplyLimitMs");
}

simulation::InstrumentSimulator& SimulatedInstrumentTest::startInstrument(int kind, simulation::Sheet sheet) {
  platform::Result<std::unique_ptr<simulation::InstrumentSimulator>> started =
      simulation::InstrumentSimulator::start(kind, std::move(sheet));
  EXPECT_TRUE(started) << started.error();
  instrument_ = std::move(*started);
  kind_ = kind;
  // The mapping can only be written once the simulator is running, because it needs the
  // simulator's device path.
  EXPECT_TRUE(platform::SettingsStore::fromEnvironment()
                  .setString(platform::kPortsSettingsKey, "COM" + std::to_string(kPort), instrument_->devicePath())
                  .ok());
  return *instrument_;
}

void SimulatedInstrumentTest::setReplyLimit(std::chrono::milliseconds limit) {
  EXPECT_TRUE(platform::SettingsStore::fromEnvironment()
                  .setDword(kVendorKey, "SpectroReplyLimitMs", static_cast<std::uint32_t>(limit.count()))
                  .ok());
}

int SimulatedInstrumentTest::pressAndMeasure(float* out) {
  // The handled count is taken before pressing, so the wait detects this press and not an earlier
  // one.
  const int handled = instrument_->pressesHandled();
  instrument_->press();
  EXPECT_TRUE(test_support::WaitFor([&] { return instrument_->pressesHandled() > handled; }));
  // The X-Rite and the Minolta send their readings unasked: wait until they are on the line.
  if (kind_ == 3 || kind_ == 4) {
    EXPECT_TRUE(test_support::WaitFor([] { return caltools::SpectroInputPending() != 0; }));
  }
  return caltools::MeasureSpectro(out);
}

}  // namespace caltools_test
