/*
 * Builds the Qt window for a ChartReading and keeps it in step with the logic. The constructor
 * opens the calibration, places one ColorBox per record that has a box on the tab page of its row,
 * and wires clicks, tab changes, the strip switch and the buttons to the logic. Every event,
 * including the timers delivered through QtDialogServices, calls the logic first and then Show,
 * which copies the logic's state onto the widgets. A kClosed result closes the dialog.
 */
#include "caltools/reading/chart_reading_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>

#include "caltools/instrument_calls.h"
#include "caltools/swatch/color_box.h"

namespace caltools {

ChartReadingDialog::ChartReadingDialog(const std::string& calibrationName, ReadingInstrument& instrument,
                                       ReadingHost& host, QWidget* parent, CalibrationOpener open)
    : QDialog(parent),
      services_(this, [this](int id) { timerFired(id); }),
      logic_(services_, instrument, host, std::move(open)) {
  setWindowTitle("Read calibration");
  logic_.Open(calibrationName);
  // The generic title stays when the calibration did not open.
  if (logic_.calibration() != nullptr) setWindowTitle(QString::fromStdString(logic_.title()));

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Clamped to at least 1 so that an empty chart does not divide by zero below.
  const int columns = std::max(logic_.columns(), 1);
  const int shownRows = std::clamp(logic_.rows(), 1, ChartReading::kRowsPerPage);
  // Cells are at most 35×25 pixels, and smaller when the chart would not fit the available screen
  // area: 40 columns on a 1395-pixel-wide area give (1395 − 35) / 40 = 34.
  const int w = std::min(35, (screen.width() - 35) / columns);
  const int h = std::min(25, (screen.height() - 135) / shownRows);
  tabs_ = new QTabWidget(this);
  tabs_->setGeometry(5, 5, w * columns + 18, h * shownRows + 52);
  std::vector<QWidget*> pages;
  for (int i = 0; i < logic_.pages(); ++i) {
    pages.push_back(new QWidget);
    tabs_->addTab(pages.back(), QString::fromStdString(logic_.tabTitle(i)));
  }
  for (int index = 0; logic_.hasGrid() && index < logic_.rows() * logic_.columns(); ++index) {
    const ReadingCell& cell = logic_.cell(index);
    if (!cell.hasBox) continue;
    const int row = index / columns;
    const bool label = logic_.record(index)->kind() == kPatchLabel;
    // Identifiers encode kind and index: labels get 10000 + index and colour patches 30000 +
    // index. The click handler subtracts 30000 to recover the record index, and Show skips
    // identifiers below 30000. A box goes on the page of its row, so row 45 lands on page 1.
    auto* box = new ColorBox((label ? 10000 : 30000) + index, pages[static_cast<std::size_t>(row / ChartReading::kRowsPerPage)]);
    box->setGeometry((index % columns) * w + 5, (row % ChartReading::kRowsPerPage) * h + 5, w - 2, h - 2);
    box->setPatch(logic_.record(index));  // a label box shows its record's label
    if (!label) {
      connect(box, &ColorBox::clicked, this, [this](int identifier) {
        logic_.ClickPatch(identifier - 30000);
        // Redraws so that the moved frame, and the page it is on, show at once.
        Show();
      });
    }
    boxes_[index] = box;
  }
  // A tab the operator picks is stored in the logic, so the next Show keeps that page instead of
  // jumping back.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { logic_.SelectPage(page); });

  const int width = w * columns + 33;
  const int height = h * shownRows + 123;
  // At least 460 pixels wide, because the status, progress and percent widgets below span 450
  // pixels even for a narrow chart.
  resize(std::max(width, 460), height);
  const int right = this->width();
  const int buttons = height - 54;
  ok_ = new QPushButton("OK", this);
  ok_->setGeometry(right - 130, buttons, 60, 24);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setGeometry(right - 65, buttons, 60, 24);
  strips_ = new QCheckBox("Stripes reading", this);
  strips_->setGeometry(right - 250, buttons, 90, 24);
  // Strips are offered only when the configured instrument has the strip capability and the chart
  // has a grid.
  stripsAvailable_ = (instrument.ConfiguredCapabilities() & kSpectroStrip) != 0 && logic_.hasGrid();
  status_ = new QLabel(this);
  status_->setGeometry(5, height - 24, 150, 14);
  progress_ = new QProgressBar(this);
  progress_->setGeometry(155, height - 24, 250, 14);
  progress_->setRange(0, 100);
  percent_ = new QLabel(this);
  percent_->setGeometry(410, height - 24, 40, 14);
  connect(ok_, &QPushButton::clicked, this, &ChartReadingDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &ChartReadingDialog::reject);
  connect(strips_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetStripReading(on); });
  if (QScreen* primary = QGuiApplication::primaryScreen())
    move(primary->availableGeometry().center() - rect().center());
  Show();
}

ChartReadingDialog::~ChartReadingDialog() = default;

void ChartReadingDialog::Show() {
  for (auto& [index, box] : boxes_) {
    const ReadingCell& cell = logic_.cell(index);
    // Label boxes never change; only colour boxes follow the enabled and selected state.
    if (box->identifier() < 30000) continue;
    box->setEnabled(cell.enabled);
    // setSelected is called only on a change. A box that stays selected is still repainted,
    // because a rejected strip writes its first sample into the current patch while the frame
    // stays.
    if (cell.selected != box->selected())
      box->setSelected(cell.selected);
    else if (cell.selected)
      box->update();
  }
  tabs_->setCurrentIndex(logic_.shownPage());
  ok_->setVisible(logic_.okShown());
  strips_->setVisible(stripsAvailable_ && logic_.okShown());
  status_->setText(QString::fromStdString(logic_.statusText()));
  status_->setVisible(logic_.statusShown());
  progress_->setVisible(logic_.progressShown());
  progress_->setValue(logic_.progressPercent());
  percent_->setText(QString::fromStdString(logic_.percentText()));
  percent_->setVisible(logic_.progressShown());
}

void ChartReadingDialog::timerFired(int id) {
  const DialogEnd end = logic_.Timer(id);
  Show();
  // Calls QDialog::accept directly, since this class's accept would run Ok again.
  if (end == DialogEnd::kClosed) QDialog::accept();
}

void ChartReadingDialog::accept() {
  const DialogEnd end = logic_.Ok();
  Show();
  if (end == DialogEnd::kClosed) QDialog::accept();
}

void ChartReadingDialog::reject() {
  const DialogEnd end = logic_.Cancel();
  Show();
  if (end == DialogEnd::kClosed) QDialog::reject();
}

ColorBox* ChartReadingDialog::box(int index) const {
  auto it = boxes_.find(index);
  return it == boxes_.end() ? nullptr : it->second;
}

}  // namespace caltools
