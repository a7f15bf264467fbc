// heron_driver's two dialogs as widgets, offscreen: the settings dialog's lists and the
// port dialog's radio buttons and host, each kept as a screenshot test artefact.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "drivers/heron_driver/heron_dialogs.h"
#include "drivers/heron_driver/heron_properties.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Turns any error the dialog would show into a test failure carrying the error's text.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

// Renders the widget into an image and saves it under the artefact folder, failing the test with
// the path when saving fails.
void Save(QWidget& widget, const char* name) {
  const std::filesystem::path shot = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / name;
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(shot.string()))) << shot;
}

TEST(HeronDialog, SettingsOfAFourChannelPrinter) {
  qt_test::EnsureApplication();
  heron::RecordBytes calibration = heron::DefaultRecord("Roland FP-740.4C");
  DevmodeView(calibration).setCalibrationName("Banner");
  CalibrationListEntry entry;
  entry.settings.assign(calibration.begin(), calibration.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (std::size_t i = 0; i < 4; ++i) entry.headNames[i] = inks[i];
  const std::vector<CalibrationListEntry> list{entry};

  heron::HeronProperties properties(calibration, list);
  NoMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();
  // With four inks named, the combo box named head4 is shown and the one named head5 is not.
  EXPECT_TRUE(dialog.findChild<QComboBox*>("head4")->isVisible());
  EXPECT_FALSE(dialog.findChild<QComboBox*>("head5")->isVisible());
  auto* resolution = dialog.findChild<QComboBox*>("Resolution");
  auto* passes = dialog.findChild<QComboBox*>("Passes");
  ASSERT_NE(resolution, nullptr);
  ASSERT_NE(passes, nullptr);
  EXPECT_EQ(resolution->count(), 16);
  resolution->setCurrentIndex(5);
  // Qt emits activated only on user action, not on setCurrentIndex, so the test emits it to run
  // the dialog's handler that refills the passes list.
  emit resolution->activated(5);
  EXPECT_EQ(passes->count(), 3);  // default, 2 and 4 passes
  Save(dialog, "heron-printer-properties.png");

  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // OK writes the chosen resolution into the properties' record, where the test reads 720 back.
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(properties.record())).verticalResolution(), 720);
}

TEST(HeronDialog, PortSetupEmptiesTheHostForTheParallelPort) {
  qt_test::EnsureApplication();
  heron::PortSetupDialog dialog({"192.168.1.20", heron::kNetworkPort});
  dialog.show();
  auto* host = dialog.findChild<QLineEdit*>("host");
  auto* ethernet = dialog.findChild<QRadioButton*>("ethernet");
  ASSERT_NE(host, nullptr);
  ASSERT_NE(ethernet, nullptr);
  EXPECT_TRUE(ethernet->isChecked());
  EXPECT_EQ(host->text(), "192.168.1.20");
  Save(dialog, "heron-port-setup.png");

  host->setText("printer.example");
  // setText does not emit textEdited, so the test emits it to update the dialog's settings.
  emit host->textEdited("printer.example");
  EXPECT_EQ(dialog.settings().host, "printer.example");
  // Choosing the parallel port empties the host field, and the settings then equal a default
  // PortSettings.
  dialog.findChild<QRadioButton*>("parallel")->click();
  EXPECT_EQ(host->text(), "");
  EXPECT_EQ(dialog.settings(), heron::PortSettings{});
}

}  // namespace
