/*
 * Builds the status bar from one custom-painted pane for each pane StatusBarLogic lists, plus a
 * queue panel (message label, progress bar and stop button) laid over them. The logic holds all
 * state. A timer calls its Tick every blink period and then refresh(), which takes each pane's
 * look from the logic and hands it to that pane's widget to repaint. A double click goes from a
 * pane through OnDoubleClick to the logic, followed by an immediate refresh. The stop button and
 * showProgress call the logic and then re-read its queue panel, and a failed status is shown as a
 * non-modal warning.
 */
#include "app/status_bar/status_bar_widget.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>
#include <functional>

#include "app/dialogs/nonmodal_warning.h"

namespace {

// Side of the warning and error icons and the height of the queue panel's controls; a pane is at
// least 2 pixels taller than this.
constexpr int kIconSize = 16;
// An indicator's text starts this far in; as much is kept free before the right border.
constexpr int kLabelInset = 2;
constexpr int kGaugeHeight = 16;
// The gauge's images: the empty and the full background, and its filled part.
const QColor kGaugeEmpty(220, 220, 220);
const QColor kGaugeFull(76, 160, 76);
const QColor kGaugeFilled(120, 190, 120);

// Passes the string's own size, so the conversion does not stop at a zero byte inside the text.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QColor ToColour(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

}  // namespace

// One pane of the bar; it paints what its look says.
class StatusPaneWidget : public QWidget {
 public:
  StatusPaneWidget(const StatusPane& pane, std::function<void(int, bool)> onDoubleClick, QWidget* parent)
      : QWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
    // Only the pane is set here; text, icon, gauge and label arrive with the first refresh(),
    // which the bar's constructor runs.
    look_.pane = pane;
    // A pane is never narrower than its widest text in the bar's font: in a large font,
    // or at a high zoom, the table's width would cut it.
    const int textWidth = fontMetrics().horizontalAdvance(FromUtf8(WidestIndicatorText(pane.id)));
    // Stretch panes get their width from the bar's layout. Any other pane is fixed at the larger
    // of the table width and its widest text plus both insets: table width 60 and text 70 pixels
    // give 74.
    if (pane.style != PaneStyle::kStretch) setFixedWidth(std::max(pane.width, textWidth + 2 * kLabelInset));
    setMinimumHeight(kIconSize + 2);
  }

  void setLook(PaneLook look) {
    // The tool tip is compared with the old look before that look is replaced, so it is set only
    // when its text changes; the pane repaints on every call.
    if (look.toolTip != look_.toolTip) setToolTip(FromUtf8(look.toolTip));
    look_ = std::move(look);
    update();
  }

 protected:
  // Each part is painted over the previous one: border, status text (only in the status-text
  // pane), icon at the left, gauge, then the label on top.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (look_.pane.style != PaneStyle::kNoBorders) qDrawShadePanel(&painter, rect(), palette(), true, 1);
    if (look_.pane.id == kPaneStatusText) {
      // The text keeps 4 pixels from the left edge and 2 from the right, and is cut with an
      // ellipsis when it is wider.
      const QRect area = rect().adjusted(4, 0, -2, 0);
      painter.setPen(palette().windowText().color());
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(FromUtf8(look_.text), Qt::ElideRight, area.width()));
    }
    if (look_.icon != StatusIcon::kNone) {
      const QStyle::StandardPixmap kind =
          look_.icon == StatusIcon::kWarning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical;
      // The icon is centred vertically: a 20-pixel pane puts its top at (20 - 16) / 2 = 2.
      style()->standardIcon(kind).paint(&painter, QRect(0, (height() - kIconSize) / 2, kIconSize, kIconSize));
    }
    if (look_.gauge) PaintGauge(painter, *look_.gauge);
    if (look_.label) {
      // Transparent, at the pane's top.
      painter.setPen(ToColour(look_.label->colour));
      painter.drawText(rect().adjusted(kLabelInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, FromUtf8(look_.label->text));
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // Reports the pane's id and whether Ctrl was held; the bar passes both to the logic.
    onDoubleClick_(look_.pane.id, (event->modifiers() & Qt::ControlModifier) != 0);
  }

 private:
  void PaintGauge(QPainter& painter, const GaugeLook& gauge) {
    // The gauge is centred vertically and stops 4 pixels short of the pane's right edge.
    const QRect area(0, (height() - kGaugeHeight) / 2, width() - 4, kGaugeHeight);
    painter.fillRect(area, gauge.full ? kGaugeFull : kGaugeEmpty);
    // A full gauge shows only the full colour. Otherwise the filled part is width * percent / 100
    // in integer arithmetic: 96 pixels at 37 percent gives 3552 / 100 = 35 pixels.
    if (!gauge.full) painter.fillRect(QRect(area.topLeft(), QSize(area.width() * gauge.percent / 100, area.height())), kGaugeFilled);
    painter.setPen(ToColour(gauge.textColour));
    // The gauge text is right-aligned, 10 pixels in from the gauge's right end.
    painter.drawText(area.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, FromUtf8(gauge.text));
  }

  std::function<void(int, bool)> onDoubleClick_;
  PaneLook look_;
};

