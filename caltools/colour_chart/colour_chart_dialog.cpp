/*
 * Builds the Qt widgets of the chart placement dialog and keeps them in step with a ColorChart
 * that does all the computing. Open runs first, and if it refuses the chart no dialog appears.
 * After that, each widget change copies all controls into logic.values, calls Recalc and redraws
 * the controls from the results through show. OK calls OnOk before the dialog closes.
 */
#include "caltools/colour_chart/colour_chart_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "caltools/colour_chart/colour_chart_placement.h"
#include "caltools/dialogs/qt_dialog_services.h"

bool RunColorChartDialog(QWidget* parent, LayoutView& view, ColorChartFile& chart, const std::string& path) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Load Color chart");
  caltools::QtDialogServices services(&dialog, [](int) {});
  ColorChart logic(view, services, chart, path);
  // Returning before any widget exists means the dialog is never shown for a chart without chips.
  if (!logic.Open()) return false;

  // Every widget is parented to the dialog on the stack, so Qt deletes them when the function
  // returns.
  auto* pageWidth = new QLineEdit(&dialog);
  auto* pageHeight = new QLineEdit(&dialog);
  pageWidth->setReadOnly(true);
  pageHeight->setReadOnly(true);
  auto* chipWidth = new QSpinBox(&dialog);
  auto* chipHeight = new QSpinBox(&dialog);
  // The range matches the one-byte chip size that Open writes into the chart record.
  chipWidth->setRange(0, 255);
  chipHeight->setRange(0, 255);
  auto* from = new QComboBox(&dialog);
  auto* to = new QComboBox(&dialog);
  for (const std::string& item : logic.pageItems()) {
    from->addItem(QString::fromStdString(item));
    to->addItem(QString::fromStdString(item));
  }
  auto* spacing = new QComboBox(&dialog);
  // Each combo's index maps to its value by a fixed offset that Recalc and OnOk assume: the
  // spacing index is millimetres, the font index plus 3 and the print-every index plus 1.
  for (int s = 0; s <= 15; ++s) spacing->addItem(QString::number(s));
  auto* font = new QComboBox(&dialog);
  for (int s = 3; s <= 7; ++s) font->addItem(QString::number(s));
  auto* every = new QComboBox(&dialog);
  for (int s = 1; s <= 12; ++s) every->addItem(QString::number(s));
  auto* inside = new QCheckBox("Code inside the chip", &dialog);
  auto* codes = new QCheckBox("Print codes", &dialog);
  auto* total = new QLabel(&dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

  auto* form = new QFormLayout;
  auto pair = [&](QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(b);
    return row;
  };
  form->addRow("Page size:", pair(pageWidth, pageHeight));
  form->addRow("Chip size:", pair(chipWidth, chipHeight));
  form->addRow("From:", from);
  form->addRow("To:", to);
  form->addRow("Spacing:", spacing);
  form->addRow("Font size:", font);
  form->addRow("Print every:", every);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(codes);
  layout->addWidget(inside);
  layout->addWidget(total);
  layout->addWidget(buttons);

  auto show = [&] {
    // Without these blockers each setter would emit its change signal and call changed, which
    // would read half-updated controls and call show again recursively.
    const QSignalBlocker a(chipWidth), b(chipHeight), c(from), d(to), e(spacing), f(font), g(every), h(inside), i(codes);
    const ColorChart::Values& v = logic.values;
    chipWidth->setValue(v.chipWidth);
    chipHeight->setValue(v.chipHeight);
    from->setCurrentIndex(v.firstPage);
    to->setCurrentIndex(v.lastPage);
    spacing->setCurrentIndex(v.spacingIndex);
    font->setCurrentIndex(v.fontIndex);
    every->setCurrentIndex(v.printEveryIndex);
    inside->setChecked(v.codeInside);
    codes->setChecked(v.printCodes);
    // The font list and the inside checkbox follow printCodes; their values are still read into
    // logic.values while they are disabled.
    font->setEnabled(logic.codeSettingsEnabled());
    inside->setEnabled(logic.codeSettingsEnabled());
    pageWidth->setText(QString::number(logic.pageWidth()));
    pageHeight->setText(QString::number(logic.pageHeight()));
    total->setText(QString::fromStdString(logic.totalText()));
    // OK stays disabled while either chip dimension is 0, the same test OnOk repeats.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(logic.okEnabled());
  };
  // Every change takes the controls and recomputes the sizes.
  auto changed = [&] {
    ColorChart::Values& v = logic.values;
    v.chipWidth = chipWidth->value();
    v.chipHeight = chipHeight->value();
    v.firstPage = from->currentIndex();
    v.lastPage = to->currentIndex();
    v.spacingIndex = spacing->currentIndex();
    v.fontIndex = font->currentIndex();
    v.printEveryIndex = every->currentIndex();
    v.codeInside = inside->isChecked();
    v.printCodes = codes->isChecked();
    logic.Recalc();
    show();
  };
  QObject::connect(chipWidth, &QSpinBox::valueChanged, &dialog, changed);
  QObject::connect(chipHeight, &QSpinBox::valueChanged, &dialog, changed);
  for (QComboBox* box : {from, to, spacing, font, every})
    QObject::connect(box, &QComboBox::currentIndexChanged, &dialog, changed);
  QObject::connect(inside, &QCheckBox::toggled, &dialog, changed);
  QObject::connect(codes, &QCheckBox::toggled, &dialog, changed);
  // OnOk runs before accept, so its layout-full message appears while the dialog is still open;
  // the dialog then closes as accepted whatever number of pages was placed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    logic.OnOk();
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The first show fills the controls from the values Open prepared, with signals blocked so
  // nothing is recalculated.
  show();
  return dialog.exec() == QDialog::Accepted;
}
