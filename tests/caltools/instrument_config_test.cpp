// The instrument configuration's rules: the lists, the stored port, and the test of every
// chosen model against a simulated Spectrolino on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_config/instrument_config.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools_test {
namespace {

using namespace caltools;

using instrument_test::kSpectrolino;
using instrument_test::kSpectrolinoKind;

class SpectroConfigTest : public SimulatedInstrumentTest {
 protected:
  SpectroConfigTest() {
    // The config lives in an optional so it can be built once `services` exists. Its callback
    // records the status text each time the status is shown, giving `shown` the order of the
    // texts.
    config.emplace(services, [this] { shown.push_back(config->statusText()); });
  }
  // Removes the COM3 port mapping that one test writes, so other tests do not see it.
  ~SpectroConfigTest() override {
    (void)platform::SettingsStore::fromEnvironment().deleteValue(platform::kPortsSettingsKey, "COM3");
  }

  RecordingDialogServices services;
  std::vector<std::string> shown;  // the status texts, as painted
  std::optional<SpectroConfig> config;
};

TEST_F(SpectroConfigTest, NotInstalledTouchesNoPort) {
  startInstrument(kSpectrolinoKind);
  config->Initialise(kSpectroNotInstalled, 0);
  EXPECT_EQ(config->models().front(), kSpectroNotInstalled);
  // The list holds "not installed" and then eight models, so the Spectrolino, second in the model
  // table, sits at index 2.
  EXPECT_EQ(config->models().size(), 9u);
  EXPECT_EQ(config->models()[2], kSpectrolino);
  EXPECT_EQ(config->selectedModel(), 0);
  EXPECT_EQ(config->status(), SpectroStatus::kNotInstalled);
  EXPECT_EQ(shown, std::vector<std::string>{"Not installed"});
  // Port 0 is raised to 1, which matches the first port entry.
  EXPECT_EQ(config->port(), 1) << "port 0 becomes 1";
  EXPECT_EQ(config->selectedPortEntry(), 0);
  EXPECT_TRUE(instrument().received().empty());
  // No probe is run for "not installed", so the wait cursor never shows.
  EXPECT_EQ(services.waitCursorShown, 0);

  // A name the list does not know selects the first entry.
  for (const char* stored : {"", "Gretag Spectrolino 2"}) {
    config->Initialise(stored, 1);
    EXPECT_EQ(config->selectedModel(), 0) << stored;
    EXPECT_EQ(config->modelName(), kSpectroNotInstalled);
  }
}

TEST_F(SpectroConfigTest, AFoundInstrumentIsClosedAgainAndPleaseWaitCameFirst) {
  startInstrument(kSpectrolinoKind);
  config->Initialise(kSpectrolino, kPort);
  EXPECT_EQ(config->selectedModel(), 2);
  // "Please wait" is shown before the probe, and the wait cursor is shown once and then taken away
  // again, leaving a depth of 0.
  EXPECT_EQ(shown, (std::vector<std::string>{"Please wait", "Found"}));
  EXPECT_EQ(config->status(), SpectroStatus::kFound);
  EXPECT_FALSE(instrument().received().empty());
  EXPECT_EQ(spectroState().openMarker, 0) << "the test leaves the instrument closed";
  EXPECT_EQ(services.waitCursorShown, 1);
  EXPECT_EQ(services.waitCursorDepth, 0);

  shown.clear();
  config->ChooseModel(kSpectroNotInstalled);
  EXPECT_EQ(shown, std::vector<std::string>{"Not installed"});
  EXPECT_EQ(config->modelName(), kSpectroNotInstalled);
}

TEST_F(SpectroConfigTest, AStoredThirdPortSelectsNoEntryAndIsTestedThere) {
  startInstrument(kSpectrolinoKind);
  // The instrument answers as COM3 only.
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  // COM3 points at the simulator and COM2 at a path that does not exist, so only port 3 can
  // answer.
  ASSERT_TRUE(store.setString(platform::kPortsSettingsKey, "COM3", instrument().devicePath()).ok());
  ASSERT_TRUE(store.setString(platform::kPortsSettingsKey, "COM" + std::to_string(kPort), "/nonexistent/tty").ok());
  config->Initialise(kSpectrolino, 3);
  // Port 3 has no entry in the port list, but the instrument is still tested there and found.
  EXPECT_EQ(config->selectedPortEntry(), std::nullopt);
  EXPECT_EQ(config->status(), SpectroStatus::kFound);

  config->ChoosePort("Port 2");
  EXPECT_EQ(config->port(), 2);
  EXPECT_EQ(config->selectedPortEntry(), 1);
  config->ChooseModel(kSpectrolino);
  // Choosing the model again tests it on the new port 2, where nothing answers.
  EXPECT_EQ(config->status(), SpectroStatus::kNotFound) << "nothing answers on COM2";
  EXPECT_EQ(config->statusText(), "Not found");
}

TEST_F(SpectroConfigTest, ALibraryInstrumentWithoutItsSimulatedSheetIsNotFound) {
  // Both library-driven models report kNotFound here, with no simulated instrument for them.
  config->Initialise("Xrite i1 Pro 3", 1);
  EXPECT_EQ(config->status(), SpectroStatus::kNotFound);
  config->ChooseModel("Gretag Eye-One");
  EXPECT_EQ(config->status(), SpectroStatus::kNotFound);
}

}  // namespace
}  // namespace caltools_test
