/*
 * Qt dialogs for the heron settings. EditSettings runs the shared properties dialog over a
 * HeronProperties built from the record and copies its record back only when the dialog is
 * accepted. PortSetupDialog keeps its settings in model_: each click or host edit changes the
 * model first, then Show rewrites the widgets from it, so the widgets show the model's state
 * rather than the raw input. AskPortSettingsInDialog returns the dialog's settings on OK and
 * nothing on Cancel.
 */
#include "drivers/heron_driver/heron_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "drivers/heron_driver/heron_properties.h"
#include "drivers/properties/printer_properties_dialog.h"
#include "drivers/properties/qt_ink_set_targets.h"

namespace heron {

int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list) {
  HeronProperties properties(record, list);
  QWidget* owner = QApplication::activeWindow();
  QMessageBoxTarget messages(owner);
  PrinterPropertiesDialog dialog(properties, messages, owner);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Copying only on acceptance leaves the caller's record untouched when the dialog is cancelled.
  std::copy(properties.record().begin(), properties.record().end(), record.begin());
  return 1;
}

PortSetupDialog::PortSetupDialog(PortSettings settings, QWidget* parent)
    : QDialog(parent), model_(std::move(settings)) {
  setWindowTitle("Port setup");
  auto* layout = new QVBoxLayout(this);
  parallel_ = new QRadioButton("Parallel", this);
  parallel_->setObjectName("parallel");
  network_ = new QRadioButton("Ethernet", this);
  network_->setObjectName("ethernet");
  layout->addWidget(parallel_);
  layout->addWidget(network_);
  auto* group = new QGroupBox("Hostname or IP address", this);
  auto* groupLayout = new QVBoxLayout(group);
  host_ = new QLineEdit(group);
  host_->setObjectName("host");
  groupLayout->addWidget(host_);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);

  connect(parallel_, &QRadioButton::clicked, this, [this] {
    model_.ChooseParallel();
    Show();
  });
  connect(network_, &QRadioButton::clicked, this, [this] {
    model_.ChooseNetwork();
    Show();
  });
  connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.EditHost(text.toStdString());
    Show();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Called after the connections are made, so the widgets start out showing the settings passed
  // in.
  Show();
}

void PortSetupDialog::Show() {
  // host_ sends no signals while Show rewrites it.
  const QSignalBlocker blockHost(host_);
  const PortSettings& shown = model_.settings();
  parallel_->setChecked(shown.kind == kParallelPort);
  network_->setChecked(shown.kind == kNetworkPort);
  const QString host = QString::fromStdString(shown.host);
  // The text is replaced only when the model holds something else, so the field is not rewritten
  // after an edit the model keeps as typed.
  if (host_->text() != host) host_->setText(host);
}

std::optional<PortSettings> AskPortSettingsInDialog(const PortSettings& settings) {
  PortSetupDialog dialog(settings, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.settings();
}

}  // namespace heron
