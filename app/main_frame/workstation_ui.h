#pragma once
// What the application object shows, shown with Qt: messages over the main window (or
// over nothing before it exists), the printer selection dialog, the calibration chooser
// and the queue view of the main window. Used on the user-interface thread; only the
// queue's refresh may be asked for from another thread, and is then left to that one.

#include <string_view>

#include "app/startup/workstation_app.h"

class MainFrame;

class WorkstationUi : public WorkstationWindows {
 public:
  // The main window from its creation on; null again before it is destroyed.
  void attach(MainFrame* frame) { frame_ = frame; }

  void showError(std::string_view text) override;
  void showWarning(std::string_view text) override;
  void showInformation(std::string_view text) override;
  void showMessage(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  bool runPrinterSelection(PrinterDriver& driver) override;
  void showCalibration(std::string_view name) override;
  void refreshWhiteManagement() override;
  void selectColourway(int index) override;
  void refreshQueue() override;
  void showInkUse(const LoggedJobInk& ink) override;
  std::optional<std::string> askJobName(const std::string& proposal) override;
  void askCustomer() override;
  int askNumberOfCopies() override;
  void runDataImport() override;

 private:
  MainFrame* frame_ = nullptr;
};
