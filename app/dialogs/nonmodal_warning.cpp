/*
 * Shows a parented warning with open() instead of exec(), so the call returns at once;
 * WA_DeleteOnClose frees the box when the operator closes it.
 */
#include "app/dialogs/nonmodal_warning.h"

#include <QMessageBox>

void ShowNonModalWarning(QWidget* parent, std::string_view text) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessaro"),
                              QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                              parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
