/*
 * Runs the plug-in's two modal dialogs over QApplication::activeWindow(). The settings dialog
 * edits the record through a DuneProperties built from it and copies the result back only on OK;
 * for a new calibration it first preselects the inks read from the printer. The port dialog holds
 * one line edit whose text is cut by EditedHost on every edit and again when read.
 */
#include "drivers/dune_driver/dune_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "drivers/dune_driver/port_setup.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/properties/qt_ink_set_targets.h"
#include "foundation/records/driver_devmode.h"

namespace dune {

void PreselectPrinterInks(DuneProperties& properties, const PrinterAddress& address, MessageTarget& messages) {
  const PrinterInkSet inks = ReadPrinterInkSet(address);
  // A read error is shown under the dialog's caption and nothing is preselected, so the operator
  // picks the inks by hand.
  if (!inks.error.empty()) {
    messages.showError(properties.view().caption, std::string(kInkSetUnreadableText) + inks.error);
    return;
  }
  // A read without error may still carry no codes; then the selection stays as it was.
  if (inks.codes) properties.SelectPrinterInks(*inks.codes);
}

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  DuneProperties properties(record, list);
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  // Only a new calibration is preselected; the printer is found from the model name stored in the
  // record.
  if (properties.view().newCalibration)
    PreselectPrinterInks(properties, ReadPrinterAddress(ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName()),
                         messages);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // The record is written back only on Accepted, so a cancelled dialog leaves the caller's bytes
  // untouched.
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

HostSetupDialog::HostSetupDialog(const std::string& host, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Port setup");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Hostname or IP address", this);
  auto* groupLayout = new QVBoxLayout(group);
  // The stored host is cut by EditedHost before it is shown, so the edit starts in the same bounds
  // it keeps while typing.
  host_ = new QLineEdit(QString::fromStdString(EditedHost(host)), group);
  host_->setObjectName("host");
  groupLayout->addWidget(host_);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The edit keeps what fits the stored 63 bytes.
  connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString cut = QString::fromStdString(EditedHost(text.toStdString()));
    // setText is called only when the cut changed the text, so text within bounds stays as typed.
    if (cut != text) host_->setText(cut);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// EditedHost is applied once more here, so the returned host is cut the same way however the edit
// got its text.
std::string HostSetupDialog::host() const { return EditedHost(host_->text().toStdString()); }

std::optional<std::string> AskHostInDialog(const std::string& stored) {
  HostSetupDialog dialog(stored, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.host();
}

}  // namespace dune
