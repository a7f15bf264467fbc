// cobalt_driver's dialogs as widgets, offscreen: the settings dialog with eight heads and
// the three colour modes (a screenshot is kept as a test artefact), and the port dialog,
// which stores the receiver's host after OK and, unchanged, after Cancel.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <string>
#include <vector>

#include "drivers/cobalt_driver/cobalt_dialogs.h"
#include "drivers/cobalt_driver/cobalt_properties.h"
#include "drivers/cobalt_driver/receiver_host.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Any error a dialog shows fails the test, so the dialog must open without reporting one.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

TEST(CobaltDialogs, SettingsDialogShowsEightHeads) {
  qt_test::EnsureApplication();
  // The list entry carries the same record bytes, state 5 and eight head names, which is what lets
  // the dialog show all eight head selectors.
  cobalt::RecordBytes record = cobalt::DefaultRecord("Toshin 2030");
  DevmodeView(record).setCalibrationName("Silk");
  // With the calibration mode byte at 6, the colour mode box must read "Channels".
  record[devmode::kCalibrationModeOffset] = 6;
  CalibrationListEntry entry;
  entry.settings.assign(record.begin(), record.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  for (std::size_t i = 0; i < 8; ++i) entry.headNames[i] = "Ink " + std::to_string(i + 1);
  const std::vector<CalibrationListEntry> list{entry};
  cobalt::CobaltProperties properties(record, list);
  NoMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Toshin 2030 Printer Properties");
  EXPECT_TRUE(dialog.findChild<QComboBox*>("head8")->isVisible());
  EXPECT_EQ(dialog.findChild<QComboBox*>("colourMode")->currentText(), "Channels");
  EXPECT_EQ(dialog.findChild<QComboBox*>("Resolution")->currentText(), "600x360 dpi");
  EXPECT_EQ(dialog.findChild<QComboBox*>("Direction")->currentText(), "Bidirection");
  // The screenshot is written to the artefact folder, and the save itself must succeed.
  const std::filesystem::path shot =
      widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "cobalt-printer-properties.png";
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string()))) << shot;
}

TEST(CobaltDialogs, PortDialogStoresTheHost) {
  qt_test::EnsureApplication();
  const std::string model = "Dupont Artistri 3320";
  // The host starts as "old-host", so the first case opens with that text in the field.
  ASSERT_TRUE(cobalt::StoreReceiverHost(model, "old-host").ok());
  struct Case {
    std::string typed;
    bool accept;
    std::string stored;
  };
  const Case cases[] = {
      {"192.168.1.20", true, "192.168.1.20"},
      {"ignored", false, "192.168.1.20"},
      {std::string(70, 'h'), true, std::string(63, 'h')},  // the field holds 63 characters
      {"", true, ""},                                       // empty: the receiver on this computer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = cobalt::ReadReceiverHost(model);
    // When the dialog opens modally the handler checks that the field shows the stored host. It
    // then types the case's text and accepts or rejects the dialog.
    widget_testing::AnswerNextModal([&](QWidget* modal) {
      auto* host = modal->findChild<QLineEdit*>("host");
      ASSERT_NE(host, nullptr);
      EXPECT_EQ(host->text().toStdString(), before);
      host->setText(QString::fromStdString(c.typed));
      if (c.accept) static_cast<QDialog*>(modal)->accept();
      else static_cast<QDialog*>(modal)->reject();
    });
    cobalt::EditReceiverHost(model);
    EXPECT_EQ(cobalt::ReadReceiverHost(model), c.stored);
  }
}

}  // namespace
