/*
 * Lays out the density-test window by hand from DensityTestReading's grid: each cell becomes
 * either a row head (name field, a spot ink's colour box, limit field) or a colour box, sized to
 * the primary screen, with Curves, the strip switch, OK and Close along the bottom. Every click,
 * Return, timer tick and button goes to the logic first and then to Show, which copies cell texts,
 * selection, enabled state, row fields and spot colours back into the widgets. BuildGrid fills the
 * widget maps once; Show only updates them.
 */
#include "caltools/reading/density_test_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "caltools/instrument_calls.h"
#include "caltools/swatch/color_box.h"

namespace caltools {
namespace {

// Boxes, fields and buttons are placed as the grid needs, not by a layout.
QPushButton* PlaceButton(QWidget* parent, const QString& text, int left, int top, int width) {
  auto* button = new QPushButton(text, parent);
  // Buttons are 24 pixels high, and the constructor puts them at height() - 30, inside the space
  // BuildGrid leaves below the grid.
  button->setGeometry(left, top, width, 24);
  // Return in a field means Enter (the fields' values), never OK.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// services_ must be built before logic_, because the logic keeps a reference to it and starts the
// timer through it in Open; each tick comes back as timerFired.
DensityTestDialog::DensityTestDialog(const std::string& calibrationName, ReadingInstrument& instrument,
                                     ReadingHost& host, CurvesRunner runCurves, QWidget* parent)
    : QDialog(parent),
      services_(this, [this](int id) { timerFired(id); }),
      logic_(services_, instrument, host),
      runCurves_(std::move(runCurves)) {
  setWindowTitle("Read density test");
  logic_.Open(calibrationName);
  if (logic_.calibration() != nullptr) setWindowTitle(QString::fromStdString(logic_.title()));
  BuildGrid();

  const int capabilities = instrument.ConfiguredCapabilities();
  // The bottom row needs at least 480 pixels, and its buttons are placed from the right edge.
  const int width = std::max(this->width(), 480);
  const int top = height() - 30;
  auto* ok = PlaceButton(this, "OK", width - 130, top, 60);
  auto* close = PlaceButton(this, "Close", width - 65, top, 60);
  strips_ = new QCheckBox("Stripes reading", this);
  strips_->setGeometry(width - 300, top, 90, 24);
  strips_->setVisible((capabilities & kSpectroStrip) != 0 && logic_.hasGrid());
  auto* curves = PlaceButton(this, "Curves ...", 5, top, 60);
  curves->setVisible(runCurves_ && logic_.hasGrid());
  // A scanning table's readings come through the timer like any instrument's; the
  // instrument layer has no table run for a button to start, so none is shown.
  connect(ok, &QPushButton::clicked, this, &DensityTestDialog::accept);
  connect(close, &QPushButton::clicked, this, &DensityTestDialog::reject);
  connect(strips_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetStripReading(on); });
  connect(curves, &QPushButton::clicked, this, [this] {
    // The button only shows with a grid, so the calibration is open here; only an OK in the curves
    // dialog refreshes the row names, while Show runs either way.
    if (runCurves_(*logic_.calibration(), this)) logic_.CurvesChanged();
    Show();
  });
  resize(width, height());
  Show();
}

DensityTestDialog::~DensityTestDialog() = default;

void DensityTestDialog::BuildGrid() {
  if (!logic_.hasGrid()) {
    resize(480, 80);
    return;
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int rows = logic_.rows();
  const int columns = logic_.columns();
  // Cells shrink to fit the available area less 180 pixels, capped at 25 by 35 pixels: 5 rows and
  // 25 columns on a 1920x1040 area give h = min(25, 860 / 4) = 25 and w = min(35, 1740 / 24) = 35.
  const int h = std::min(25, (screen.height() - 60 - 120) / std::max(rows - 1, 1));
  const int w = std::min(35, (screen.width() - 60 - 120) / (columns - 1));
  int spotCount = 0;
  for (int row = 0; row < rows; ++row) {
    const int top = 15 + row * h;
    for (int column = 0; column < columns; ++column) {
      const int index = row * columns + column;
      // The head column is at x = 5 and step columns start at 125, so with w = 35 column 2 is at
      // 160.
      const int left = column == 0 ? 5 : 125 + (column - 1) * w;
      const ReadingCell& cell = logic_.cell(index);
      if (!cell.hasBox) {
        // A row head: the name field, a spot ink's colour box, the limit field.
        const bool spot = logic_.isSpotRow(row);
        auto* name = new QLineEdit(this);
        // A spot row's name field is narrower to leave room for its colour box, and it is the only
        // editable name field, matching the logic, which keeps typed names only for spot rows.
        name->setGeometry(left, top, spot ? 65 : 78, h - 2);
        name->setReadOnly(!spot);
        names_[row] = name;
        int next = left + name->width() + 2;
        if (spot) {
          auto* colour = new ColorBox(20200 + spotCount++, this);
          colour->setGeometry(next, top, 11, h - 2);
          connect(colour, &ColorBox::clicked, this, [this, row](int) {
            logic_.ClickSpotColour(row);
            Show();
          });
          spotBoxes_[row] = colour;
          next += 13;
        }
        auto* value = new QLineEdit(this);
        value->setGeometry(next, top, 33, h - 2);
        value->setAlignment(Qt::AlignCenter);
        values_[row] = value;
        for (QLineEdit* field : {name, value})
          connect(field, &QLineEdit::returnPressed, this, [this] {
            TakeFields();
            logic_.Enter();
            Show();
          });
        continue;
      }
      const bool label = logic_.record(index)->kind() == kPatchLabel;
      // The click handler recovers the cell index by subtracting 30000, and Show updates only
      // boxes numbered 30000 and above, so label boxes keep what setPatch gives them.
      auto* box = new ColorBox((label ? 10000 : 30000) + index, this);
      const bool fabric = logic_.record(index)->kind() == kPatchPaper;
      box->setGeometry(left, top, fabric ? 113 : w - 2, h - 2);
      box->setPatch(logic_.record(index));  // a label box shows its record's label
      if (!label) {
        if (fabric) box->setWindowText("Fabric");
        connect(box, &ColorBox::clicked, this, [this](int identifier) {
          logic_.ClickPatch(identifier - 30000);
          Show();
        });
      }
      boxes_[index] = box;
    }
  }
  // Continuing the example: 120 + 24 * 35 + 8 = 968 wide and 5 * 25 + 51 = 176 high, where the
  // extra height holds the top margin and the button row.
  resize(120 + (columns - 1) * w + 8, rows * h + 51);
}

void DensityTestDialog::Show() {
  for (auto& [index, box] : boxes_) {
    const ReadingCell& cell = logic_.cell(index);
    if (box->identifier() >= 30000) {
      box->setBoxText(cell.text);
      box->setEnabled(cell.enabled);
    }
    // A selected box's frame moves one step at every repaint.
    if (cell.selected != box->selected())
      box->setSelected(cell.selected);
    else if (cell.selected)
      box->update();
  }
  // A field with focus is skipped, so a timer tick does not overwrite what the operator is typing.
  for (auto& [row, field] : names_)
    if (!field->hasFocus()) field->setText(QString::fromStdString(logic_.rowName(row)));
  for (auto& [row, field] : values_)
    if (!field->hasFocus()) field->setText(QString::fromStdString(logic_.rowValue(row)));
  for (auto& [row, box] : spotBoxes_)
    if (auto colour = logic_.spotColour(row)) box->setOwnColour(*colour);
}

void DensityTestDialog::timerFired(int id) {
  if (id != DensityTestReading::kTimerId) return;
  logic_.Tick();
  Show();
}

void DensityTestDialog::TakeFields() {
  // Every field is handed over; the logic keeps names only for spot rows and values only for rows
  // 1 and on.
  for (auto& [row, field] : names_) logic_.TypeRowName(row, field->text().toStdString());
  for (auto& [row, field] : values_) logic_.TypeRowValue(row, field->text().toStdString());
}

void DensityTestDialog::accept() {
  TakeFields();
  // Fields are taken first so that OK saves what is typed. Ok may keep the window open (Shift
  // toggles the grey view, a No to the Step 3 question, a spot row without a colour), and Show
  // redraws in either case.
  const DialogEnd end = logic_.Ok();
  Show();
  if (end == DialogEnd::kClosed) QDialog::accept();
}

void DensityTestDialog::reject() {
  if (logic_.Close() == DialogEnd::kClosed) QDialog::reject();
}

ColorBox* DensityTestDialog::box(int index) const {
  auto it = boxes_.find(index);
  return it == boxes_.end() ? nullptr : it->second;
}
QLineEdit* DensityTestDialog::rowNameField(int row) const {
  auto it = names_.find(row);
  return it == names_.end() ? nullptr : it->second;
}
QLineEdit* DensityTestDialog::rowValueField(int row) const {
  auto it = values_.find(row);
  return it == values_.end() ? nullptr : it->second;
}
ColorBox* DensityTestDialog::spotColourBox(int row) const {
  auto it = spotBoxes_.find(row);
  return it == spotBoxes_.end() ? nullptr : it->second;
}

}  // namespace caltools
