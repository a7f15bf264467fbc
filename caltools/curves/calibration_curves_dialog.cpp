/*
 * Builds the calibration curves dialog over CalibrationCurvesLogic. Each control calls one logic
 * method, then refreshes either just the curve window or every control through ShowControls.
 * CurveWidget paints the logic's curves model itself, so calling update() is enough after a change
 * to the curves. Positions and check states the dialog sets itself are wrapped in signal blockers,
 * so they never reach the logic as user moves. OK closes only when the logic accepts.
 */
#include "caltools/curves/calibration_curves_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "caltools/curves/curve_key_forwarder.h"
#include "caltools/curves/curve_source_dialog.h"
#include "caltools/curves/curve_widget.h"

namespace {

using Slider = CalibrationCurvesLogic::Slider;

struct SliderRow {
  Slider which;
  const char* label;
  const char* name;
};
constexpr SliderRow kSliderRows[] = {
    {Slider::kRounding, "Rounding", "rounding"},
    {Slider::kBleedPoint, "Bleed point", "bleedPoint"},
    {Slider::kContrast, "Contrast", "contrast"},
};

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The services callback ignores ticks. The calibration must be set before the caption is read and
// before BuildControls, which reads the logic's rows and slider ranges.
CalibrationCurvesDialog::CalibrationCurvesDialog(KLT_CLASS& calibration, const PrinterListEntry* models,
                                                 QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}), logic_(services_), models_(models) {
  logic_.SetCalibration(calibration);
  setWindowTitle(QString::fromStdString(logic_.caption()));
  BuildControls();
  ShowControls();
}

// The curve window goes before the logic whose model it paints.
CalibrationCurvesDialog::~CalibrationCurvesDialog() { delete curves_; }

void CalibrationCurvesDialog::BuildControls() {
  curves_ = new CurveWidget(logic_.curves(), this);

  colours_ = new QTreeWidget(this);
  colours_->setObjectName("colours");
  colours_->setRootIsDecorated(false);
  colours_->setHeaderLabels({tr("Name"), tr("Custom"), tr("Lmax")});
  colours_->setColumnWidth(0, 100);
  colours_->setColumnWidth(1, 60);
  colours_->setColumnWidth(2, 44);
  // The minimum width is the three column widths plus the frame on both sides.
  colours_->setMinimumWidth(100 + 60 + 44 + 2 * colours_->frameWidth());
  // One item per logic row, so an item's top-level index is the row index passed to SelectColour.
  for (const CalibrationCurvesLogic::Row& row : logic_.rows())
    new QTreeWidgetItem(colours_, {QString::fromStdString(row.name), QString::fromStdString(row.custom), QString()});
  connect(colours_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = colours_->selectedItems();
    // An empty selection is ignored, and the logic keeps its current colour.
    if (selected.isEmpty()) return;
    logic_.SelectColour(colours_->indexOfTopLevelItem(selected.front()));
    ShowControls();
  });

  set_ = new QComboBox(this);
  set_->setObjectName("curveSet");
  set_->addItems({tr("Readings"), tr("Curves")});
  // activated is emitted only for a user's choice, so setCurrentIndex in ShowControls does not
  // call ChooseSet.
  connect(set_, &QComboBox::activated, this, [this](int entry) {
    logic_.ChooseSet(entry);
    curves_->update();
  });

  auto* sliderGrid = new QGridLayout;
  int row = 0;
  for (const SliderRow& entry : kSliderRows) {
    // A Slider's numeric value indexes sliders_ and values_.
    const auto index = static_cast<std::size_t>(entry.which);
    const CalibrationCurvesLogic::SliderState& state = logic_.slider(entry.which);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString::fromLatin1(entry.name));
    slider->setRange(state.minimum, state.maximum);
    slider->setTickInterval(state.tick);
    slider->setPageStep(state.page);
    slider->setTickPosition(QSlider::TicksBelow);
    sliders_[index] = slider;
    values_[index] = new QLabel(this);
    sliderGrid->addWidget(new QLabel(tr(entry.label), this), row, 0);
    sliderGrid->addWidget(slider, row, 1);
    sliderGrid->addWidget(values_[index], row, 2);
    ++row;
    // The logic may snap the position. ShowSlider then shows the logic's value and text rather
    // than the raw one.
    connect(slider, &QSlider::valueChanged, this, [this, which = entry.which](int position) {
      logic_.MoveSlider(which, position);
      ShowSlider(which);
      curves_->update();
    });
  }

  useCustom_ = new QCheckBox(tr("Use custom correction"), this);
  useCustom_->setObjectName("useCustom");
  // clicked is emitted only on user action; ShowControls sets the check state under a blocker in
  // any case.
  connect(useCustom_, &QCheckBox::clicked, this, [this] {
    logic_.ToggleCustom();
    ShowControls();
  });
  QPushButton* applyAll = Button(tr("Apply correction to all"), "applyToAll", this);
  connect(applyAll, &QPushButton::clicked, this, [this] {
    logic_.ApplyToAll();
    curves_->update();
  });
  follow_ = Button(tr("Follow readings"), "followReadings", this);
  connect(follow_, &QPushButton::clicked, this, [this] {
    logic_.FollowReadings();
    curves_->update();
  });
  QPushButton* importAll = Button(tr("Import all curves"), "importAll", this);
  connect(importAll, &QPushButton::clicked, this, &CalibrationCurvesDialog::ImportAll);
  // Neither is offered: one curve is imported with all of them, and smoothing is left to
  // the sliders.
  QPushButton* importOne = Button(tr("Import one curve"), "importOne", this);
  QPushButton* smooth = Button(tr("Smooth curve"), "smooth", this);
  importOne->setEnabled(false);
  smooth->setEnabled(false);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* button : buttons->buttons()) static_cast<QPushButton*>(button)->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* commands = new QVBoxLayout;
  commands->addWidget(set_);
  commands->addLayout(sliderGrid);
  commands->addWidget(useCustom_);
  for (QPushButton* button : {applyAll, follow_, importAll, importOne, smooth}) commands->addWidget(button);
  commands->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(colours_);
  top->addWidget(curves_);
  top->addLayout(commands);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);

  // Without a valid calibration the list and commands are disabled and the curve window is hidden.
  const bool valid = logic_.valid();
  for (QWidget* control : std::initializer_list<QWidget*>{colours_, applyAll, importAll, useCustom_, follow_})
    control->setEnabled(valid);
  curves_->setVisible(valid);
  if (valid && colours_->topLevelItemCount() > 0) {
    // Selecting the first row here is blocked from calling SelectColour.
    const QSignalBlocker blocker(colours_);
    colours_->topLevelItem(0)->setSelected(true);
  }
  new CurveKeyForwarder(this, curves_);
}

