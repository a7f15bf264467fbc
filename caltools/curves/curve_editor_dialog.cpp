/*
 * Builds a Qt dialog over a CurveEditorLogic that the caller owns and that must outlive it: a
 * curve widget, three type radio buttons, four sliders with value labels, and OK/Cancel. Each
 * control only forwards its new value to the logic. It then reads the logic's state back and
 * repaints the curve widget. No curve state is kept in the dialog itself. The sliders and labels
 * sit in arrays indexed by the Slider enum value, not by row order, so the order of the
 * kSliderRows table only sets the layout.
 */
#include "caltools/curves/curve_editor_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "caltools/curves/curve_key_forwarder.h"
#include "caltools/curves/curve_widget.h"

namespace {

using Slider = CurveEditorLogic::Slider;

struct SliderRow {
  Slider which;
  const char* label;
  const char* name;
};
constexpr SliderRow kSliderRows[] = {
    {Slider::kGamma, "Gamma", "gamma"},
    {Slider::kRounding, "Rounding", "rounding"},
    {Slider::kContrast, "Contrast", "contrast"},
    {Slider::kBleedPoint, "Bleed point", "bleedPoint"},
};

}  // namespace

CurveEditorDialog::CurveEditorDialog(CurveEditorLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setWindowTitle(QString::fromStdString(logic_.caption()));
  curves_ = new CurveWidget(logic_.curves(), this);

  auto* typeGroup = new QButtonGroup(this);
  auto* typeRow = new QHBoxLayout;
  const char* typeNames[] = {"Sampled", "Linear", "Custom"};
  const bool typeEnabled[] = {logic_.sampledEnabled(), logic_.linearEnabled(), logic_.customEnabled()};
  // The button group id is the type index 0..2, which must match the order of typeNames and the
  // values that ChooseType and type() use.
  for (int type = 0; type < 3; ++type) {
    auto* button = new QRadioButton(tr(typeNames[type]), this);
    button->setObjectName(QString::fromLatin1(typeNames[type]).toLower());
    button->setEnabled(typeEnabled[type]);
    button->setChecked(type == logic_.type());
    typeGroup->addButton(button, type);
    typeRow->addWidget(button);
    types_[static_cast<std::size_t>(type)] = button;
  }
  connect(typeGroup, &QButtonGroup::idClicked, this, [this](int type) {
    logic_.ChooseType(type);
    curves_->update();
  });

  auto* sliderGrid = new QGridLayout;
  int row = 0;
  for (const SliderRow& entry : kSliderRows) {
    const auto index = static_cast<std::size_t>(entry.which);
    const CurveEditorLogic::SliderState& state = logic_.slider(entry.which);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString::fromLatin1(entry.name));
    slider->setRange(state.minimum, state.maximum);
    // Range, value and tick are set before the valueChanged connection, so setting them up does
    // not call MoveSlider.
    slider->setValue(state.position);
    slider->setTickInterval(state.tick);
    slider->setTickPosition(QSlider::TicksBelow);
    auto* value = new QLabel(this);
    // Both arrays must be filled before ShowSlider below, which reads them.
    sliders_[index] = slider;
    values_[index] = value;
    sliderGrid->addWidget(new QLabel(tr(entry.label), this), row, 0);
    sliderGrid->addWidget(slider, row, 1);
    sliderGrid->addWidget(value, row, 2);
    ++row;
    ShowSlider(entry.which);
    connect(slider, &QSlider::valueChanged, this, [this, which = entry.which](int position) {
      logic_.MoveSlider(which, position);
      // After the move, ShowSlider reads back the position, which may have snapped, and the text.
      ShowSlider(which);
      curves_->update();
    });
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setEnabled(logic_.okEnabled());
  // Auto-default is turned off on every button, so no push button takes the default role just
  // because it has focus.
  for (QAbstractButton* button : buttons->buttons()) static_cast<QPushButton*>(button)->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(curves_);
  layout->addLayout(typeRow);
  layout->addLayout(sliderGrid);
  layout->addWidget(buttons);
  curves_->show();
  // Created with the dialog as its parent, so Qt deletes it along with the dialog.
  new CurveKeyForwarder(this, curves_);
}

void CurveEditorDialog::ShowSlider(Slider which) {
  const auto index = static_cast<std::size_t>(which);
  const CurveEditorLogic::SliderState& state = logic_.slider(which);
  // A snapped position moves the slider without reshaping the curve again.
  const QSignalBlocker blocker(sliders_[index]);
  sliders_[index]->setValue(state.position);
  values_[index]->setText(QString::fromStdString(state.text));
}
