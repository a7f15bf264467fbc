// The main window's test page commands: the density test of a new calibration in four
// sizes, the colour calibration page, the head order test and the linear test pattern.
// The pages themselves are the test pages' (app/test_pages).

#include <QAction>
#include <QMenu>

#include "app/main_frame/main_frame.h"
#include "app/startup/workstation_app.h"
#include "app/test_pages/test_page_commands.h"
#include "app/test_pages/workstation_test_pages.h"

void MainFrame::CreateTestPageCommands() {
  using namespace test_page_commands;
  testPages_ = new WorkstationTestPages(app_, this);
  const std::pair<int, const char*> sizes[] = {
      {kDensityTestSmall, "Small"}, {kDensityTestMedium, "Medium"}, {kDensityTestLarge, "Large"}, {kDensityTestScan, "Scan"}};
  for (int size = 1; const auto& [id, text] : sizes) {
    AddCommand(id, tr(text), {}, [this, size] {
      // The new calibration joins the chooser.
      testPages_->pages().PrintDensityTest(size, nullptr);
      FillCalibrationChooser();
    });
    ++size;
  }
  AddCommand(kColourCalibrationPage, tr("Step 3: Print color calibration"), {},
             [this] { testPages_->pages().PrintColorCalibrationPage(); });
  AddCommand(kHeadOrderTest, tr("Print head order test"), {}, [this] { testPages_->pages().PrintHeadOrderTest(); });
  AddCommand(kLinearTest, tr("Linear test pattern"), {}, [this] { testPages_->pages().PrintLinearTest(); });
}

void MainFrame::AddTestPageMenu(QMenu* menu) {
  using namespace test_page_commands;
  QMenu* density = menu->addMenu(tr("Step 1: Print density test"));
  for (int id : {kDensityTestSmall, kDensityTestMedium, kDensityTestLarge, kDensityTestScan})
    density->addAction(commandAction(id));
  for (int id : {kColourCalibrationPage, kHeadOrderTest, kLinearTest}) menu->addAction(commandAction(id));
}

void MainFrame::UpdateTestPageCommands() {
  // The linear test pattern prints through a calibration whose density test is done.
  if (QAction* linear = commandAction(test_page_commands::kLinearTest))
    linear->setEnabled(testPages_ != nullptr && testPages_->pages().LinearTestAvailable());
}
