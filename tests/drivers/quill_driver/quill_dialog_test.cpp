// quill_driver's settings dialog as a widget, offscreen: head lists past the channel
// count are hidden, the passes follow the resolution, and OK writes the record (a
// screenshot is kept as a test artefact).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/quill_driver/quill_properties.h"
#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Any error the dialog shows becomes a test failure carrying its text, so an error cannot pass
// unnoticed.
class NoMessages : public MessageTarget {
 public:
  void showError(std::string_view, std::string_view text) override { ADD_FAILURE() << text; }
};

TEST(QuillDialog, ResolutionPassesAndHeadsOfASixChannelPrinter) {
  // Called before any widget is built, since Qt widgets need an application object to exist.
  qt_test::EnsureApplication();
  quill::RecordBytes calibration = quill::DefaultRecord("Mimaki JV4-160");
  // The record, named Silk, becomes the one calibration list entry, as both its current and its
  // initial settings.
  DevmodeView(calibration).setCalibrationName("Silk");
  CalibrationListEntry entry;
  entry.settings.assign(calibration.begin(), calibration.end());
  entry.initialSettings = entry.settings;
  entry.state = 5;
  const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
  // One head name for each channel of this six-channel model.
  for (std::size_t i = 0; i < 6; ++i) entry.headNames[i] = inks[i];
  const std::vector<CalibrationListEntry> list{entry};

  quill::QuillProperties properties(calibration, list);
  NoMessages messages;
  PrinterPropertiesDialog dialog(properties, messages);
  dialog.show();
  // The head lists shown stop at the channel count: head6 shows and head7 is hidden.
  EXPECT_TRUE(dialog.findChild<QComboBox*>("head6")->isVisible());
  EXPECT_FALSE(dialog.findChild<QComboBox*>("head7")->isVisible());

  auto* resolution = dialog.findChild<QComboBox*>("Resolution");
  auto* passes = dialog.findChild<QComboBox*>("Passes");
  ASSERT_NE(resolution, nullptr);
  ASSERT_NE(passes, nullptr);
  EXPECT_EQ(resolution->currentText(), "720x720 dpi");
  resolution->setCurrentIndex(1);
  // Setting the index from code does not emit activated, so the test emits it to make the dialog
  // react as it would to a user's choice.
  emit resolution->activated(1);
  EXPECT_EQ(passes->itemText(0), "3 passes");

  const std::filesystem::path shot =
      widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "quill-printer-properties.png";
  // The offscreen dialog is rendered and kept as an image, and a failed save reports the path.
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string()))) << shot;

  // OK writes the record, and reading 540 back shows that the chosen second resolution reached it.
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const ConstDevmodeView head{std::span<const std::uint8_t>(properties.record())};
  EXPECT_EQ(head.verticalResolution(), 540);
}

}  // namespace
