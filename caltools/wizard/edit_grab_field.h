#pragma once
// A number field the operator can also change by dragging the mouse with the left button
// held: each mouse move steps the value once (down when the pointer went lower, up
// otherwise). The rule lives in EditGrabValue; this is the thin shell. Every shown value
// goes through setText, so textChanged tells the owner about drags and typing alike.
// User-interface thread only.

#include <QLineEdit>

#include "caltools/wizard/edit_grab.h"

class EditGrabField : public QLineEdit {
  Q_OBJECT

 public:
  explicit EditGrabField(QWidget* parent = nullptr);

  // Stores the range, the step and the display format (0 "%d%%", 1 one decimal, 2 two
  // decimals) and shows the value.
  void SetRange(float value, float minimum, float maximum, float step, int format);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  caltools::EditGrabValue value_;
  bool dragging_ = false;
};
