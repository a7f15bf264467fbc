#pragma once
// Hands every character typed in a dialog to its curve window first, whichever control has
// the focus, so typed values, 'i' and '+' reach the window. Enter always belongs to the
// window: it sets the active point and never presses the dialog's default button. The
// other characters go on to the control that has the focus.

#include <QObject>

class CurveWidget;
class QWidget;

class CurveKeyForwarder : public QObject {
 public:
  // Lives as long as the dialog (its parent).
  CurveKeyForwarder(QWidget* dialog, CurveWidget* curves);
  ~CurveKeyForwarder() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* dialog_;
  CurveWidget* curves_;
};
