#include "drivers/linden_driver/linden_dialogs.h"

#include <QApplication>

#include <algorithm>
#include <optional>

#include "drivers/linden_driver/linden_properties.h"
#include "drivers/properties/port_setup_dialog.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/properties/qt_ink_set_targets.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/log/debug_log.h"

namespace linden {

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  LindenProperties properties(record, list);
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  if (dialog.exec() != QDialog::Accepted) return 0;
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

void EditBeltPort(std::string_view model) {
  constexpr int kSerialPorts = 16;
  const int stored = driver_shared::BeltPortNumber(model);
  const std::optional<int> chosen = AskPort("Port setup", "Belt control port", SerialPortChoices(kSerialPorts), stored);
  if (platform::Status written = driver_shared::StoreBeltPortNumber(model, chosen.value_or(stored)); !written)
    LogPrintf("IOPortSetup: %s\r\n", written.error().c_str());
}

}  // namespace linden
