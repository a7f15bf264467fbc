/*
 * Builds the atlas range dialog's widgets, forwards each edit to ColorAtlasRangeDialog and shows
 * its state again through the show helper. The dialog returns a range only when OK finds it valid.
 */
#include "caltools/atlas/atlas_range_widget.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "layout/layout_file_syntax.h"

namespace {

int typedInt(const QLineEdit* edit) {
  // Reads the leading integer of the text, so trailing characters are ignored.
  return static_cast<int>(layout_file::leadingInteger(edit->text().toStdString()));
}

}  // namespace

std::optional<AtlasRange> RunAtlasRangeDialog(QWidget* parent, caltools::DialogServices& services, int kind,
                                              float gamma) {
  ColorAtlasRangeDialog logic(services, kind, gamma);
  QDialog dialog(parent);
  auto* type = new QComboBox(&dialog);
  // Five entries, so a selected kind above 4 shows no entry.
  type->addItems({"Index (7 pages)", "Standard (72 pages)", "Extended (1530 pages)", "Square (360 pages)",
                  "Saturation (14 pages)"});
  auto* step = new QComboBox(&dialog);
  for (int s : kAtlasRangeSteps) step->addItem(QString::number(s));
  auto* start = new QLineEdit(&dialog);
  auto* end = new QLineEdit(&dialog);
  auto* gammaBox = new QComboBox(&dialog);
  gammaBox->setEditable(true);
  gammaBox->addItems({"50", "70", "80", "100", "115", "125", "140"});
  auto* count = new QLabel(&dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

  auto* form = new QFormLayout;
  form->addRow("Atlas type:", type);
  form->addRow("Print every:", step);
  form->addRow("Start page:", start);
  form->addRow("End page:", end);
  form->addRow("Gamma", gammaBox);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(count);
  layout->addWidget(buttons);

  auto show = [&] {
    // Blocking these boxes keeps setting their values from calling the handlers below again; the
    // line edits need no block, since setText does not emit editingFinished.
    const QSignalBlocker a(type), b(step), c(gammaBox);
    dialog.setWindowTitle(QString::fromStdString(logic.title()));
    type->setCurrentIndex(logic.typeSelection() <= 4 ? logic.typeSelection() : -1);
    step->setCurrentText(QString::fromStdString(logic.stepText()));
    step->setEnabled(logic.stepEnabled());
    gammaBox->setEnabled(logic.gammaEnabled());
    gammaBox->setCurrentText(QString::fromStdString(logic.gammaText()));
    start->setText(QString::number(logic.range().start));
    end->setText(QString::number(logic.range().end));
    count->setText(QString::fromStdString(logic.pageCountText()));
  };
  QObject::connect(type, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
    // Picking a type resets the range, step and title, so the whole dialog is shown again.
    logic.OnAtlasType(index);
    show();
  });
  QObject::connect(step, &QComboBox::currentTextChanged, &dialog, [&](const QString& text) {
    logic.OnStep(text.toStdString());
    // Only the page count depends on the step.
    count->setText(QString::fromStdString(logic.pageCountText()));
  });
  auto edited = [&] {
    logic.OnRangeEdited(typedInt(start), typedInt(end));
    count->setText(QString::fromStdString(logic.pageCountText()));
  };
  QObject::connect(start, &QLineEdit::editingFinished, &dialog, edited);
  QObject::connect(end, &QLineEdit::editingFinished, &dialog, edited);
  QObject::connect(gammaBox, &QComboBox::activated, &dialog, [&] {
    logic.OnGamma(gammaBox->currentText().toStdString());
    show();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    // On a refused range show puts the last good range back in the edits and the dialog stays
    // open.
    const bool ok = logic.OnOk(typedInt(start), typedInt(end), gammaBox->currentText().toStdString());
    show();
    if (ok) dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  show();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The range carries the kind that OnOk committed.
  return logic.range();
}
