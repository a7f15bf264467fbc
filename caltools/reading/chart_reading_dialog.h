#pragma once
// The window of the calibration-chart reading: one page of colour boxes per tab (30 chart
// rows each), the strip switch, OK, Cancel and the progress of the profile computation,
// over ChartReading. Cell sizes follow the screen's available area.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/reading/chart_reading.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace caltools {

class ColorBox;

class ChartReadingDialog : public QDialog {
  Q_OBJECT

 public:
  ChartReadingDialog(const std::string& calibrationName, ReadingInstrument& instrument, ReadingHost& host,
                     QWidget* parent = nullptr, CalibrationOpener open = OpenFromFolder());
  ~ChartReadingDialog() override;

  ChartReading& logic() { return logic_; }
  ColorBox* box(int index) const;
  QTabWidget* tabs() const { return tabs_; }
  QLabel* status() const { return status_; }
  QLabel* percent() const { return percent_; }
  QPushButton* okButton() const { return ok_; }

  // A tick of the reading or the progress timer (the timers call it; a caller may tick
  // without waiting).
  void timerFired(int id);

  void accept() override;
  void reject() override;

 private:
  void Show();

  QtDialogServices services_;
  ChartReading logic_;
  std::map<int, ColorBox*> boxes_;
  QTabWidget* tabs_ = nullptr;
  QCheckBox* strips_ = nullptr;
  bool stripsAvailable_ = false;  // the configured instrument reads strips
  QPushButton* ok_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
};

}  // namespace caltools
