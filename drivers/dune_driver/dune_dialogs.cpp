#include "drivers/dune_driver/dune_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "drivers/dune_driver/port_setup.h"

namespace dune {

HostSetupDialog::HostSetupDialog(const std::string& host, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Port setup");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Hostname or IP address", this);
  auto* groupLayout = new QVBoxLayout(group);
  host_ = new QLineEdit(QString::fromStdString(EditedHost(host)), group);
  host_->setObjectName("host");
  groupLayout->addWidget(host_);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The edit keeps what fits the stored 63 bytes.
  connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString cut = QString::fromStdString(EditedHost(text.toStdString()));
    if (cut != text) host_->setText(cut);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string HostSetupDialog::host() const { return EditedHost(host_->text().toStdString()); }

std::optional<std::string> AskHostInDialog(const std::string& stored) {
  HostSetupDialog dialog(stored, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.host();
}

}  // namespace dune
