// The main window's reading commands, "Step 2: Read density test" and "Step 4: Read color
// calibration": the configured spectrophotometer is opened and calibrated, the operator
// picks the calibration, the reading window runs, and the instrument is closed on every
// way out.

#include <QAction>
#include <QMenu>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_reading.h"
#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/reading/density_test_dialog.h"
#include "caltools/reading/instrument_setup.h"

namespace {

constexpr int kReadDensityTest = 32789;
constexpr int kReadColourCalibration = 32788;

// The readings the instrument may take between two white calibrations.
constexpr int kDensityTestReadings = 385;
constexpr int kChartReadings = 405;

// Without an instrument (or when the operator ignores a missing one) the reading window
// still runs, for its fields and the curves. The white calibration runs only when the
// instrument asks for it.
caltools::InstrumentSetUp ReadingSetUp(bool densityTest) {
  caltools::InstrumentSetUp setUp;
  setUp.readingsPerCalibration = densityTest ? kDensityTestReadings : kChartReadings;
  setUp.tableOption = densityTest;
  return setUp;
}

// Closes the instrument on every way out of a reading command.
struct InstrumentCloser {
  caltools::SetUpInstrument& instrument;
  ~InstrumentCloser() { instrument.Close(); }
};

}  // namespace

void MainFrame::CreateReadingCommands() {
  AddCommand(kReadDensityTest, tr("Step 2: Read density test"), {}, [this] { RunReading(true); });
  AddCommand(kReadColourCalibration, tr("Step 4: Read color calibration"), {}, [this] { RunReading(false); });
}

void MainFrame::AddReadingMenu(QMenu* menu) {
  for (int id : {kReadDensityTest, kReadColourCalibration}) menu->addAction(commandAction(id));
}

void MainFrame::RunReading(bool densityTest) {
  using namespace caltools;
  QtDialogServices services(this, [](int) {});
  const std::unique_ptr<SetUpInstrument> setUpInstrument = MakeLayerSetUpInstrument();
  InstrumentCloser closer{*setUpInstrument};
  if (!PrepareInstrument(services, *setUpInstrument, ReadingSetUp(densityTest))) return;

  PrinterDriver& driver = app_.driver();
  CalibrationPickerDialog picker(this);
  if (!picker.SelectCalibration(driver.calibrationName(), densityTest ? CalibrationFilter{1, 600}
                                                                      : CalibrationFilter{3, 600}))
    return;
  WorkstationReadingHost host(driver, [this] { FillCalibrationChooser(); });
  const std::unique_ptr<ReadingInstrument> instrument = MakeLayerReadingInstrument();
  if (densityTest) {
    DensityTestDialog dialog(picker.chosenName(), *instrument, host, WorkstationCurvesRunner(driver), this);
    dialog.exec();
  } else {
    ChartReadingDialog dialog(picker.chosenName(), *instrument, host, this);
    dialog.exec();
  }
}
