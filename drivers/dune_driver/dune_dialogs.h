#pragma once
// The plug-in's port dialog as the export runs it on the host's application: one edit for
// the printer's host name or IPv4 address.

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

namespace dune {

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
