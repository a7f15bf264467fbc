#pragma once
// The test pages as the workstation runs them: over the bound printer and its queue, with
// the main window's messages, the transparent ink dialog and the colour calibration page
// dialog. User-interface thread only.

#include <QObject>

#include "app/test_pages/test_pages.h"

class QWidget;
class WorkstationApp;

class WorkstationTestPages : public QObject, public test_pages::TestPagesHost {
 public:
  // A child of the window; the application object outlives both.
  WorkstationTestPages(WorkstationApp& app, QWidget* window);

  test_pages::TestPages& pages() { return pages_; }

  void showError(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  bool RunTransparencyDialog(KLT_CLASS& calibration) override;
  std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog() override;

 private:
  WorkstationApp& app_;
  QWidget* window_;
  test_pages::BoundTestPagePrinter printer_;
  test_pages::TestPages pages_;
};