void CalibrationCurvesDialog::ShowControls() {
  const bool valid = logic_.valid();
  {
    const QSignalBlocker blocker(useCustom_);
    useCustom_->setChecked(logic_.customChecked());
  }
  useCustom_->setEnabled(valid && logic_.customEnabled());
  follow_->setEnabled(valid && logic_.followEnabled());
  // All three sliders are enabled or disabled together.
  for (std::size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->setEnabled(valid && logic_.slidersEnabled());
  for (const SliderRow& entry : kSliderRows) ShowSlider(entry.which);
  set_->setCurrentIndex(logic_.setIndex());
  set_->setEnabled(logic_.setEnabled());
  const std::vector<CalibrationCurvesLogic::Row>& rows = logic_.rows();
  // The loop stops at the shorter of the item list and the logic's rows. Only the Custom column is
  // refreshed.
  for (int i = 0; i < colours_->topLevelItemCount() && i < static_cast<int>(rows.size()); ++i)
    colours_->topLevelItem(i)->setText(1, QString::fromStdString(rows[static_cast<std::size_t>(i)].custom));
  curves_->update();
}

void CalibrationCurvesDialog::ShowSlider(Slider which) {
  const auto index = static_cast<std::size_t>(which);
  const CalibrationCurvesLogic::SliderState& state = logic_.slider(which);
  // A snapped position moves the slider without shaping the curve again.
  const QSignalBlocker blocker(sliders_[index]);
  // QSlider clamps the value to the range set in BuildControls.
  sliders_[index]->setValue(state.position);
  values_[index]->setText(QString::fromStdString(state.text));
}

void CalibrationCurvesDialog::ImportAll() {
  CurveSourceDialog source(logic_.SourceChoices(models_), this);
  // A cancelled source choice leaves the curves unchanged.
  if (source.exec() != QDialog::Accepted) return;
  logic_.ImportAll(source.sourceName());
  ShowControls();
}

// When Ok() returns false the dialog stays open.
void CalibrationCurvesDialog::accept() {
  if (logic_.Ok()) QDialog::accept();
}
