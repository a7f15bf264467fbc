/*
 * Qt helpers for the option dialogs' number fields. They create line edits showing a value and
 * read them back through field_checks' parsers. On a refusal they show a warning titled like the
 * dialog and return the focus to the offending field.
 */
#include "app/options/field_widgets.h"

#include <QLineEdit>
#include <QMessageBox>

#include "app/options/field_checks.h"

QLineEdit* NewNumberField(double value, const char* name) {
  // Ten significant digits in the shortest form: 12.5 shows as "12.5", 1e11 as "1e+11".
  auto* field = new QLineEdit(QString::number(value, 'g', 10));
  field->setObjectName(name);
  return field;
}

void ShowFieldMessage(QWidget& dialog, const QString& message, QLineEdit* field) {
  // The modal warning blocks until dismissed; the focus moves only afterwards.
  QMessageBox::warning(&dialog, dialog.windowTitle(), message);
  if (field != nullptr) {
    field->setFocus();
    // Selecting all lets the operator's next typing replace the refused text.
    field->selectAll();
  }
}

std::optional<double> ReadNumberField(QLineEdit& field, QWidget& dialog) {
  const std::optional<double> value = ParseNumberField(field.text().toStdString());
  if (!value) ShowFieldMessage(dialog, QString::fromUtf8(kNotANumberText.data(), kNotANumberText.size()), &field);
  return value;
}

std::optional<int> ReadIntegerField(QLineEdit& field, QWidget& dialog) {
  const std::optional<int> value = ParseIntegerField(field.text().toStdString());
  if (!value) ShowFieldMessage(dialog, QString::fromUtf8(kNotAnIntegerText.data(), kNotAnIntegerText.size()), &field);
  return value;
}
