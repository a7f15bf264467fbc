// The main window's calibration manager command (F6), with the workstation as the
// manager's host: the printer's current calibration and model, the driver's settings
// dialog for a new calibration, the density test page, the calibration chooser and the
// calibration wizard, which prints through the printer's queue and reads with the
// configured instrument.

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_reading.h"
#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"
#include "app/test_pages/queue_wizard_printer.h"
#include "app/test_pages/workstation_test_pages.h"
#include "caltools/manager/calibration_manager_dialog.h"
#include "caltools/wizard/calibration_wizard_dialog.h"
#include "foundation/system/system_folders.h"

namespace {

constexpr int kCalibrationManagerCommand = 32800;

class WorkstationManagerHost : public caltools::CalibrationManagerHost {
 public:
  WorkstationManagerHost(PrinterDriver& driver, test_pages::TestPages& pages, std::function<void()> refillChooser,
                         std::function<double()> pageWidth, QWidget* window)
      : driver_(driver),
        pages_(pages),
        refillChooser_(std::move(refillChooser)),
        pageWidth_(std::move(pageWidth)),
        window_(window) {}

  std::string CurrentCalibrationName() const override { return driver_.calibrationName(); }
  std::string CurrentPrinterModel() const override { return driver_.printerName(); }
  void ClearCurrentCalibration() override { driver_.ClearCalibration(); }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord() override { return driver_.NewSettingsRecord(true); }
  void PrintDensityTest(int size, const std::string& name) override { pages_.PrintDensityTest(size, name.c_str()); }
  void RefillCalibrationChooser() override { refillChooser_(); }
  std::string ProgramFolder() const override { return driver_.programFolder(); }
  void RunWizard(std::unique_ptr<KLT_CLASS>& calibration) override {
    caltools::QueueWizardPrinter printer(pages_);
    const std::unique_ptr<caltools::WizardInstrument> instrument = caltools::MakeLayerWizardInstrument();
    const std::unique_ptr<caltools::ReadingInstrument> readingInstrument = caltools::MakeLayerReadingInstrument();
    WorkstationReadingHost readingHost(driver_, refillChooser_);
    caltools::WizardRunContext context{printer, *instrument, *readingInstrument, readingHost};
    context.runCurves = WorkstationCurvesRunner(driver_);
    context.pageWidthMm = static_cast<int>(pageWidth_());
    context.dataFolder = GetMakerFolder();
    context.programFolder = driver_.programFolder();
    // Over the manager's window, which is the modal one while it runs.
    QWidget* parent = QApplication::activeModalWidget();
    caltools::RunCalibrationWizard(parent != nullptr ? parent : window_, calibration, context);
  }

 private:
  PrinterDriver& driver_;
  test_pages::TestPages& pages_;
  std::function<void()> refillChooser_;
  std::function<double()> pageWidth_;
  QWidget* window_;
};

}  // namespace

void MainFrame::CreateCalibrationManagerCommand() {
  AddCommand(kCalibrationManagerCommand, tr("Calibration manager"), QKeySequence(Qt::Key_F6), [this] {
    WorkstationManagerHost host(
        app_.driver(), testPages_->pages(), [this] { FillCalibrationChooser(); },
        [this] { return app_.page().PageWidth; }, this);
    caltools::RunCalibrationManager(this, host);
  });
}

void MainFrame::AddCalibrationManagerMenu(QMenu* menu) { menu->addAction(commandAction(kCalibrationManagerCommand)); }
