/*
 * Runs the plug-in's dialogs on the host application: the settings dialog, primed with the head
 * count the printer reports over its status port, and the belt port dialog, whose choice is stored
 * per model name.
 */
#include "drivers/tundra_driver/tundra_dialogs.h"

#include <QApplication>

#include <algorithm>
#include <optional>

#include "drivers/properties/qt_ink_set_targets.h"
#include "drivers/properties/port_setup_dialog.h"
#include "drivers/shared/belt_homing.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/tundra_driver/port_settings.h"
#include "drivers/tundra_driver/printer_status.h"
#include "drivers/tundra_driver/tundra_properties.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace tundra {

int ReportedHeadCount(std::string_view model) {
  // Settings that cannot be read reach no printer: the dialog offers every head.
  platform::Result<std::unique_ptr<usbport::UsbPortBackend>> backend = usbport::usbPortBackendOfModel(model);
  UsbPort port(backend ? std::move(*backend) : nullptr);
  const PrinterStatus status = AskPrinterStatus(port);
  // Example: a reached printer reporting 4 heads gives 4, while an unreached printer or a report
  // of 0 heads gives kHeadPositions, which is 8.
  return status.reached && status.headCount > 0 ? status.headCount : kHeadPositions;
}

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  const std::string model = platform::loadFixedText(record, devmode::kModelNameOffset, devmode::kModelNameWidth);
  TundraProperties properties(record, list, ReportedHeadCount(model));
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  // The caller's record is overwritten only after the dialog is accepted, so Cancel returns 0 with
  // the record unchanged.
  if (dialog.exec() != QDialog::Accepted) return 0;
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

void EditBeltPort(std::string_view model) {
  // The dialog offers 16 serial ports to choose from.
  constexpr int kSerialPorts = 16;
  const std::optional<int> port =
      AskPort("Port setup", "Belt control port", SerialPortChoices(kSerialPorts), driver_shared::BeltPortNumber(model));
  // Cancelling the dialog stores nothing and leaves the previously stored port in place.
  if (!port) return;
  if (platform::Status stored = driver_shared::StoreBeltPortNumber(model, *port); !stored)
    LogPrintf("IOPortSetup: %s\r\n", stored.error().c_str());
}

}  // namespace tundra
