// linden_driver's dialogs as widgets, offscreen: the settings dialog with seven heads (a
// screenshot is kept as a test artefact) and the DE-Vid's belt port dialog, whose Cancel
// stores the port unchanged.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>

#include <string>
#include <vector>

#include "drivers/linden_driver/linden_dialogs.h"
#include "drivers/linden_driver/linden_properties.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

TEST(LindenDialogs, SettingsDialogShowsSevenHeads) {
  qt_test::EnsureApplication();
  linden::RecordBytes record = linden::DefaultRecord("DE-Vid");
  DevmodeView(record).setCalibrationName("Silk");
  CalibrationListEntry entry;
  entry.settings.assign(record.begin(), record.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  for (std::size_t i = 0; i < 7; ++i) entry.headNames[i] = "Ink " + std::to_string(i + 1);
  const std::vector<CalibrationListEntry> list{entry};
  linden::LindenProperties properties(record, list);
  NoMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();
  EXPECT_TRUE(dialog.findChild<QComboBox*>("head7")->isVisible());
  EXPECT_FALSE(dialog.findChild<QComboBox*>("head8")->isVisible());
  EXPECT_EQ(dialog.findChild<QComboBox*>("Resolution")->currentText(), "1440x720 dpi");
  const std::filesystem::path shot =
      widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "linden-printer-properties.png";
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string()))) << shot;
}

TEST(LindenDialogs, BeltPortDialog) {
  qt_test::EnsureApplication();
  ASSERT_TRUE(driver_shared::StoreBeltPortNumber("DE-Vid", 3).ok());
  widget_testing::AnswerNextModal([](QWidget* modal) {
    auto* ports = modal->findChild<QComboBox*>("ports");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->currentText(), "COM3");
    ports->setCurrentIndex(9);
    static_cast<QDialog*>(modal)->accept();
  });
  linden::EditBeltPort("DE-Vid");
  EXPECT_EQ(driver_shared::BeltPortNumber("DE-Vid"), 9);
  widget_testing::AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  linden::EditBeltPort("DE-Vid");
  EXPECT_EQ(driver_shared::BeltPortNumber("DE-Vid"), 9);
}

}  // namespace
