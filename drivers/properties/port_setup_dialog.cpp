/*
 * Builds and runs the modal port selection: a combo box filled with the given texts in a one-row
 * form, with OK and Cancel wired to accept and reject. AskPort creates the dialog over the active
 * window, runs exec, and returns the combo's current index only when the dialog was accepted.
 */
#include "drivers/properties/port_setup_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// A count of 0 or less gives only "None". A count of 3 gives None, COM1, COM2, COM3, so position n
// stands for COMn.
std::vector<std::string> SerialPortChoices(int count) {
  std::vector<std::string> ports{"None"};
  for (int n = 1; n <= count; ++n) ports.push_back("COM" + std::to_string(n));
  return ports;
}

PortSetupDialog::PortSetupDialog(std::string_view caption, std::string_view label,
                                 const std::vector<std::string>& ports, int selected, QWidget* parent)
    : QDialog(parent), ports_(new QComboBox(this)) {
  setWindowTitle(Text(caption));
  ports_->setObjectName("ports");
  for (const std::string& port : ports) ports_->addItem(Text(port));
  // A selection outside the list falls back to the first item.
  ports_->setCurrentIndex(selected >= 0 && selected < ports_->count() ? selected : 0);
  auto* layout = new QFormLayout(this);
  layout->addRow(Text(label), ports_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int PortSetupDialog::chosen() const { return ports_->currentIndex(); }

std::optional<int> AskPort(std::string_view caption, std::string_view label, const std::vector<std::string>& ports,
                           int selected) {
  PortSetupDialog dialog(caption, label, ports, selected, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}
