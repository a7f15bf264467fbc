/*
 * Binds the test pages to the workstation. The constructor builds the driver-backed printer and
 * the TestPages engine, with this object as the engine's host. The host calls pass messages to the
 * application's windows and open the two dialogs with the window as their parent. The page width
 * is read through a lambda each time it is asked for, so the pages follow the current page model
 * rather than a value taken at construction.
 */
#include "app/test_pages/workstation_test_pages.h"

#include <QWidget>

#include "app/dialogs/transparency_dialog.h"
#include "app/startup/workstation_app.h"
#include "app/test_pages/colour_calibration_dialog.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_view.h"

namespace {

test_pages::TestPages::Options PageOptions(WorkstationApp& app) {
  test_pages::TestPages::Options options;
  options.edition = app.edition();
  options.pageWidth = [&app] { return app.page().PageWidth; };
  return options;
}

}  // namespace

// printer_ is declared before pages_, so it is built first and the printer reference that pages_
// keeps is usable; reordering the members would hand pages_ a printer not yet constructed.
WorkstationTestPages::WorkstationTestPages(WorkstationApp& app, QWidget* window)
    : QObject(window), app_(app), window_(window), printer_(app.driver()), pages_(app.queue(), printer_, *this, PageOptions(app)) {}

void WorkstationTestPages::showError(std::string_view text) { app_.windows().showError(text); }

bool WorkstationTestPages::askYesNo(std::string_view question) { return app_.windows().askYesNo(question); }

bool WorkstationTestPages::RunTransparencyDialog(KLT_CLASS& calibration) {
  return ::RunTransparencyDialog(calibration, true, window_);
}

std::optional<test_pages::ColourPageChoice> WorkstationTestPages::RunColourCalibrationDialog() {
  const PrinterDriver& driver = app_.driver();
  test_pages::ColourCalibrationPageLogic::Options options;
  options.paperWidth = app_.page().PageWidth;
  options.programFolder = driver.programFolder();
  options.models = driver.modelTable();
  // The channel count is read only from a record at least as long as its header; with a shorter
  // record, inkCount keeps its default.
  if (driver.recordLength() >= devmode::kHeadLength) options.inkCount = ConstDevmodeView(driver.record()).channelCount();
  options.currentCalibration = driver.calibrationName();
  return ::RunColourCalibrationDialog(std::move(options), window_);
}
