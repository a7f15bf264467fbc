#pragma once
// The plug-in's two dialogs as the exports run them on the host's application: the
// settings dialog, and the port dialog with one edit for the printer's host name or IPv4
// address.

#include <QDialog>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/dune_properties.h"
#include "foundation/records/calibration_list_entry.h"

class QLineEdit;

namespace dune {

// Before a new calibration's dialog opens: the printer's ink set preselects the head
// lists; a printer that cannot be reached is reported to `messages`, and the operator
// chooses the inks.
void PreselectPrinterInks(DuneProperties& properties, const PrinterAddress& address, MessageTarget& messages);

// 1 with the record rewritten on OK, 0 on Cancel (the record as it was).
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

class HostSetupDialog : public QDialog {
 public:
  explicit HostSetupDialog(const std::string& host, QWidget* parent = nullptr);
  std::string host() const;

 private:
  QLineEdit* host_;
};

// Runs the port dialog modally over the host's active window: the edited host, or nothing
// on Cancel.
std::optional<std::string> AskHostInDialog(const std::string& stored);

}  // namespace dune
