// dune_driver's two dialogs as widgets, offscreen, each kept as a screenshot test artefact.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "drivers/dune_driver/dune_dialogs.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Turns any error message the dialog shows into a test failure that carries its text.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

// Grabs the widget as it is drawn and saves the image in the artefact folder, failing the test if
// the file cannot be written.
void Save(QWidget& widget, const char* name) {
  const std::filesystem::path shot = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / name;
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(shot.string()))) << shot;
}

// One calibration entry is built from the default record with print mode 'C' and ten named heads,
// and the properties dialog is opened on it.
TEST(DuneDialog, SettingsShowTenHeadsAndTheModesOfThePrinter) {
  qt_test::EnsureApplication();
  dune::RecordBytes calibration = dune::DefaultRecord("MS ZoRur");
  DevmodeView(calibration).setCalibrationName("Silk");
  calibration[dune::field::kPrintMode] = 'C';
  CalibrationListEntry entry;
  entry.settings.assign(calibration.begin(), calibration.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  for (std::size_t i = 0; i < 10; ++i) entry.headNames[i] = "Ink " + std::to_string(i + 1);
  const std::vector<CalibrationListEntry> list{entry};

  dune::DuneProperties properties(calibration, list);
  NoMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "MS ZoRur");
  // With ten heads, the tenth head's box is shown and the eleventh is hidden.
  EXPECT_TRUE(dialog.findChild<QComboBox*>("head10")->isVisible());
  EXPECT_FALSE(dialog.findChild<QComboBox*>("head11")->isVisible());
  EXPECT_EQ(dialog.findChild<QComboBox*>("colourMode")->count(), 3);
  auto* mode = dialog.findChild<QComboBox*>("Print mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->currentText(), "C");
  mode->setCurrentIndex(7);
  // setCurrentIndex does not emit activated in Qt, so the signal is emitted here by hand to run
  // the dialog's handling of a user's pick.
  emit mode->activated(7);
  Save(dialog, "dune-printer-properties.png");

  // The mode picked above reaches properties.record() once OK is clicked.
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(properties.record()[dune::field::kPrintMode], 'H');
  EXPECT_EQ(properties.record()[42], 15);
}

TEST(DuneDialog, PortSetupEditsTheHost) {
  qt_test::EnsureApplication();
  dune::HostSetupDialog dialog("192.168.1.40");
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Port setup");
  auto* host = dialog.findChild<QLineEdit*>("host");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->text(), "192.168.1.40");
  Save(dialog, "dune-port-setup.png");

  // setText does not emit textEdited, so the signal is emitted by hand; the 80 characters are then
  // cut to 63, both in the field and in host().
  const QString tooLong(80, 'z');
  host->setText(tooLong);
  emit host->textEdited(tooLong);
  EXPECT_EQ(host->text().size(), 63);
  EXPECT_EQ(dialog.host(), std::string(63, 'z'));
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
