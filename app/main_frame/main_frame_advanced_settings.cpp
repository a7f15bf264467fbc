// The main window's "Advanced calibration settings" command and the status bar's double
// click on a calibration indicator: the operator tunes a calibration (picked, or the
// current one); the workstation lends its current calibration object and reloads it after
// OK, prints the extra-black pages, places the printed colour list on the page and runs
// the transparent ink settings. After OK a layout's own extra black and ink limit give way
// to the calibration's again.

#include <QAction>
#include <QMenu>

#include "app/dialogs/transparency_dialog.h"
#include "app/main_frame/main_frame.h"
#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"
#include "app/test_pages/queue_chart_printer.h"
#include "app/test_pages/workstation_test_pages.h"
#include "caltools/advanced_settings/advanced_settings_dialog.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "caltools/chart_manager/chart_manager_dialog.h"
#include "caltools/colour_chart/colour_chart_dialog.h"
#include "layout/layout_view.h"

namespace {

constexpr int kAdvancedSettingsCommand = 32847;
// Step 5 below version 600, step 2 from there: a calibration whose colours can be tuned.
constexpr caltools::CalibrationFilter kTunableCalibrations{-2, 0};

std::vector<const char*> TextPointers(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  return pointers;
}

class WorkstationSettingsHost : public advanced_settings::SettingsHost {
 public:
  WorkstationSettingsHost(PrinterDriver& driver, test_pages::TestPages& pages) : driver_(driver), pages_(pages) {}

  KLT_CLASS* CurrentCalibration() override { return driver_.calibration(); }
  KLT_CLASS* ReloadCurrentCalibration(const std::string& name) override {
    driver_.SelectCalibration(name, true);
    return driver_.calibration();
  }
  bool PrintExtraBlackTest(const std::string& calibrationName, int levels, const std::vector<int>& densities,
                           const std::vector<std::string>& inkNames) override {
    const std::vector<const char*> names = TextPointers(inkNames);
    return pages_.PrintExtraBlackTest(calibrationName.c_str(), levels, densities.data(), names.data(),
                                      static_cast<int>(names.size())) != 0;
  }
  bool PrintExtraBlackSamples(const std::string& calibrationName, const std::vector<short>& hues,
                              const std::vector<std::string>& inkNames, int inkCount) override {
    const std::vector<const char*> names = TextPointers(inkNames);
    return pages_.PrintExtraBlackSamples(calibrationName.c_str(), hues.data(), names.data(),
                                         static_cast<int>(names.size()), inkCount) != 0;
  }
  std::string ProgramFolder() override { return driver_.programFolder(); }

 private:
  PrinterDriver& driver_;
  test_pages::TestPages& pages_;
};

// The colour chart manager on a calibration's spot-colour charts: its pages go into the
// printer's queue the way the test pages go, placed across the page's width.
void RunChartManager(WorkstationApp& app, WorkstationTestPages& testPages, KLT_CLASS& calibration, QWidget* parent) {
  test_pages::BoundTestPagePrinter settings(app.driver());
  chart_manager::QueueChartPrinter printer(settings, testPages.pages().jobs(), testPages,
                                           static_cast<int>(app.page().PageWidth));
  chart_manager::ChartManagerDialog dialog(calibration, printer, parent);
  dialog.exec();
}

}  // namespace

bool MainFrame::RunAdvancedSettings(const std::string& calibrationName) {
  WorkstationSettingsHost host(app_.driver(), testPages_->pages());
  advanced_settings::SettingsWindowRunners runners;
  // The placement and transparency windows open over the settings window once it exists.
  QWidget* owner = this;
  runners.placeChart = [this, &owner](ColorChartFile& chart, const std::string& path) {
    const bool placed = RunColorChartDialog(owner, app_.page(), chart, path);
    if (placed) PageChanged();
    return placed;
  };
  // The settings only look at the transparent ink; the density test's caller edits it.
  runners.editTransparentInks = [&owner](KLT_CLASS& calibration) { RunTransparencyDialog(calibration, false, owner); };
  runners.manageSpotCharts = [this, &owner](KLT_CLASS& calibration) {
    RunChartManager(app_, *testPages_, calibration, owner);
  };
  advanced_settings::AdvancedSettingsDialog dialog(host, calibrationName, this, std::move(runners));
  owner = &dialog;
  if (!dialog.opened() || dialog.exec() != QDialog::Accepted) return false;
  // The saved calibration shows in the page's selection and the form from now on.
  app_.page().SelectObject(nullptr, false);
  PageChanged();
  return true;
}

void MainFrame::CreateAdvancedSettingsCommand() {
  AddCommand(kAdvancedSettingsCommand, tr("Advanced calibration settings"), QKeySequence(), [this] {
    caltools::CalibrationPickerDialog picker(this);
    if (!picker.SelectCalibration(app_.driver().calibrationName(), kTunableCalibrations)) return;
    if (RunAdvancedSettings(picker.chosenName())) app_.page().ExtraBlackOverride = false;
  });
}

void MainFrame::AddAdvancedSettingsMenu(QMenu* menu) { menu->addAction(commandAction(kAdvancedSettingsCommand)); }
