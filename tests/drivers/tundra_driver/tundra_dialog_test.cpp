// tundra_driver's dialogs as widgets, offscreen: the settings dialog bound to a calibration
// and confirmed, the dialog of a new calibration (screenshots of both are kept as test
// artefacts), and the belt port dialog of the MS Flat33 storing the port chosen.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "drivers/properties/port_setup_dialog.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/shared/belt_homing.h"
#include "drivers/tundra_driver/port_settings.h"
#include "drivers/tundra_driver/tundra_dialogs.h"
#include "drivers/tundra_driver/tundra_properties.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

using tundra::RecordBytes;
using tundra::TundraProperties;

class RecordingMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

CalibrationListEntry Calibration(std::string_view model, std::string_view name) {
  RecordBytes settings = tundra::DefaultRecord(model);
  DevmodeView(settings).setCalibrationName(name);
  CalibrationListEntry entry;
  entry.settings.assign(settings.begin(), settings.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
  for (std::size_t i = 0; i < 6; ++i) entry.headNames[i] = inks[i];
  return entry;
}

void KeepScreenshot(QWidget& widget, const char* name) {
  const std::filesystem::path shot =
      widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / (std::string(name) + ".png");
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(shot.string()))) << shot;
}

class TundraDialogs : public ::testing::Test {
 protected:
  void SetUp() override { qt_test::EnsureApplication(); }
};

TEST_F(TundraDialogs, SettingsDialogBindsTheRecordToTheChosenCalibration) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.6C", "Wool"),
                                              Calibration("Mimaki JV5-160.6C", "Cotton")};
  const RecordBytes record = tundra::DefaultRecord("Mimaki JV5-160.6C");
  TundraProperties properties(record, list, 8);
  RecordingMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();

  auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  auto* calibration = dialog.findChild<QComboBox*>("calibration");
  auto* head1 = dialog.findChild<QComboBox*>("head1");
  EXPECT_EQ(dialog.windowTitle(), "Mimaki JV5-160.6C Printer Properties");
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_FALSE(head1->isEnabled());

  ASSERT_EQ(calibration->count(), 2);
  calibration->setCurrentIndex(1);  // "Wool", after "Cotton"
  emit calibration->activated(1);
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_TRUE(head1->isEnabled());
  EXPECT_EQ(head1->currentText(), "Cyan");
  EXPECT_FALSE(dialog.findChild<QComboBox*>("head7")->isEnabled());

  auto* head2 = dialog.findChild<QComboBox*>("head2");
  head2->setCurrentIndex(0);
  emit head2->activated(0);  // head 2 takes cyan, head 1 magenta
  EXPECT_EQ(head1->currentText(), "Magenta");
  dialog.findChild<QCheckBox*>("White skipping")->setChecked(true);
  KeepScreenshot(dialog, "tundra-printer-properties");

  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const ConstDevmodeView head{std::span<const std::uint8_t>(properties.record())};
  EXPECT_EQ(head.calibrationName(), "Wool");
  EXPECT_EQ(properties.record()[tundra::field::kHeadOrder], 1);
  EXPECT_EQ(properties.record()[tundra::field::kHeadOrder + 1], 0);
  EXPECT_EQ(properties.record()[tundra::field::kWhiteSkipping] & 1, 1);
}

TEST_F(TundraDialogs, ANewCalibrationAsksForANameAndTooLongOnesAreCut) {
  const std::vector<CalibrationListEntry> list{Calibration("Mimaki JV5-160.6C", "Wool")};
  RecordBytes record = tundra::DefaultRecord("Mimaki JV5-160.6C");
  DevmodeView(record).setFlags(devmode::kFlagNewCalibration);
  TundraProperties properties(record, list, 8);
  RecordingMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();

  auto* name = dialog.findChild<QLineEdit*>("calibrationName");
  EXPECT_TRUE(name->isVisible());
  EXPECT_FALSE(dialog.findChild<QComboBox*>("calibration")->isVisible());
  name->setText(QString(45, 'x'));
  emit name->textEdited(name->text());
  EXPECT_EQ(name->text(), QString(40, 'x'));
  EXPECT_EQ(messages.shown, (std::vector<std::string>{std::string(printer_properties::kNameTooLongText)}));
  EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
  KeepScreenshot(dialog, "tundra-new-calibration");
}

TEST_F(TundraDialogs, BeltPortDialogStoresThePortChosen) {
  constexpr char kModel[] = "MS Flat33-160.4C";
  ASSERT_TRUE(driver_shared::StoreBeltPortNumber(kModel, 2).ok());
  widget_testing::AnswerNextModal([](QWidget* modal) {
    auto* ports = modal->findChild<QComboBox*>("ports");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(modal->windowTitle(), "Port setup");
    EXPECT_EQ(ports->currentText(), "COM2");  // the stored port preselected
    EXPECT_EQ(ports->count(), 17);
    ports->setCurrentIndex(5);
    static_cast<QDialog*>(modal)->accept();
  });
  tundra::EditBeltPort(kModel);
  EXPECT_EQ(driver_shared::BeltPortNumber(kModel), 5);
  EXPECT_EQ(tundra::DevCapsFor(kModel), 0x43);

  widget_testing::AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  tundra::EditBeltPort(kModel);
  EXPECT_EQ(driver_shared::BeltPortNumber(kModel), 5);  // Cancel keeps it
}

}  // namespace
