/*
 * Qt widget that draws a CurveModel and forwards input to it. paintEvent draws either the help
 * text alone, or the plot (axes, grid, drawn curves, coordinates) followed by the number box. The
 * mouse and key handlers call the model's Press, Drag, Release, DoubleClick and KeyChar, and
 * repaint when it reports a change. A QBasicTimer calls the model's Tick while its countdown runs
 * and repaints only the number box. Edits are reported through curveEdited with the slot
 * concerned.
 */
#include "caltools/curves/curve_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The packed colour holds red in the low byte: 0x0000FF is red and 0xFF0000 is blue.
QColor ToColor(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

const QColor kAxisColour(64, 64, 64);
const QColor kGridColour(145, 145, 145);
const QColor kEditableMarker(255, 0, 0);
const QColor kFixedMarker(121, 121, 121);
constexpr int kMarkedRadius = 3;
constexpr int kHelpLineSpacing = 20;
constexpr int kNumberFontPixels = 54;

QRect ToRect(const PlotRect& r) { return QRect(r.left, r.top, r.width, r.height); }

}  // namespace

CurveWidget::CurveWidget(int width, int height, QWidget* parent)
    : CurveWidget(*new CurveModel(width, height), parent) {
  // The model made with new in the delegated call is adopted here, so it is deleted with the
  // widget while model_ keeps pointing at it.
  ownModel_.reset(model_);
}

CurveWidget::CurveWidget(CurveModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("curves"));
  setFixedSize(model.windowWidth(), model.windowHeight());
  // Keys reach keyPressEvent only after a click on the window; the dialog passes other characters
  // in through TypeCharacter.
  setFocusPolicy(Qt::ClickFocus);
}

bool CurveWidget::TypeCharacter(char32_t character) {
  // The slot is read before the model handles the key, and Enter reports this earlier slot.
  const int before = model_->active().curve;
  const bool redraw = model_->KeyChar(character);
  // The timer starts only when the model has begun a countdown and the timer is not already
  // running, so repeated keys do not restart it.
  if (model_->countdown() > 0 && !numberBoxTimer_.isActive())
    numberBoxTimer_.start(CurveModel::kNumberBoxTickMs, this);
  if (redraw) update();
  // Only an Enter that the model used counts as an edit.
  if (character == U'\r' && redraw) emit curveEdited(before);
  return redraw;
}

void CurveWidget::timerEvent(QTimerEvent* event) {
  // Timers other than the number box's go to the base class.
  if (event->timerId() != numberBoxTimer_.timerId()) return QWidget::timerEvent(event);
  // The timer stops once Tick returns false, but the box is still repainted on that tick so its
  // final state is drawn.
  if (!model_->Tick()) numberBoxTimer_.stop();
  update(ToRect(model_->numberBox()));
}

void CurveWidget::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Single-character keys the model uses are consumed; anything else goes to QWidget, which passes
  // it on to the parent.
  if (text.size() == 1 && TypeCharacter(text.at(0).unicode())) return;
  QWidget::keyPressEvent(event);
}

void CurveWidget::paintEvent(QPaintEvent*) {
  // Qt paints widgets double-buffered, so dragging redraws without flicker.
  QPainter painter(this);
  painter.fillRect(rect(), ToColor(model_->background()));
  // The help text replaces the plot and number box entirely.
  if (model_->helpShown()) {
    painter.setPen(Qt::black);
    // The first help line's baseline sits one font ascent below the plot's top.
    int y = model_->plot().top + fontMetrics().ascent();
    for (std::string_view line : CurveModel::HelpLines()) {
      painter.drawText(QPoint(3, y), QString::fromUtf8(line.data(), static_cast<int>(line.size())));
      y += kHelpLineSpacing;
    }
    return;
  }
  PaintPlot(painter);
  PaintNumberBox(painter);
}

void CurveWidget::PaintPlot(QPainter& painter) {
  const CurveModel& m = *model_;
  // Axes and grid always span the axis ranges.
  painter.setPen(QPen(kAxisColour, 2));
  const int x0 = m.ToWindowX(m.minX(), true), x1 = m.ToWindowX(m.maxX(), true);
  const int y0 = m.ToWindowY(m.minY(), true), y1 = m.ToWindowY(m.maxY(), true);
  // Both axis lines overhang the origin by two pixels.
  painter.drawLine(x0 - 2, y0, x1, y0);
  painter.drawLine(x0, y0 + 2, x0, y1);
  painter.setPen(QPen(kGridColour, 1, Qt::DotLine));
  if (m.showHorizontal() && m.horizontalCount() > 0)
    for (int i = 1; i <= m.horizontalCount(); ++i) {
      // Grid line i sits at minY + i * range / count, so the last line lands on maxY; with 0..255
      // and a count of 5 the lines fall at 51, 102, 153, 204 and 255.
      const int y = m.ToWindowY(m.minY() + i * (m.maxY() - m.minY()) / m.horizontalCount(), true);
      painter.drawLine(x0, y, x1, y);
    }
  if (m.showVertical() && m.verticalCount() > 0)
    for (int i = 1; i <= m.verticalCount(); ++i) {
      const int x = m.ToWindowX(m.minX() + i * (m.maxX() - m.minX()) / m.verticalCount(), true);
      painter.drawLine(x, y0, x, y1);
    }

  // Slots are painted in order, so a later slot draws over earlier ones.
  for (int slot = 0; slot < CurveModel::kSlots; ++slot)
    if (m.Drawn(slot)) PaintCurve(painter, m.curve(slot));

  const std::string coordinates = model_->TakeCoordinatesText();
  if (!coordinates.empty()) {
    painter.setPen(Qt::black);
    const PlotRect& plot = m.plot();
    // The coordinates sit 80 pixels left of the plot's right edge, just under its bottom.
    painter.drawText(QPoint(plot.left + plot.width - 80, plot.top + plot.height + 3 + fontMetrics().ascent()),
                     QString::fromStdString(coordinates));
  }
}

