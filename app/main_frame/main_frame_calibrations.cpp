// The main window's calibration manager command (F6), with the workstation as the
// manager's host: the printer's current calibration and model, the driver's settings
// dialog for a new calibration, the density test page and the calibration chooser.

#include <QAction>
#include <QMenu>

#include "app/main_frame/main_frame.h"
#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"
#include "app/test_pages/workstation_test_pages.h"
#include "caltools/manager/calibration_manager_dialog.h"

namespace {

constexpr int kCalibrationManagerCommand = 32800;

class WorkstationManagerHost : public caltools::CalibrationManagerHost {
 public:
  WorkstationManagerHost(PrinterDriver& driver, test_pages::TestPages& pages, std::function<void()> refillChooser)
      : driver_(driver), pages_(pages), refillChooser_(std::move(refillChooser)) {}

  std::string CurrentCalibrationName() const override { return driver_.calibrationName(); }
  std::string CurrentPrinterModel() const override { return driver_.printerName(); }
  void ClearCurrentCalibration() override { driver_.ClearCalibration(); }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord() override { return driver_.NewSettingsRecord(true); }
  void PrintDensityTest(int size, const std::string& name) override { pages_.PrintDensityTest(size, name.c_str()); }
  void RefillCalibrationChooser() override { refillChooser_(); }
  std::string ProgramFolder() const override { return driver_.programFolder(); }
  // The wizard's window is not part of this build yet: the manager says so.
  bool RunWizard(std::unique_ptr<KLT_CLASS>&) override { return false; }

 private:
  PrinterDriver& driver_;
  test_pages::TestPages& pages_;
  std::function<void()> refillChooser_;
};

}  // namespace

void MainFrame::CreateCalibrationManagerCommand() {
  AddCommand(kCalibrationManagerCommand, tr("Calibration manager"), QKeySequence(Qt::Key_F6), [this] {
    WorkstationManagerHost host(app_.driver(), testPages_->pages(), [this] { FillCalibrationChooser(); });
    caltools::RunCalibrationManager(this, host);
  });
}

void MainFrame::AddCalibrationManagerMenu(QMenu* menu) { menu->addAction(commandAction(kCalibrationManagerCommand)); }
