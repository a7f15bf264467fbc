#pragma once
// Workstation windows that show nothing: the errors are kept, and every Yes/No question
// gets the answer the test chose.

#include <string>
#include <string_view>
#include <vector>

#include "app/startup/workstation_app.h"

namespace workstation_fakes {

class QuietWindows : public WorkstationWindows {
 public:
  explicit QuietWindows(bool answerYes = false) : answerYes_(answerYes) {}

  std::vector<std::string> errors;
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void showWarning(std::string_view) override {}
  void showInformation(std::string_view) override {}
  void showMessage(std::string_view) override {}
  bool askYesNo(std::string_view) override { return answerYes_; }
  bool runPrinterSelection(PrinterDriver&) override { return false; }
  void showCalibration(std::string_view) override {}
  void refreshWhiteManagement() override {}
  void selectColourway(int) override {}
  void refreshQueue() override {}
  void showInkUse(const LoggedJobInk&) override {}

 private:
  bool answerYes_;
};

}  // namespace workstation_fakes