StatusBarWidget::StatusBarWidget(int edition, StatusBarHost& host, QWidget* parent)
    : QStatusBar(parent), logic_(edition, host) {
  // The panes draw their own borders.
  setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
  for (const StatusPane& pane : logic_.panes()) {
    // The callback captures this. Each pane is a child of the bar, so it never outlives the bar it
    // calls.
    auto* widget = new StatusPaneWidget(pane, [this](int id, bool ctrl) { OnDoubleClick(id, ctrl); }, this);
    widget->setObjectName(QStringLiteral("pane%1").arg(pane.id));
    // Stretch panes get stretch factor 1 and share the free width; the others keep their fixed
    // width.
    addPermanentWidget(widget, pane.style == PaneStyle::kStretch ? 1 : 0);
    // refresh() finds panes with at(), so every look the logic returns must name a pane created
    // here.
    panes_[pane.id] = widget;
  }

  // The panel is a child of the bar and fills its own background, so when shown it hides the panes
  // under it; it starts hidden until the logic says otherwise.
  queuePanel_ = new QWidget(this);
  queuePanel_->setAutoFillBackground(true);
  message_ = new QLabel(QStringLiteral("Message"), queuePanel_);
  message_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  progress_ = new QProgressBar(queuePanel_);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  stop_ = new QToolButton(queuePanel_);
  stop_->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  stop_->setToolTip(QStringLiteral("Delete every job of the queue"));
  stop_->setAutoRaise(true);
  connect(stop_, &QToolButton::clicked, this, &StatusBarWidget::OnStop);
  queuePanel_->hide();

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] {
    logic_.Tick();
    refresh();
  });
  // The timer period is the logic's blink period, so each tick both advances the blink and reloads
  // every pane.
  timer_->start(static_cast<int>(StatusBarLogic::kBlinkPeriod.count()));
  // Shows the panes at once instead of waiting for the first timer tick.
  refresh();
}

QWidget* StatusBarWidget::pane(int id) const {
  const auto found = panes_.find(id);
  return found == panes_.end() ? nullptr : found->second;
}

void StatusBarWidget::refresh() {
  // Each look is moved out of the vector Look() returned; that vector is not used again.
  for (PaneLook& look : logic_.Look()) panes_.at(look.pane.id)->setLook(std::move(look));
}

void StatusBarWidget::showProgress(const std::optional<std::string>& text, int percent) {
  logic_.ShowProgress(text, percent);
  ShowQueuePanel();
}

void StatusBarWidget::ShowQueuePanel() {
  const QueuePanel& panel = logic_.queuePanel();
  message_->setText(FromUtf8(panel.message));
  progress_->setValue(panel.percent);
  queuePanel_->setVisible(panel.shown);
  // Raised so it lies above the panes whenever it shows.
  if (panel.shown) queuePanel_->raise();
}

void StatusBarWidget::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  const int width = this->width();
  const int top = (height() - kIconSize) / 2;
  // With the bar 800 wide, the panel is 782 wide, the message runs from 2 to 202 and the progress
  // bar from 204 to 758; the stop button runs from 762 to 778.
  queuePanel_->setGeometry(0, 0, width - 18, height());
  message_->setGeometry(2, top, 200, kIconSize);
  // The width is clamped at 0 for bars narrower than 246 pixels.
  progress_->setGeometry(204, top, std::max(width - 246, 0), kIconSize);
  stop_->setGeometry(width - 38, top, kIconSize, kIconSize);
}

void StatusBarWidget::OnDoubleClick(int paneId, bool ctrlHeld) {
  logic_.DoubleClick(paneId, ctrlHeld);
  refresh();
}

void StatusBarWidget::OnStop() {
  // The logic's result is reported first; the panel is then re-read because the stop may have
  // changed it.
  Report(logic_.StopIcon());
  ShowQueuePanel();
}

void StatusBarWidget::Report(const platform::Status& status) {
  // Only a failed status is shown; success needs no message.
  if (!status) ShowNonModalWarning(this, status.error());
}
