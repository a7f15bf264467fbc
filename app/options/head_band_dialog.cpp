/*
 * Builds a dialog with an enable box, a two-row grid of size and margin fields, a ruler box and a
 * density field, all filled from the logic's current settings. Typed reads every field back into a
 * fresh settings value and stops at the first field that is not a number. A click on the enable
 * box hands the typed values to the logic at once. OK accepts only values that
 * HeadBandLogic::Check does not refuse, and only then copies them into settings_, so settings()
 * still holds the starting values after Cancel.
 */
#include "app/options/head_band_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/options/field_widgets.h"

HeadBandDialog::HeadBandDialog(HeadBandLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), settings_(logic.settings()) {
  setObjectName("headBandDialog");
  setWindowTitle(tr("Print head band"));
  enable_ = new QCheckBox(tr("Enable"));
  enable_->setObjectName("enable");
  enable_->setChecked(settings_.bandsOn);
  connect(enable_, &QCheckBox::clicked, this, &HeadBandDialog::EnableClicked);
  // The values and object names follow the order of sizes_: indices 0 to 2 are the sizes and 3 to
  // 5 the margins. Typed relies on the same order for its targets.
  const std::array<float, 6> values = {settings_.sizeTop,   settings_.sizeLeft,   settings_.sizeRight,
                                       settings_.marginTop, settings_.marginLeft, settings_.marginRight};
  const std::array<const char*, 6> names = {"sizeTop", "sizeLeft", "sizeRight", "marginTop", "marginLeft", "marginRight"};
  for (std::size_t index = 0; index < sizes_.size(); ++index) sizes_[index] = NewNumberField(values[index], names[index]);
  ruler_ = new QCheckBox(tr("Print ruler"));
  ruler_->setObjectName("ruler");
  ruler_->setChecked(settings_.ruler);
  density_ = NewNumberField(settings_.density, "density");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Top")), 0, 1);
  grid->addWidget(new QLabel(tr("Left")), 0, 2);
  grid->addWidget(new QLabel(tr("Right")), 0, 3);
  grid->addWidget(new QLabel(tr("Band size (mm)")), 1, 0);
  grid->addWidget(new QLabel(tr("Band margin (mm)")), 2, 0);
  // index / 3 picks the row (sizes in row 1, margins in row 2) and index % 3 the column after the
  // label column. For example, index 4, the left margin, goes to row 2, column 2.
  for (int index = 0; index < 6; ++index) grid->addWidget(sizes_[static_cast<std::size_t>(index)], 1 + index / 3, 1 + index % 3);
  grid->addWidget(new QLabel(tr("Density (%):")), 3, 0);
  grid->addWidget(density_, 3, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(enable_);
  layout->addLayout(grid);
  layout->addWidget(ruler_);
  layout->addWidget(buttons);
}

std::optional<HeadBandSettings> HeadBandDialog::Typed() {
  HeadBandSettings typed;
  std::array<float*, 6> targets = {&typed.sizeTop,   &typed.sizeLeft,   &typed.sizeRight,
                                   &typed.marginTop, &typed.marginLeft, &typed.marginRight};
  for (std::size_t index = 0; index < sizes_.size(); ++index) {
    // The first unreadable field ends the read, so the fields after it are not looked at and no
    // partial settings are returned.
    const std::optional<double> value = ReadNumberField(*sizes_[index], *this);
    if (!value) return std::nullopt;
    *targets[index] = static_cast<float>(*value);
  }
  const std::optional<int> density = ReadIntegerField(*density_, *this);
  if (!density) return std::nullopt;
  typed.density = *density;
  // The check boxes are taken as they stand; only the number fields can make Typed fail.
  typed.bandsOn = enable_->isChecked();
  typed.ruler = ruler_->isChecked();
  return typed;
}

void HeadBandDialog::EnableClicked() {
  const std::optional<HeadBandSettings> typed = Typed();
  if (!typed) {
    // The page width changes only with sizes it can take.
    const QSignalBlocker quiet(enable_);
    // The clicked signal comes after the box has toggled, so flipping it back restores the state
    // from before the click. The blocker keeps the box's own signals quiet while it is put back.
    enable_->setChecked(!enable_->isChecked());
    return;
  }
  // SetBandsOn receives the whole typed settings, with bandsOn already holding the new state of
  // the box.
  logic_.SetBandsOn(*typed);
}

void HeadBandDialog::accept() {
  const std::optional<HeadBandSettings> typed = Typed();
  if (!typed) return;
  // Check returns a message when it refuses the values and nothing otherwise. The message is shown
  // against the density field and the dialog stays open.
  if (const std::optional<std::string> refused = HeadBandLogic::Check(*typed)) {
    ShowFieldMessage(*this, QString::fromStdString(*refused), density_);
    return;
  }
  // This is the only place settings_ changes after construction.
  settings_ = *typed;
  QDialog::accept();
}
