/*
 * Builds the chip options form from a copy of ChipSettings, giving each widget an object name, and
 * on OK reads the fields back into settings_, which settings() exposes. The two sizes are parsed
 * and range-checked before anything is taken. A refusal shows a message, focuses the offending
 * field and keeps the dialog open, leaving settings_ untouched. Because only a passing OK replaces
 * settings_, a cancelled or refused dialog keeps the opening values.
 */
#include "app/options/chip_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/options/field_checks.h"
#include "app/options/field_widgets.h"

namespace {

// Created without a parent; the widget is reparented to the dialog when the layout holding it is
// installed.
QCheckBox* NewCheckBox(const QString& text, bool checked, const char* name) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// The index is the stored list index, so the item order must match the meaning ChipSettings gives
// each index.
QComboBox* NewList(const QStringList& items, int index, const char* name) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  list->addItems(items);
  list->setCurrentIndex(index);
  return list;
}

}  // namespace

ChipOptionsDialog::ChipOptionsDialog(const ChipSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("chipOptionsDialog");
  setWindowTitle(QString::fromStdString(settings.title));
  chipsOn_ = NewCheckBox(tr("Activate color chips"), settings.chipsOn, "chipsOn");
  width_ = NewNumberField(settings.chipWidth, "chipWidth");
  height_ = NewNumberField(settings.chipHeight, "chipHeight");
  codesOn_ = NewCheckBox(tr("Activate color codes"), settings.codesOn, "codesOn");
  // Order fixed to ChipSettings::position: 0 left, 1 right, 2 top, 3 bottom.
  position_ = NewList({tr("Left"), tr("Right"), tr("Top"), tr("Bottom")}, settings.position, "position");
  // Nine formats in the order of codeFormat's indices 0..8; these names are shown untranslated.
  codeFormat_ = NewList({"RGB", "HSV-HSB", "Corvane", "PhotoShop", "Corvane - RGB", "Corvane - PhotoShop",
                         "PhotoShop - RGB", "Lab", "LCh"},
                        settings.codeFormat, "codeFormat");
  // Item i is i + 3 mm, matching ChipSettings::kSmallestCodeHeight.
  codeHeight_ = NewList({"3", "4", "5", "6", "7"}, settings.codeHeight, "codeHeight");
  repeat_ = NewCheckBox(tr("Repeat"), settings.repeat, "repeat");
  layerNumbers_ = NewCheckBox(tr("Layer number"), settings.layerNumbers, "layerNumbers");
  notSigned_ = NewCheckBox(tr("Don't sign out of gamut"), settings.outOfGamutNotSigned, "notSigned");

  auto* form = new QFormLayout;
  form->addRow(chipsOn_);
  form->addRow(tr("Chip width (mm)"), width_);
  form->addRow(tr("Chip height (mm)"), height_);
  form->addRow(tr("Position"), position_);
  form->addRow(codesOn_);
  form->addRow(tr("Code format"), codeFormat_);
  form->addRow(tr("Text size (mm)"), codeHeight_);
  form->addRow(repeat_);
  form->addRow(layerNumbers_);
  form->addRow(notSigned_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Passing this installs the layout on the dialog, which then owns the form and every widget in
  // it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void ChipOptionsDialog::accept() {
  // Starts from the opening copy so the title, which no field edits, is kept.
  ChipSettings typed = settings_;
  const std::optional<double> width = ReadNumberField(*width_, *this);
  // ReadNumberField has already shown the message and focused the field; returning keeps the
  // dialog open. Width is read first, so only the first bad field is reported.
  if (!width) return;
  const std::optional<double> height = ReadNumberField(*height_, *this);
  if (!height) return;
  typed.chipWidth = *width;
  typed.chipHeight = *height;
  if (const std::optional<std::string> refused = CheckChipSettings(typed)) {
    // The width field gets the focus if it is out of range, otherwise the height field; for
    // example, width 200000 with height 5 focuses the width.
    const bool widthRefused = !InRange(*width, 0, ChipSettings::kMaxChipSize);
    ShowFieldMessage(*this, QString::fromStdString(*refused), widthRefused ? width_ : height_);
    return;
  }
  typed.chipsOn = chipsOn_->isChecked();
  typed.codesOn = codesOn_->isChecked();
  typed.position = position_->currentIndex();
  typed.codeFormat = codeFormat_->currentIndex();
  typed.codeHeight = codeHeight_->currentIndex();
  typed.repeat = repeat_->isChecked();
  typed.layerNumbers = layerNumbers_->isChecked();
  typed.outOfGamutNotSigned = notSigned_->isChecked();
  // Replaced only after every check passes.
  settings_ = typed;
  QDialog::accept();
}
