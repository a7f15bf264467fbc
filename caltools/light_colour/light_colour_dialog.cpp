/*
 * Builds the light colour dialog as a thin Qt shell over LightColourLogic, which holds all twelve
 * values and rules. Each ink gets a group box holding a three-by-two grid of line edits. Typing
 * updates the logic and redraws the curves live. Leaving a changed field either keeps the parsed
 * number or restores the last accepted one. Enter runs the start/peak check and moves focus on. OK
 * copies the values into the calibration before closing; Cancel closes without writing.
 */
#include "caltools/light_colour/light_colour_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "caltools/curves/curve_widget.h"

namespace {

// Pixel size of the curve widget under the two groups.
constexpr int kCurveWidth = 320;
constexpr int kCurveHeight = 240;

// The fields' names, in field order.
constexpr std::array<const char*, kMixFieldCount> kFieldNames = {
    "darkStartPosition",  "darkStartDensity",  "darkPeakPosition",  "darkPeakDensity",
    "darkEndPosition",    "darkEndDensity",    "lightStartPosition", "lightStartDensity",
    "lightPeakPosition",  "lightPeakDensity",  "lightEndPosition",  "lightEndDensity",
};

}  // namespace

LightColourDialog::LightColourDialog(LightColourLogic logic, QWidget* parent)
    : QDialog(parent), logic_(std::move(logic)) {
  setWindowTitle(tr("Light color options"));

  auto* groups = new QHBoxLayout;
  for (int ink = 0; ink < 2; ++ink) {
    auto* group = new QGroupBox(ink == 0 ? tr("Dark") : tr("Light"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Position %")), 0, 1);
    grid->addWidget(new QLabel(tr("Density %")), 0, 2);
    const QString rows[] = {tr("Start"), tr("Peak"), tr("End")};
    for (int row = 0; row < 3; ++row) {
      grid->addWidget(new QLabel(rows[row]), row + 1, 0);
      for (int column = 0; column < 2; ++column) {
        // The index follows MixField order: six values per ink, two per row, position before
        // density. For example, the Light group (ink 1), Peak row (row 1), Density column (1)
        // gives 6 + 2 + 1 = 9, which is kLightPeakDensity.
        const int index = ink * 6 + row * 2 + column;
        const auto field = static_cast<MixField>(index);
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(kFieldNames[static_cast<std::size_t>(index)]));
        // The dark end position and the light start position are shown but cannot be edited.
        edit->setEnabled(LightColourLogic::Editable(field));
        // Qt emits textEdited only for user edits, not for setText, so ShowFields writing the
        // fields never feeds back into SetField.
        connect(edit, &QLineEdit::textEdited, this, [this, field] { Typed(field); });
        // editingFinished fires on Return and on focus loss; Left itself skips fields the user did
        // not change.
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { Left(field); });
        connect(edit, &QLineEdit::returnPressed, this, &LightColourDialog::EnterPressed);
        grid->addWidget(edit, row + 1, column + 1);
        fields_[static_cast<std::size_t>(index)] = edit;
      }
    }
    groups->addWidget(group);
  }

  curves_ = new CurveWidget(kCurveWidth, kCurveHeight);
  // Curve 0 is the dark ink and curve 1 the light ink; UpdateCurves addresses them by those
  // indices.
  logic_.AddCurves(curves_->model());

  // Enter belongs to the fields: no button is the default.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Without this, Return in a field would also press OK and close the dialog.
  for (QAbstractButton* button : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &LightColourDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &LightColourDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addWidget(curves_, 0, Qt::AlignHCenter);
  layout->addWidget(buttons);
  ShowFields();
}

void LightColourDialog::ShowFields() {
  for (int index = 0; index < kMixFieldCount; ++index)
    fields_[static_cast<std::size_t>(index)]->setText(QString::fromStdString(logic_.FieldText(static_cast<MixField>(index))));
}

// While a number is typed the curves follow it; a text that is no number (yet) leaves
// them as they were.
void LightColourDialog::Typed(MixField field) {
  // Text that does not parse (empty, "-", "1e") leaves the stored value and the drawn curves
  // unchanged.
  if (!logic_.SetField(field, fields_[static_cast<std::size_t>(field)]->text().toStdString())) return;
  logic_.UpdateCurves(curves_->model());
  curves_->update();
}

void LightColourDialog::Left(MixField field) {
  QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
  // setText clears the modified flag, so a field redisplayed by ShowFields is not parsed again.
  if (!edit->isModified()) return;
  if (!logic_.SetField(field, edit->text().toStdString()))
    QMessageBox::warning(this, windowTitle(), tr("Please enter a number."));
  // Either way the field shows the stored value in its formatted form: "50.0" becomes "50", and
  // "abc" reverts to the previous number.
  edit->setText(QString::fromStdString(logic_.FieldText(field)));
}

void LightColourDialog::EnterPressed() {
  // On refusal the logic has already put the dark start and peak back; the curves were drawn with
  // the refused values while typing, so they are redrawn here.
  if (const std::optional<std::string> refused = logic_.Enter()) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(*refused));
    logic_.UpdateCurves(curves_->model());
    curves_->update();
  }
  // The fields are refreshed on both paths so restored values become visible.
  ShowFields();
  focusNextChild();
}

void LightColourDialog::accept() {
  // The values reach the calibration only here; Cancel goes through reject and leaves the mix
  // records untouched.
  logic_.Ok();
  QDialog::accept();
}

platform::Result<bool> RunLightColourDialog(KLT_CLASS& calibration, int channel, QWidget* parent) {
  platform::Result<LightColourLogic> logic = LightColourLogic::ForChannel(calibration, channel);
  // A channel that cannot be edited is passed on as an error without showing the dialog.
  if (!logic) return platform::Error{logic.error()};
  LightColourDialog dialog(std::move(logic).value(), parent);
  return dialog.exec() == QDialog::Accepted;
}
