#include "caltools/wizard/edit_grab_field.h"

#include <QMouseEvent>

EditGrabField::EditGrabField(QWidget* parent) : QLineEdit(parent) {}

void EditGrabField::SetRange(float value, float minimum, float maximum, float step, int format) {
  value_.SetRange(value, minimum, maximum, step, format);
  setText(QString::fromStdString(value_.text()));
}

void EditGrabField::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Qt keeps sending this field the moves until the button is released, wherever the
  // pointer goes: the capture the drag needs.
  dragging_ = true;
  value_.Press(event->position().toPoint().y());
}

void EditGrabField::mouseMoveEvent(QMouseEvent* event) {
  // A drag changes the value, not the selection.
  if (!dragging_) return QLineEdit::mouseMoveEvent(event);
  if (!(event->buttons() & Qt::LeftButton)) {  // the release went elsewhere: the drag is over
    dragging_ = false;
    value_.Release();
    return;
  }
  value_.SetText(text().toStdString());  // a typed value is where the drag goes on
  if (value_.Move(event->position().toPoint().y())) setText(QString::fromStdString(value_.text()));
}

void EditGrabField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    value_.Release();
  }
  QLineEdit::mouseReleaseEvent(event);
}
