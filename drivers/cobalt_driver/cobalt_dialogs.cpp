/*
 * Runs the plug-in's two dialogs on the host's active window. EditSettings edits the settings
 * record through CobaltProperties in the shared printer properties dialog. EditReceiverHost asks
 * for the receiver's host name in a small dialog built here.
 */
#include "drivers/cobalt_driver/cobalt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "drivers/cobalt_driver/cobalt_properties.h"
#include "drivers/cobalt_driver/receiver_host.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/properties/qt_ink_set_targets.h"
#include "foundation/log/debug_log.h"

namespace cobalt {

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  CobaltProperties properties(record, list);
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  // On Cancel the function returns before the copy, so the caller's record is not written here.
  if (dialog.exec() != QDialog::Accepted) return 0;
  // OK copies the whole edited record from properties over the caller's bytes.
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

void EditReceiverHost(const std::string& model) {
  ReceiverHostSetup setup(model);
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QObject::tr("Port setup"));
  auto* group = new QGroupBox(QObject::tr("Hostname or IP address"), &dialog);
  // The field starts with the stored host. Every widget is parented to the dialog, so Qt frees
  // them with it.
  auto* host = new QLineEdit(QString::fromStdString(setup.host()), group);
  host->setObjectName("host");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(host);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(group);
  layout->addWidget(buttons);
  // The text is trimmed of surrounding spaces before it is accepted.
  if (dialog.exec() == QDialog::Accepted) setup.Accept(host->text().trimmed().toStdString());
  // Store runs on Cancel as well as OK; a failure is only logged, with its error text.
  if (platform::Status stored = setup.Store(); !stored) LogPrintf("IOPortSetup: %s\r\n", stored.error().c_str());
}

}  // namespace cobalt
