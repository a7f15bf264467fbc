/*
 * Qt windows over CalibrationPicker: Prepare fills the combo box from the picker, the operator's
 * index changes go back to the picker, and OK follows whether it holds a selection.
 * ChartNameDialog returns the typed name as it stands.
 */
#include "caltools/calibration_picker/calibration_picker_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "calibration/store/calibration_store.h"

namespace caltools {

CalibrationPickerDialog::CalibrationPickerDialog(QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}) {
  setWindowTitle("Printer calibration");
  auto* form = new QFormLayout(this);
  combo_ = new QComboBox(this);
  form->addRow("Calibration name:", combo_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // An index the picker refuses leaves its selection, and OK shows the picker's state.
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    picker_.Select(index);
    ok_->setEnabled(picker_.okEnabled());
  });
}

bool CalibrationPickerDialog::Prepare(const std::string& currentCalibration, CalibrationFilter filter) {
  // The store is read anew on each Prepare.
  const std::vector<CalibrationListEntry> store = ListCalibrations();
  const bool listed = picker_.Open(services_, store, currentCalibration, filter);
  // Filling the box is not the operator's choice.
  const QSignalBlocker filling(combo_);
  combo_->clear();
  for (const std::string& name : picker_.names()) combo_->addItem(QString::fromStdString(name));
  // A selected index of -1 leaves the box without a current item; OK is set by hand because the
  // blocked box sends no change.
  combo_->setCurrentIndex(picker_.selected());
  ok_->setEnabled(picker_.okEnabled());
  return listed;
}

bool CalibrationPickerDialog::SelectCalibration(const std::string& currentCalibration, CalibrationFilter filter) {
  // Short-circuits: without a listed calibration the window never runs, and Cancel gives false.
  return Prepare(currentCalibration, filter) && exec() == QDialog::Accepted && picker_.okEnabled();
}

ChartNameDialog::ChartNameDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Insert the new chart name");
  auto* form = new QFormLayout(this);
  name_ = new QLineEdit(this);
  form->addRow(name_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string ChartNameDialog::chartName() const { return name_->text().toStdString(); }

}  // namespace caltools
