#pragma once
// The typed-number fields of the option dialogs: a line edit showing a number, and reading
// it back at OK. A field that holds no number, or one outside its range, tells the
// operator, takes the focus and keeps the dialog open. User-interface thread only.

#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// A line edit named `name` showing the value (as "%g" does).
QLineEdit* NewNumberField(double value, const char* name);

// The field's number; nothing, after the message, when it holds none.
std::optional<double> ReadNumberField(QLineEdit& field, QWidget& dialog);
std::optional<int> ReadIntegerField(QLineEdit& field, QWidget& dialog);
// Shows a refusal of the typed values over the dialog.
void ShowFieldMessage(QWidget& dialog, const QString& message, QLineEdit* field = nullptr);
