/*
 * Builds the import dialog: a combo of calibration names and four checkboxes whose first states
 * come from a default ImportChoice. After exec, chosenName and choice read the widgets back.
 */
#include "caltools/colour_list/colour_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace colour_list {

ColourImportDialog::ColourImportDialog(const std::vector<std::string>& calibrations, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Import color correction");
  // Created without a parent; the layout set on the dialog takes ownership.
  calibration_ = new QComboBox;
  for (const std::string& name : calibrations) calibration_->addItem(QString::fromStdString(name));
  // With an empty name list the combo stays empty, and chosenName then returns an empty string.
  calibration_->setCurrentIndex(0);
  const ImportChoice defaults;
  const auto tick = [](const char* text, bool on) {
    auto* box = new QCheckBox(text);
    box->setChecked(on);
    return box;
  };
  rgb_ = tick("RGB", defaults.rgb);
  lab_ = tick("Lab", defaults.lab);
  density_ = tick("Density", defaults.density);
  convert_ = tick("Convert in density values", defaults.convertToInks);

  auto* form = new QFormLayout;
  form->addRow("Calibration", calibration_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  for (QCheckBox* box : {rgb_, lab_, density_, convert_}) layout->addWidget(box);
  layout->addWidget(buttons);
}

std::string ColourImportDialog::chosenName() const { return calibration_->currentText().toStdString(); }

ImportChoice ColourImportDialog::choice() const {
  ImportChoice choice;
  choice.rgb = rgb_->isChecked();
  choice.lab = lab_->isChecked();
  choice.density = density_->isChecked();
  choice.convertToInks = convert_->isChecked();
  return choice;
}

}  // namespace colour_list
