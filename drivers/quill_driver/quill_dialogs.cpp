/*
 * Runs the settings dialog modally over the host's active window on a working copy of the record;
 * only an accepted dialog writes that copy back.
 */
#include "drivers/quill_driver/quill_dialogs.h"

#include <QApplication>

#include <algorithm>

#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/properties/qt_ink_set_targets.h"
#include "drivers/quill_driver/quill_properties.h"

namespace quill {

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  QuillProperties properties(record, list);
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  // exec blocks until the dialog closes, and any result other than Accepted returns before the
  // copy below.
  if (dialog.exec() != QDialog::Accepted) return 0;
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

}  // namespace quill
