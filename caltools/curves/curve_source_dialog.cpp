/*
 * Modal chooser with one combo box listing the given calibration names, with the entry at
 * choices.selected preselected. OK accepts and Cancel rejects, and afterwards the caller reads the
 * chosen name through sourceName.
 */
#include "caltools/curves/curve_source_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CurveSourceDialog::CurveSourceDialog(const ComboItems& choices, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Select source"));
  names_ = new QComboBox(this);
  names_->setObjectName("sourceCalibration");
  // Names appear in the order given, so combo indexes match choices.names.
  for (const std::string& name : choices.names) names_->addItem(QString::fromStdString(name));
  names_->setCurrentIndex(choices.selected);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Import curves from calibration"), this));
  layout->addWidget(names_);
  layout->addWidget(buttons);
}

// Returns the shown text rather than an index, so it matches the name as listed.
std::string CurveSourceDialog::sourceName() const { return names_->currentText().toStdString(); }
