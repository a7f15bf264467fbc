#pragma once
// The plug-ins' port dialogs: one drop-down list of ports under a caption. The position
// chosen is what the plug-in stores (for a serial port list, 0 "None" and n "COMn").

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QWidget;

// "None", then "COM1" to "COM<count>".
std::vector<std::string> SerialPortChoices(int count);

class PortSetupDialog : public QDialog {
 public:
  PortSetupDialog(std::string_view caption, std::string_view label, const std::vector<std::string>& ports,
                  int selected, QWidget* parent = nullptr);
  int chosen() const;

 private:
  QComboBox* ports_;
};

// Runs the dialog modally over the host's active window: the position chosen, or nothing
// on Cancel.
std::optional<int> AskPort(std::string_view caption, std::string_view label, const std::vector<std::string>& ports,
                           int selected);