void CurveWidget::PaintCurve(QPainter& painter, const CurveRecord& record) {
  const bool scaled = model_->rangeScaled();
  std::vector<QPoint> points;
  // Curve points use the model's rangeScaled setting, while the axes and grid above always pass
  // true.
  for (int i = 0; i < record.count; ++i)
    points.emplace_back(model_->ToWindowX(record.x[static_cast<std::size_t>(i)], scaled),
                        model_->ToWindowY(record.y[static_cast<std::size_t>(i)], scaled));
  // The pen is at least one pixel wide, even for a pen width of zero or less.
  painter.setPen(QPen(ToColor(record.colour), std::max(1, record.penWidth)));
  painter.setBrush(Qt::NoBrush);
  // The straight flag, or smoothing switched off, joins the points with straight segments.
  if ((record.flags & curve_flags::kStraight) != 0 || !model_->smooth()) {
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  } else if (points.size() % 3 == 1) {
    // A chain of cubic pieces, three points each after the first; other counts draw
    // nothing, as the owners expect from the platform's Bézier drawing.
    QPainterPath path(points[0]);
    // Example: 7 points give two cubic pieces, 1 to 3 and 4 to 6, while 6 points draw nothing.
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    painter.drawPath(path);
  }

  if ((record.flags & curve_flags::kMarkers) != 0) {
    painter.setPen(QPen((record.flags & curve_flags::kEditable) != 0 ? kEditableMarker : kFixedMarker, 3));
    // Each marker is a 2 by 2 ellipse whose top-left corner is the point.
    for (const QPoint& point : points) painter.drawEllipse(QRect(point, QSize(2, 2)));
    const CurvePoint& marked = model_->marked();
    // A negative curve index means no point is marked; the marked dot is drawn while painting
    // every curve that carries markers.
    if (marked.curve >= 0) {
      const CurveRecord& markedCurve = model_->curve(marked.curve);
      const auto index = static_cast<std::size_t>(marked.point);
      // The marked point's coordinates are rounded before mapping, so the dot sits on whole
      // values.
      const QPoint centre(model_->ToWindowX(std::round(markedCurve.x[index]), scaled),
                          model_->ToWindowY(std::round(markedCurve.y[index]), scaled));
      painter.setPen(Qt::black);
      painter.setBrush(Qt::black);
      painter.drawEllipse(centre, kMarkedRadius, kMarkedRadius);
      painter.setBrush(Qt::NoBrush);
    }
  }
  if (!record.label.empty()) {
    painter.setPen(Qt::black);
    // The label goes at the left edge, 16 pixels below the plot's height, so every labelled curve
    // writes at the same spot.
    painter.drawText(QPoint(5, model_->plot().height + 16 + fontMetrics().ascent()),
                     QString::fromStdString(record.label));
  }
}

void CurveWidget::PaintNumberBox(QPainter& painter) {
  // Nothing is drawn unless the countdown is positive.
  if (model_->countdown() <= 0) return;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(kNumberFontPixels);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The value is centred in the shrunk box, in bold 54-pixel type.
  painter.drawText(ToRect(model_->shrunkNumberBox()), Qt::AlignCenter, QString::fromStdString(model_->shownValue()));
}

void CurveWidget::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a press.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  model_->Press(at.x(), at.y());
}

void CurveWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moves are ignored unless the model is grabbing a point after Press.
  if (!model_->grabbing()) return;
  const QPoint at = event->position().toPoint();
  // The desktop cannot tell the left Ctrl or Shift key from the right one: either counts.
  const Qt::KeyboardModifiers keys = event->modifiers();
  // When Drag reports a change, the whole window repaints and the active slot is reported as
  // edited.
  if (model_->Drag(at.x(), at.y(), (keys & Qt::ControlModifier) != 0, (keys & Qt::ShiftModifier) != 0)) {
    update();
    emit curveEdited(model_->active().curve);
  }
}

void CurveWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A left release ends the grab, so later moves are ignored.
  if (event->button() == Qt::LeftButton) model_->Release();
}

void CurveWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // The window repaints only when the model reports that the double click changed something.
  if (model_->DoubleClick(at.x(), at.y())) update();
}
