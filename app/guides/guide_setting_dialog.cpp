/*
 * Builds the one-guide dialog over a GuideSettingLogic and forwards each control's signal to it.
 * Position edits, the snap box and the all-lines buttons reach the logic as they happen. accept
 * only checks that the text still parses before calling the logic's accept. Delete calls
 * deleteLine and closes with reject, so the logic's accept does not run after it.
 */
#include "app/guides/guide_setting_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The position as typed: a number in the C form, or nothing.
std::optional<float> ParsePosition(const QString& text) {
  // QString::toFloat reads the C form regardless of locale, so "12.5" parses but "12,5" does not.
  // Surrounding spaces are trimmed first.
  bool ok = false;
  const float value = text.trimmed().toFloat(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

GuideSettingDialog::GuideSettingDialog(GuideState& guides, int index, float position, QWidget* parent)
    : QDialog(parent), logic_(guides, index, position) {
  setWindowTitle(tr("Guide settings"));

  // Up to seven significant digits are shown, about what a float holds, e.g. 123.4567.
  value_ = new QLineEdit(QString::number(logic_.value(), 'g', 7));
  value_->setObjectName(QStringLiteral("measure"));
  snap_ = new QCheckBox(tr("Snap on this guide"));
  snap_->setObjectName(QStringLiteral("snap"));
  snap_->setChecked(logic_.snap());
  auto* remove = new QPushButton(tr("Delete"));
  remove->setObjectName(QStringLiteral("delete"));
  auto* activate = new QPushButton(tr("Activate all"));
  activate->setObjectName(QStringLiteral("activateAll"));
  auto* deactivate = new QPushButton(tr("Deactivate all"));
  deactivate->setObjectName(QStringLiteral("deactivateAll"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

  auto* form = new QFormLayout;
  form->addRow(tr("Set measure (mm)"), value_);
  form->addRow(QString(), snap_);
  auto* all = new QHBoxLayout;
  all->addWidget(remove);
  all->addStretch();
  all->addWidget(activate);
  all->addWidget(deactivate);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(all);
  layout->addWidget(buttons);

  // Only what the operator types changes the position, so an untouched one keeps its
  // full precision.
  connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that does not parse, such as an empty field while typing, leaves the logic holding the
    // last value that did.
    if (const std::optional<float> value = ParsePosition(text)) logic_.setValue(*value);
  });
  connect(snap_, &QCheckBox::clicked, this, [this](bool on) { logic_.setSnap(on); });
  connect(remove, &QPushButton::clicked, this, [this] {
    logic_.deleteLine();
    // reject closes without running logic_.accept on the line just removed.
    reject();
  });
  connect(activate, &QPushButton::clicked, this, [this] {
    logic_.setAllSnap(true);
    // setChecked does not emit clicked, so setSnap is not called a second time for this line.
    snap_->setChecked(true);
  });
  connect(deactivate, &QPushButton::clicked, this, [this] {
    logic_.setAllSnap(false);
    snap_->setChecked(false);
  });
  // OK goes through the override below, so the number check runs before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &GuideSettingDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &GuideSettingDialog::reject);
}

void GuideSettingDialog::accept() {
  // Empty or non-numeric text keeps the dialog open, with focus back on the field.
  if (!ParsePosition(value_->text())) {
    QMessageBox::warning(this, windowTitle(), tr("Please enter a number."));
    value_->setFocus();
    return;
  }
  logic_.accept();
  QDialog::accept();
}

void RunGuideSetting(GuideState& guides, int index, float position, QWidget* parent) {
  // The dialog lives on the stack; exec blocks until it closes, and every change has already gone
  // to the guide set through the logic.
  GuideSettingDialog dialog(guides, index, position, parent);
  dialog.exec();
}
