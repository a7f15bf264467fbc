// The instrument configuration window offscreen: what its status text and icon say for an
// instrument that is not installed, found or silent, and what OK stores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_config/instrument_config_dialog.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/widget_testing.h"

namespace caltools_test {
namespace {

using namespace caltools;

using instrument_test::kSpectrolino;
using instrument_test::kSpectrolinoKind;

// The fixture runs a simulated instrument, and the constructor makes sure a QApplication exists
// before any dialog is built.
class SpectroConfigDialogTest : public SimulatedInstrumentTest {
 protected:
  SpectroConfigDialogTest() { qt_test::EnsureApplication(); }

  // The status is read as the label text together with the label's "statusIcon" property, so text
  // and icon are checked together.
  static std::pair<std::string, int> StatusOf(const SpectroConfigDialog& dialog) {
    return {dialog.statusText()->text().toStdString(), dialog.statusIcon()->property("statusIcon").toInt()};
  }
};

TEST_F(SpectroConfigDialogTest, ShowsNotInstalledFoundAndNotFound) {
  simulation::InstrumentSimulator& spectrolino = startInstrument(kSpectrolinoKind);
  {
    // "Not installed" selects model entry 0 and sends nothing to the port, while the port list
    // still shows the port it was given.
    const SpectroConfigDialog dialog(kSpectroNotInstalled, kPort);
    EXPECT_EQ(StatusOf(dialog), (std::pair<std::string, int>{"Not installed", 216}));
    EXPECT_EQ(dialog.modelList()->currentIndex(), 0);
    EXPECT_EQ(dialog.portList()->currentText(), "Port 2");
    EXPECT_TRUE(spectrolino.received().empty()) << "no port was touched";
  }
  {
    const SpectroConfigDialog dialog(kSpectrolino, kPort);
    EXPECT_EQ(StatusOf(dialog), (std::pair<std::string, int>{"Found", 214}));
    EXPECT_EQ(dialog.modelList()->currentText(), kSpectrolino);
  }
  // A silent instrument and a 300 ms reply limit make the probe give up quickly, so the dialog
  // shows "Not found".
  spectrolino.setSilent(true);
  setReplyLimit(std::chrono::milliseconds(300));
  {
    const SpectroConfigDialog dialog(kSpectrolino, kPort);
    EXPECT_EQ(StatusOf(dialog), (std::pair<std::string, int>{"Not found", 215}));
  }
}

TEST_F(SpectroConfigDialogTest, ChoosingInTheListsTestsTheModelAndOkStoresNameAndPort) {
  startInstrument(kSpectrolinoKind);
  // The stored setting starts as no instrument on port 1, so the model and port found after OK can
  // only come from the dialog.
  ASSERT_EQ(WriteSpectroSettings(kSpectroNotInstalled, 1), 1);
  // The callback answers the next modal dialog, which RunSpectroConfiguration opens. Choosing in
  // the lists tests the model at once, and accept makes the run return true.
  widget_testing::AnswerNextModal([](QWidget* window) {
    auto* dialog = qobject_cast<SpectroConfigDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Spectrophotometer Configuration");
    dialog->portList()->setCurrentText("Port 2");
    dialog->modelList()->setCurrentText(kSpectrolino);
    EXPECT_EQ(StatusOf(*dialog), (std::pair<std::string, int>{"Found", 214}));
    dialog->accept();
  });
  EXPECT_TRUE(RunSpectroConfiguration(nullptr));
  char name[kSpectroNameSize];
  int port = 0;
  ASSERT_EQ(ReadSpectroSettings(name, &port), 1);
  EXPECT_STREQ(name, kSpectrolino);
  EXPECT_EQ(port, 2);

  // Rejecting after a port change returns false and keeps the port 2 stored by the run before.
  widget_testing::AnswerNextModal([](QWidget* window) {
    auto* dialog = qobject_cast<SpectroConfigDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    dialog->portList()->setCurrentText("Port 1");
    dialog->reject();
  });
  EXPECT_FALSE(RunSpectroConfiguration(nullptr));
  ASSERT_EQ(ReadSpectroSettings(name, &port), 1);
  EXPECT_EQ(port, 2) << "Cancel stores nothing";
}

}  // namespace
}  // namespace caltools_test
