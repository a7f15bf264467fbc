#pragma once
// The new jobs list in the workstation: the window's surroundings answered by the
// application object, and "Print (Add to new jobs)" for its page, printer and settings.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/newjobs/new_jobs_dialog_logic.h"

class WorkstationApp;

inline constexpr std::string_view kLayoutNotReadyText = "Layout not ready.";

class WorkstationNewJobsHost : public NewJobsHost {
 public:
  explicit WorkstationNewJobsHost(WorkstationApp& app) : app_(app) {}

  bool askYesNo(std::string_view question) override;
  void showInformation(std::string_view text) override;
  void showError(std::string_view text) override;
  // The layout's images are imported for the current calibration.
  platform::Status loadLayout(const std::string& path) override;
  void adoptJobSettings(const std::string& path) override;
  std::int64_t now() const override;
  std::string documentsFolder() const override;

 private:
  WorkstationApp& app_;
};

// "Print (Add to new jobs)": unless the page is ready to print ("Layout not ready."), puts
// it aside as a new job with the current calibration, driver settings and customer, and
// tells the operator it was added or why not.
void AddPageToNewJobs(WorkstationApp& app, bool pageReady);
