#pragma once
// "Calibration manager" on screen: the list of calibrations, the command buttons and the
// busy display, a thin shell over CalibrationManager. Also the density test choice
// ("Small", "Medium", "Big", "Scan") that "Print density test" asks first.

#include <QDialog>

#include <memory>

#include "caltools/manager/calibration_manager.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace caltools {

class CalibrationManagerDialog : public QDialog {
 public:
  // Without `services` the desktop's dialog services are used; tests pass recording ones.
  CalibrationManagerDialog(QWidget* parent, CalibrationManagerHost& host, DialogServices* services = nullptr);
  ~CalibrationManagerDialog() override;

  CalibrationManager& manager() { return *manager_; }
  QTreeWidget* list() const { return list_; }
  // The command buttons by their captions' first word ("Import", "Export", ...).
  QPushButton* button(const QString& name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Show();
  void SelectionChanged();
  void RunDensityTest();

  std::unique_ptr<DialogServices> ownServices_;
  std::unique_ptr<CalibrationManager> manager_;
  QTreeWidget* list_;
  QLabel* status_;
  QProgressBar* progress_;
  std::vector<QPushButton*> buttons_;
  bool filling_ = false;
};

// The density test size chosen (0 small .. 3 scan); the choice's result does not matter.
int ChooseDensityTestSize(QWidget* parent);

// Runs the manager modally.
void RunCalibrationManager(QWidget* parent, CalibrationManagerHost& host);

}  // namespace caltools
