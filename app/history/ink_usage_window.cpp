/*
 * Builds the ink consumption window's widgets and paints each row's bar. The constructor lays out
 * eight rows of name label, InkBar and amount label above two green summary lines. It then starts
 * a half-second timer and calls tick once, so "Initializing ..." appears at once. Each tick writes
 * the animation's next text into the first summary line. Show stops the animation and the timer,
 * then copies an InkUsageView into the labels and bars; each InkBar stores its percent and ink and
 * repaints with the brush that InkPatternIndex picks.
 */
#include "app/history/ink_usage_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/inks/ink_table.h"

namespace {

// Takes the view's explicit length, so the text need not end in a null character.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

const QColor kSummaryGreen(0, 120, 0);
const QColor kBarBackground(244, 244, 244);

// The bar patterns: each a brush style in a colour, told apart also in black and white.
QBrush PatternBrush(int pattern) {
  struct Pattern {
    int colourOfInk;  // the ink whose display colour the pattern takes
    Qt::BrushStyle style;
  };
  // The table's position is the pattern index; indexes 0, 11 and 12 all take ink 1's colour and
  // differ only by brush style, and 13 and 14 share one style in two colours.
  static constexpr Pattern kPatterns[kInkPatternCount] = {
      {1, Qt::SolidPattern},      {2, Qt::Dense2Pattern},   {3, Qt::SolidPattern},    {4, Qt::SolidPattern},
      {5, Qt::SolidPattern},      {6, Qt::SolidPattern},    {7, Qt::SolidPattern},    {8, Qt::SolidPattern},
      {9, Qt::SolidPattern},      {10, Qt::SolidPattern},   {11, Qt::SolidPattern},   {1, Qt::DiagCrossPattern},
      {1, Qt::BDiagPattern},      {22, Qt::Dense3Pattern},  {19, Qt::Dense3Pattern},
  };
  // An index outside 0 to 14 is clamped to the nearest end instead of reading past the table; an
  // ink the ink table lacks paints its pattern in black.
  const Pattern& chosen = kPatterns[std::clamp(pattern, 0, kInkPatternCount - 1)];
  const InkTableRow* ink = FindInk(chosen.colourOfInk);
  return QBrush(ink != nullptr ? QColor(ink->red(), ink->green(), ink->blue()) : QColor(Qt::black), chosen.style);
}

// Without setAutoFillBackground the palette's green Window colour would not be painted behind the
// white bold text.
QLabel* SummaryLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, kSummaryGreen);
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  QFont font = label->font();
  font.setPixelSize(16);
  font.setBold(true);
  label->setFont(font);
  label->setMinimumHeight(24);
  return label;
}

}  // namespace

// The fixed width is what paintEvent scales the percent against.
InkBar::InkBar(QWidget* parent) : QWidget(parent) { setFixedSize(215, 20); }

void InkBar::Show(int percent, int inkId) {
  percent_ = percent;
  inkId_ = inkId;
  update();
}

void InkBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBarBackground);
  // Integer arithmetic truncates: at a width of 215 and 33 percent, 215 * 33 / 100 gives 70
  // pixels. The clamp keeps a share below 0 or above 100 within the bar, while the label still
  // shows the unclamped number.
  const int filled = width() * std::clamp(percent_, 0, 100) / 100;
  painter.fillRect(QRect(0, 0, filled, height()), PatternBrush(InkPatternIndex(inkId_)));
  const QString label = QString::number(percent_) + "%";
  // A white box two pixels wider than the text on each side, centred on the bar, keeps the figure
  // readable over any pattern.
  QRect box = painter.fontMetrics().boundingRect(label).adjusted(-2, 0, 2, 0);
  box.moveCenter(rect().center());
  painter.fillRect(box, Qt::white);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter, label);
}

InkUsageWindow::InkUsageWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(text(kCaption));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* rows = new QGridLayout;
  for (int row = 0; row < kInkUsageRows; ++row) {
    names_[row] = new QLabel(this);
    names_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    names_[row]->setMinimumWidth(110);
    bars_[row] = new InkBar(this);
    amounts_[row] = new QLabel(this);
    amounts_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts_[row]->setMinimumWidth(80);
    rows->addWidget(names_[row], row, 0);
    rows->addWidget(bars_[row], row, 1);
    rows->addWidget(amounts_[row], row, 2);
  }
  summary_ = {SummaryLine(this), SummaryLine(this)};
  auto* close = new QPushButton(tr("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addWidget(summary_[0]);
  layout->addWidget(summary_[1]);
  layout->addWidget(close, 0, Qt::AlignRight);

  connect(&timer_, &QTimer::timeout, this, &InkUsageWindow::tick);
  timer_.start(500);
  // Shows the first animation text at once instead of after the first 500 ms timeout.
  tick();
}

void InkUsageWindow::tick() {
  // After Show has stopped the animation, a late timeout or manual tick leaves the shown total
  // untouched.
  if (!animation_.running()) return;
  summary_[0]->setText(text(animation_.tick()));
}

void InkUsageWindow::Show(const InkUsageView& view) {
  animation_.stop();
  timer_.stop();
  for (int row = 0; row < kInkUsageRows; ++row) {
    const InkUsageRow& shown = view.rows[row];
    names_[row]->setText(text(shown.name));
    amounts_[row]->setText(text(shown.amount));
    bars_[row]->Show(shown.percent, shown.inkId);
  }
  summary_[0]->setText(text(view.total));
  summary_[1]->setText(text(view.average));
}

// The row and line indexes are not checked; callers must stay within 0 to 7 and 0 to 1.
QString InkUsageWindow::rowName(int row) const { return names_[row]->text(); }
QString InkUsageWindow::rowAmount(int row) const { return amounts_[row]->text(); }
QString InkUsageWindow::summary(int line) const { return summary_[line]->text(); }
