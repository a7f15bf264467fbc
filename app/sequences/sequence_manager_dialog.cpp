/*
 * Qt front end for SequenceManagerLogic. The constructor runs Open, builds a row of combo boxes
 * per line and wires each box's activated signal to the matching setter, so the logic holds the
 * state and ShowLines copies it back into the widgets. activated fires only on user choice, not on
 * setCurrentIndex, so refreshing never feeds back into the logic. Load, Save, Print and OK
 * delegate to the logic; OK keeps the returned sequence in accepted_, and Print hands it to print_
 * before closing.
 */
#include "app/sequences/sequence_manager_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kClipMaskChoices[] = {"None", "Use alpha plane", "Create clip mask"};

// The explicit length lets a string_view that is not NUL-terminated convert correctly.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

SequenceManagerDialog::SequenceManagerDialog(SequenceManagerLogic logic, std::function<void(const PrintSequence&)> print,
                                             QWidget* parent)
    : QDialog(parent), logic_(std::move(logic)), print_(std::move(print)) {
  setWindowTitle(text(SequenceManagerLogic::kCaption));
  // Open runs before the boxes exist; the ShowLines call at the end then shows the loaded lines.
  logic_.Open();

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Repeat"), this), 0, 0);
  grid->addWidget(new QLabel(tr("Calibration"), this), 0, 1);
  grid->addWidget(new QLabel(tr("White"), this), 0, 2);
  for (int i = 0; i < PrintSequence::kLines; ++i) {
    LineBoxes& boxes = lines_[static_cast<std::size_t>(i)];
    boxes.repeat = new QComboBox(this);
    boxes.repeat->setObjectName(QStringLiteral("repeat%1").arg(i));
    // Items 0..5 make each item's index equal its repeat count, so activated's index is passed on
    // as the repeat.
    for (int repeat = 0; repeat <= PrintSequence::kMaxRepeat; ++repeat) boxes.repeat->addItem(QString::number(repeat));
    boxes.calibration = new QComboBox(this);
    boxes.calibration->setObjectName(QStringLiteral("calibration%1").arg(i));
    boxes.calibration->setMinimumWidth(240);
    // Items follow calibrationNames() order, so a box index is the logic's calibration index.
    for (const std::string& name : logic_.calibrationNames()) boxes.calibration->addItem(text(name));
    boxes.whiteMode = new QComboBox(this);
    boxes.whiteMode->setObjectName(QStringLiteral("whiteMode%1").arg(i));
    // kWhiteModes holds modes 0..3 in order, so the index is the white mode kept within
    // kMaxWhiteMode.
    for (std::string_view mode : SequenceManagerLogic::kWhiteModes) boxes.whiteMode->addItem(text(mode));
    boxes.clipMask = new QComboBox(this);
    boxes.clipMask->setObjectName(QStringLiteral("clipMask%1").arg(i));
    for (const char* choice : kClipMaskChoices) boxes.clipMask->addItem(tr(choice));
    // The clip-mask choice is hidden and never reaches the logic; it is read only through
    // clipMask().
    boxes.clipMask->hide();
    grid->addWidget(boxes.repeat, i + 1, 0);
    grid->addWidget(boxes.calibration, i + 1, 1);
    grid->addWidget(boxes.whiteMode, i + 1, 2);
    grid->addWidget(boxes.clipMask, i + 1, 3);

    connect(boxes.repeat, &QComboBox::activated, this, [this, i](int repeat) {
      logic_.SetRepeat(i, repeat);
      // A repeat change can enable or disable the line's other boxes, so the rows are redrawn.
      ShowLines();
    });
    // Calibration and white mode do not affect enablement, so no redraw follows them.
    connect(boxes.calibration, &QComboBox::activated, this, [this, i](int index) { logic_.SetCalibration(i, index); });
    connect(boxes.whiteMode, &QComboBox::activated, this, [this, i](int mode) { logic_.SetWhiteMode(i, mode); });
  }

  enable_ = new QCheckBox(tr("Enable"), this);
  enable_->setObjectName("enable");
  enable_->setChecked(logic_.enabled());
  connect(enable_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetEnabled(on); });

  auto* load = new QPushButton(tr("Load ..."), this);
  load->setObjectName("load");
  auto* save = new QPushButton(tr("Save ..."), this);
  save->setObjectName("save");
  auto* printButton = new QPushButton(tr("Print"), this);
  printButton->setObjectName("print");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* row = new QHBoxLayout;
  row->addWidget(enable_);
  row->addStretch();
  row->addWidget(load);
  row->addWidget(save);
  row->addWidget(printButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(row);
  layout->addWidget(buttons);

  connect(load, &QPushButton::clicked, this, &SequenceManagerDialog::OnLoad);
  connect(save, &QPushButton::clicked, this, &SequenceManagerDialog::OnSave);
  connect(printButton, &QPushButton::clicked, this, [this] {
    logic_.OnPrint(print_);
    // Print closes the dialog like OK, after the lines are printed and saved.
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    accepted_ = logic_.OnOK();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowLines();
}

void SequenceManagerDialog::ShowLines() {
  for (int i = 0; i < PrintSequence::kLines; ++i) {
    const LineBoxes& boxes = lines_[static_cast<std::size_t>(i)];
    const SequenceManagerLogic::Line& line = logic_.line(i);
    boxes.repeat->setCurrentIndex(line.repeat);
    // A line without a calibration has index -1, which leaves the box with no current item.
    boxes.calibration->setCurrentIndex(line.calibration);
    boxes.whiteMode->setCurrentIndex(line.whiteMode);
    boxes.calibration->setEnabled(logic_.lineEnabled(i));
    boxes.whiteMode->setEnabled(logic_.lineEnabled(i));
    boxes.clipMask->setEnabled(logic_.lineEnabled(i));
  }
}

int SequenceManagerDialog::clipMask(int line) const {
  // at() throws for a line outside 0..4.
  return lines_.at(static_cast<std::size_t>(line)).clipMask->currentIndex();
}

void SequenceManagerDialog::OnLoad() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Load sequence"), {}, text(SequenceManagerLogic::kFileFilter));
  // An empty path means the file dialog was cancelled.
  if (path.isEmpty()) return;
  if (platform::Status loaded = logic_.LoadSequence(path.toStdString()); !loaded)
    QMessageBox::warning(this, windowTitle(), text(loaded.error()));
  // Refreshes even after a failed load, when the logic is unchanged.
  ShowLines();
}

void SequenceManagerDialog::OnSave() {
  QFileDialog dialog(this, tr("Save sequence"), {}, text(SequenceManagerLogic::kFileFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets ".wzs", so SaveSequence's extension check accepts it.
  dialog.setDefaultSuffix("wzs");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (platform::Status saved = logic_.SaveSequence(dialog.selectedFiles().first().toStdString()); !saved)
    QMessageBox::warning(this, windowTitle(), text(saved.error()));
}
