/*
 * Drives the calibration manager dialog end to end through its buttons. Two synthetic calibrations
 * are written to an emptied store. Canvas is exported to a scratch archive, deleted and imported
 * back, and the list must then match its first state. The recording dialog services answer every
 * file dialog from filesToSave and filesToOpen, which the test sets before each click. A host stub
 * answers every host question with an empty or inert value.
 */
#include "caltools/manager/calibration_manager_dialog.h"

#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/records/driver_devmode.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;

// Host with no current calibration or printer model and a program folder that does not exist. Its
// actions do nothing, and NewSettingsRecord gives no record.
struct NoWorkstation : caltools::CalibrationManagerHost {
  std::string CurrentCalibrationName() const override { return ""; }
  std::string CurrentPrinterModel() const override { return ""; }
  void ClearCurrentCalibration() override {}
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord() override { return std::nullopt; }
  void PrintDensityTest(int, const std::string&) override {}
  void RefillCalibrationChooser() override {}
  std::string ProgramFolder() const override { return "/nonexistent"; }
  void RunWizard(std::unique_ptr<KLT_CLASS>&) override {}
};

// Index of the date column, which RowsOf leaves out of each row.
constexpr int kDateColumn = 2;

// The rows as the list shows them, every column but the date: an imported calibration's
// files are new, so its date is the minute of the import, which may not be the minute the
// calibration was written in.
std::vector<QStringList> RowsOf(const QTreeWidget& list) {
  // One QStringList per top-level item, in list order, so two snapshots compare row by row.
  std::vector<QStringList> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QStringList row;
    for (int column = 0; column < list.columnCount(); ++column)
      if (column != kDateColumn) row << list.topLevelItem(i)->text(column);
    rows.push_back(row);
  }
  return rows;
}

// Clears any earlier selection, then selects each top-level item whose first column equals name.
// With no match, nothing is selected.
void SelectOnly(QTreeWidget& list, const QString& name) {
  list.clearSelection();
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    if (list.topLevelItem(i)->text(0) == name) list.topLevelItem(i)->setSelected(true);
}

// The operator exports a calibration, deletes it and imports it back through the buttons;
// the list shows what it showed before.
TEST(CalibrationManagerDialog, ExportDeleteAndImportThroughTheButtons) {
  qt_test::EnsureApplication();
  // The store starts empty, so the list holds only the two calibrations written below and the size
  // check can be exact.
  calibration_test::RemoveAllCalibrations();
  for (const char* name : {"Canvas", "Vinyl"}) {
    calibration_test::SyntheticCalibration::Options options;
    options.name = name;
    calibration_test::SyntheticCalibration::Write(options);
  }
  test_support::ScratchFolder scratch;
  const std::string archive = (scratch.path() / "canvas.cds").string();
  caltools::RecordingDialogServices services;
  NoWorkstation host;
  caltools::CalibrationManagerDialog dialog(nullptr, host, &services);
  dialog.show();
  QTreeWidget& list = *dialog.list();
  const std::vector<QStringList> before = RowsOf(list);
  ASSERT_EQ(before.size(), 2u);
  // Export stays disabled while no row is selected.
  EXPECT_FALSE(dialog.button("Export")->isEnabled());

  SelectOnly(list, "Canvas");
  ASSERT_TRUE(dialog.button("Export")->isEnabled());
  // The save dialog will answer with the scratch archive path.
  services.filesToSave = {archive};
  dialog.button("Export")->click();
  ASSERT_TRUE(fs::exists(archive));

  // Reselects Canvas alone before Delete, so the delete acts on that row only.
  SelectOnly(list, "Canvas");
  dialog.button("Delete")->click();
  EXPECT_EQ(RowsOf(list).size(), 1u);
  EXPECT_FALSE(fs::exists(CalibrationFolder("Canvas")));

  // The open dialog will answer with the archive just written.
  services.filesToOpen = {archive};
  dialog.button("Import")->click();
  EXPECT_EQ(RowsOf(list), before);
  EXPECT_EQ(services.messages.back().text, "Calibration imported correctly.");
  EXPECT_TRUE(dialog.button("Close")->isVisible());
  // Leaves the store empty for whatever runs next.
  calibration_test::RemoveAllCalibrations();
}

}  // namespace
