#include "caltools/curves/curve_key_forwarder.h"

#include <QApplication>
#include <QKeyEvent>

#include "caltools/curves/curve_widget.h"

CurveKeyForwarder::CurveKeyForwarder(QWidget* dialog, CurveWidget* curves)
    : QObject(dialog), dialog_(dialog), curves_(curves) {
  // The application sees a key first, before any control of the dialog could use it.
  qApp->installEventFilter(this);
}

CurveKeyForwarder::~CurveKeyForwarder() { qApp->removeEventFilter(this); }

bool CurveKeyForwarder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  // Only the first delivery, to the control with the focus (or to the dialog itself when
  // none has it); a key passed on to the parents is not forwarded again.
  QWidget* focus = QApplication::focusWidget();
  if (target->window() != dialog_ || (focus != nullptr ? target != focus : target != dialog_)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    curves_->TypeCharacter(U'\r');
    return true;
  }
  if (key->key() == Qt::Key_Backspace) {
    curves_->TypeCharacter(0x08);
    return target == curves_;
  }
  const QString text = key->text();
  if (text.size() != 1) return false;
  curves_->TypeCharacter(text.at(0).unicode());
  return target == curves_;
}
