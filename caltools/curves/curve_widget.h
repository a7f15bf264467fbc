#pragma once
// The curve window: paints a CurveModel (background, axes, dotted grid, the curves of the
// displayed set with their markers and labels, the marked point and its coordinates, the
// help text and the number box) and hands the mouse, typed characters and its timer to
// it. The model holds every rule; this is the thin shell. User-interface thread only.

#include <QBasicTimer>
#include <QWidget>

#include <memory>

#include "caltools/curves/curve_model.h"

class CurveWidget : public QWidget {
  Q_OBJECT

 public:
  // A window of this fixed size with a model of its own, laid out for it.
  CurveWidget(int width, int height, QWidget* parent = nullptr);
  // A window that shows a model its dialog's logic owns (and keeps alive longer); the
  // window takes the size the model was laid out for.
  explicit CurveWidget(CurveModel& model, QWidget* parent = nullptr);

  CurveModel& model() { return *model_; }
  const CurveModel& model() const { return *model_; }

  // A character typed anywhere in the owning dialog ('i', '+', digits, '.', Backspace,
  // Enter); true when the window used it.
  bool TypeCharacter(char32_t character);

 signals:
  // A point of this curve was dragged or typed.
  void curveEdited(int slot);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void PaintPlot(QPainter& painter);
  void PaintCurve(QPainter& painter, const CurveRecord& record);
  void PaintNumberBox(QPainter& painter);

  std::unique_ptr<CurveModel> ownModel_;
  CurveModel* model_;
  QBasicTimer numberBoxTimer_;
};
