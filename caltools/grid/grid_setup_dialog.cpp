/*
 * Runs "Grid setup" modally: the caller's grid is copied into a GridDialog, whose state drives the
 * widgets. The show lambda pushes the logic's state into the widgets, and take pulls the edited
 * values back. Each widget signal runs take, then the logic's handler, then show, so that clamping
 * and normalising appear at once. On OK, only snap, spacing and type return to the caller; the
 * origin and the print area do not.
 */
#include "caltools/grid/grid_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "caltools/dialogs/qt_dialog_services.h"

bool RunGridSetupDialog(QWidget* parent, GridSettings& grid, double pageWidth, double pageLength, int edition,
                        const GridPrintTarget& print) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Grid setup");
  // Timer ticks are ignored; the services serve only for message boxes here.
  caltools::QtDialogServices services(&dialog, [](int) {});
  GridDialog logic(services);
  logic.snap = grid.snap;
  logic.originX = grid.originX;
  logic.originY = grid.originY;
  logic.spacingX = grid.spacingX;
  logic.spacingY = grid.spacingY;
  logic.type = grid.type;
  // Called after the presets, so that the lines-only edition can override the preset type.
  logic.Open(pageWidth, pageLength, edition);

  auto* snap = new QCheckBox("Activate snap", &dialog);
  auto millimetres = [&](double maximum) {
    auto* box = new QDoubleSpinBox(&dialog);
    box->setRange(-maximum, maximum);
    box->setDecimals(1);
    return box;
  };
  QDoubleSpinBox* originX = millimetres(1e6);
  QDoubleSpinBox* originY = millimetres(1e6);
  // The origin is shown but not editable, and take never reads it back.
  originX->setEnabled(false);
  originY->setEnabled(false);
  QDoubleSpinBox* spacingX = millimetres(1e6);
  QDoubleSpinBox* spacingY = millimetres(1e6);
  auto* type = new QComboBox(&dialog);
  type->addItems({"Don't display", "Cross", "Lines"});
  auto* width = new QSpinBox(&dialog);
  auto* height = new QSpinBox(&dialog);
  // Wide ranges allow any entry; the logic clamps the width to 0..the page width and keeps the
  // height at 0 or more.
  width->setRange(-1'000'000, 1'000'000);
  height->setRange(-1'000'000, 1'000'000);
  auto* printButton = new QPushButton("Print", &dialog);
  // Print does not become the default button, so Enter does not queue a print job.
  printButton->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

  auto* form = new QFormLayout;
  form->addRow(snap);
  form->addRow("Origin X", originX);
  form->addRow("Origin Y", originY);
  form->addRow("Spacing X", spacingX);
  form->addRow("Spacing Y", spacingY);
  form->addRow("Grid", type);
  form->addRow("Print width", width);
  form->addRow("Print height", height);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(printButton);
  layout->addWidget(buttons);

  auto show = [&] {
    // Blocking the type box keeps setCurrentIndex from firing currentIndexChanged, whose handler
    // would call show again.
    const QSignalBlocker a(type), b(width), c(height);
    snap->setChecked(logic.snap != 0);
    originX->setValue(logic.originX);
    originY->setValue(logic.originY);
    spacingX->setValue(logic.spacingX);
    spacingY->setValue(logic.spacingY);
    type->setCurrentIndex(logic.type);
    type->setEnabled(logic.typeEnabled());
    width->setValue(logic.printWidth);
    height->setValue(logic.printHeight);
    // Print is enabled only for line grids when a queue exists; the print handler dereferences the
    // queue without checking it.
    printButton->setEnabled(logic.printEnabled() && print.queue != nullptr);
  };
  auto take = [&] {
    logic.snap = snap->isChecked() ? 1 : 0;
    logic.spacingX = spacingX->value();
    logic.spacingY = spacingY->value();
    logic.type = type->currentIndex();
    logic.printWidth = width->value();
    logic.printHeight = height->value();
  };
  QObject::connect(type, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
    // Taking every widget's value first keeps edits in other fields from being overwritten when
    // show repaints the widgets from the logic.
    take();
    logic.OnType(index);
    show();
  });
  QObject::connect(width, &QSpinBox::editingFinished, &dialog, [&] {
    take();
    logic.OnPrintWidth(width->value());
    show();
  });
  QObject::connect(height, &QSpinBox::editingFinished, &dialog, [&] {
    take();
    logic.OnPrintHeight(height->value());
    show();
  });
  QObject::connect(spacingX, &QDoubleSpinBox::editingFinished, &dialog, [&] {
    // Only this field is normalised; the other widgets are not taken into the logic.
    logic.OnSpacingX(spacingX->value());
    show();
  });
  QObject::connect(spacingY, &QDoubleSpinBox::editingFinished, &dialog, [&] {
    logic.OnSpacingY(spacingY->value());
    show();
  });
  QObject::connect(printButton, &QPushButton::clicked, &dialog, [&] {
    take();
    // An unset record source gives an empty record, which OnPrint reports as no calibration.
    const std::vector<std::uint8_t> record = print.settingsRecord ? print.settingsRecord() : std::vector<std::uint8_t>();
    (void)logic.OnPrint(*print.queue, record);
    show();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    take();
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  show();
  // Cancel or closing the window returns false and leaves grid untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  grid.snap = logic.snap;
  grid.spacingX = logic.spacingX;
  grid.spacingY = logic.spacingY;
  grid.type = logic.type;
  return true;
}
