#pragma once
// The curve window: paints a CurveModel (background, axes, dotted grid, the curves of the
// displayed set with their markers, the marked point and its coordinates) and hands the
// mouse to it. The model holds every rule; this is the thin shell. User-interface thread
// only.

#include <QWidget>

#include "app/curves/curve_model.h"

class CurveWidget : public QWidget {
  Q_OBJECT

 public:
  // A window of this fixed size; its model is laid out for it.
  CurveWidget(int width, int height, QWidget* parent = nullptr);

  CurveModel& model() { return model_; }
  const CurveModel& model() const { return model_; }

 signals:
  // A point of this curve was dragged.
  void curveEdited(int slot);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PaintCurve(QPainter& painter, const CurveRecord& record);

  CurveModel model_;
};
