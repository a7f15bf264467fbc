/*
 * Builds the calibration page dialog's controls and passes each operator action to
 * ColourCalibrationPageLogic, then calls Show() to copy every value and enabled state back from
 * the logic, so the widgets hold no state of their own. Prepare() must run before exec(): it opens
 * the logic and fills the calibration and curve boxes. Signals are blocked while code sets the
 * controls, so only operator actions reach the logic. The logic reports errors and asks questions
 * through showError and askYesNo, which use message boxes here.
 */
#include "app/test_pages/colour_calibration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kMaxChipEdit = 9999;

QLineEdit* ChipEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // The edits accept only 0 to 9999; the logic then clamps the chip sizes to its own limits.
  edit->setValidator(new QIntValidator(0, kMaxChipEdit, edit));
  return edit;
}

QLineEdit* AreaField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  return field;
}

}  // namespace

ColourCalibrationDialog::ColourCalibrationDialog(test_pages::ColourCalibrationPageLogic::Options options,
                                                 QWidget* parent)
    : QDialog(parent), logic_(*this, std::move(options)) {
  setWindowTitle(tr("Print calibration page"));

  calibration_ = new QComboBox(this);
  calibration_->setObjectName("calibration");
  samples_ = new QComboBox(this);
  samples_->setObjectName("samples");
  for (std::string_view item : test_pages::kSamplesItems)
    samples_->addItem(QString::fromLatin1(item.data(), static_cast<int>(item.size())));
  chipWidth_ = ChipEdit("chipWidth", this);
  chipHeight_ = ChipEdit("chipHeight", this);
  areaWidth_ = AreaField("areaWidth", this);
  areaHeight_ = AreaField("areaHeight", this);
  scanFormat_ = new QCheckBox(tr("Scan format"), this);
  scanFormat_->setObjectName("scanFormat");
  curve_ = new QComboBox(this);
  curve_->setObjectName("ucrCurve");

  auto* chip = new QHBoxLayout;
  chip->addWidget(chipWidth_);
  chip->addWidget(chipHeight_);
  auto* area = new QHBoxLayout;
  area->addWidget(areaWidth_);
  area->addWidget(areaHeight_);
  auto* form = new QFormLayout;
  form->addRow(tr("Calibration name"), calibration_);
  form->addRow(tr("Number of samples"), samples_);
  form->addRow(tr("Chip size (mm)"), chip);
  form->addRow(tr("Final area (mm)"), area);
  form->addRow(QString(), scanFormat_);
  form->addRow(tr("Under Color Removing"), curve_);

  // Enter belongs to the controls (keyPressEvent): no button is the default.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // With no auto-default button, Enter reaches keyPressEvent instead of pressing OK.
  for (QAbstractButton* button : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &ColourCalibrationDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ColourCalibrationDialog::reject);

  // After any choice the whole dialog is shown again, because the logic may also change the chip
  // width, areas and enabled states.
  connect(calibration_, &QComboBox::activated, this, [this](int index) {
    logic_.ChooseCalibration(index);
    Show();
  });
  connect(samples_, &QComboBox::activated, this, [this](int index) {
    logic_.ChooseSamples(index);
    Show();
  });
  connect(chipWidth_, &QLineEdit::editingFinished, this, [this] {
    // Empty text gives 0 from toInt, which the logic raises to its minimum chip unless the scan
    // format is on.
    logic_.LeaveChipWidth(chipWidth_->text().toInt());
    Show();
  });
  connect(chipHeight_, &QLineEdit::editingFinished, this, [this] {
    logic_.LeaveChipHeight(chipHeight_->text().toInt());
    Show();
  });
  connect(scanFormat_, &QCheckBox::toggled, this, [this](bool on) {
    logic_.SetScanFormat(on);
    Show();
  });
  // A curve choice changes no other control, so Show() is not needed.
  connect(curve_, &QComboBox::activated, this, [this](int index) { logic_.ChooseCurve(index); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool ColourCalibrationDialog::Prepare() {
  // The logic has already told the operator why it could not open.
  if (!logic_.Open()) return false;
  // Clearing and refilling the boxes sends nothing to the logic.
  const QSignalBlocker blockCalibrations(calibration_);
  const QSignalBlocker blockCurves(curve_);
  calibration_->clear();
  for (const std::string& name : logic_.calibrationNames()) calibration_->addItem(QString::fromStdString(name));
  curve_->clear();
  for (const std::string& name : logic_.curveNames()) curve_->addItem(QString::fromStdString(name));
  Show();
  calibration_->setFocus();
  return true;
}

void ColourCalibrationDialog::Show() {
  const QSignalBlocker blockCalibrations(calibration_);
  const QSignalBlocker blockSamples(samples_);
  // Blocking is essential here: setChecked emits toggled, which would call SetScanFormat again and
  // reset both chip sizes.
  const QSignalBlocker blockScan(scanFormat_);
  const QSignalBlocker blockCurves(curve_);
  calibration_->setCurrentIndex(logic_.calibrationIndex());
  samples_->setCurrentIndex(logic_.samplesIndex());
  chipWidth_->setText(QString::number(logic_.chipWidth()));
  chipHeight_->setText(QString::number(logic_.chipHeight()));
  areaWidth_->setText(QString::number(logic_.areaWidth()));
  areaHeight_->setText(QString::number(logic_.areaHeight()));
  scanFormat_->setChecked(logic_.scanFormat());
  curve_->setCurrentIndex(logic_.curveIndex());
  samples_->setEnabled(logic_.samplesEnabled());
  chipWidth_->setEnabled(logic_.chipEditsEnabled());
  chipHeight_->setEnabled(logic_.chipEditsEnabled());
  // In the scan format the area fields are disabled.
  areaWidth_->setEnabled(!logic_.scanFormat());
  areaHeight_->setEnabled(!logic_.scanFormat());
  ok_->setEnabled(logic_.okEnabled());
}

void ColourCalibrationDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return and Enter both move the focus on instead of closing the dialog.
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ColourCalibrationDialog::accept() {
  // When the logic refuses, the dialog stays open; the logic has already explained why.
  if (logic_.Accept()) QDialog::accept();
}

void ColourCalibrationDialog::showError(std::string_view text) {
  QMessageBox::critical(this, windowTitle(), QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

bool ColourCalibrationDialog::askYesNo(std::string_view question) {
  return QMessageBox::question(this, windowTitle(), QString::fromUtf8(question.data(), static_cast<int>(question.size())),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The dialog lives on the stack, so its logic and the calibration it opened go when this returns;
// the choice is copied out first.
std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog(
    test_pages::ColourCalibrationPageLogic::Options options, QWidget* parent) {
  ColourCalibrationDialog dialog(std::move(options), parent);
  if (!dialog.Prepare() || dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.logic().choice();
}
