/*
 * Forwards the ink-set helpers' calls to a wrapped QComboBox or to a critical QMessageBox, turning
 * their UTF-8 string views into QString.
 */
#include "drivers/properties/qt_ink_set_targets.h"

#include <QComboBox>
#include <QMessageBox>

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void QComboBoxTarget::clearItems() { box_.clear(); }

void QComboBoxTarget::addItem(std::string_view text) { box_.addItem(Text(text)); }

// An index outside 0..count-1 selects nothing (-1).
void QComboBoxTarget::selectItem(int index) { box_.setCurrentIndex(index >= 0 && index < box_.count() ? index : -1); }

void QMessageBoxTarget::showError(std::string_view caption, std::string_view text) {
  QMessageBox::critical(owner_, Text(caption), Text(text));
}
