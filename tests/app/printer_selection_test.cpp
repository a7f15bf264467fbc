// The printer selection's logic without a display: what it lists and what OK does.

#include "app/printer/printer_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/printer_fakes.h"

namespace {

using printer_fakes::FakeDriverHost;
using test_driver::CallLog;
using test_driver::PluginFolder;

class PrinterSelectionTest : public testing::Test {
 protected:
  void SetUp() override {
    printer_fakes::ForgetSettingsAndCalibrations();
    printer_fakes::InstallEveryPlugin(folder_);
  }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  CallLog log_;
  PluginFolder folder_;
  FakeDriverHost host_;
  printer_fakes::FakeCalibrations calibrations_;
  PrinterDriver driver_{host_, PrinterDriver::Options{folder_.str(), "", calibrations_.opener()}};
};

TEST_F(PrinterSelectionTest, ListsEveryModelOfEveryPluginOncePerPluginSortedByteWise) {
  const std::string full(test_driver::kFullPlugin), second(test_driver::kRequiredOnlyPlugin),
      incomplete(test_driver::kIncompletePlugin);
  // No entries from the library without a model table or the file that is no library;
  // the 36-byte model name does not fit a settings record and is left out.
  EXPECT_EQ(ListPrinterChoices(folder_.str()), (std::vector<PrinterChoiceEntry>{
                                                   {"Test JV-A", full},
                                                   {"Test JV-B", full},
                                                   {"Test JV-C", second},
                                                   {"Test JV-D", incomplete},
                                                   {"Test Shared", incomplete},
                                                   {"Test Shared", second},
                                                   {"Test Shared", full},
                                                   {"test lower", full},
                                               }));
  PluginFolder empty;
  EXPECT_TRUE(ListPrinterChoices(empty.str()).empty());
}

TEST_F(PrinterSelectionTest, OkNeedsAChoiceAndBindsItWithItsPlugin) {
  int printerChanges = 0;
  PrinterListDialogLogic logic(driver_, ListPrinterChoices(folder_.str()), [&] { ++printerChanges; });
  EXPECT_EQ(logic.itemTexts().front(), "Test JV-A");
  EXPECT_FALSE(logic.okEnabled());
  EXPECT_FALSE(logic.accept());
  logic.setSelection(static_cast<int>(logic.entries().size()));
  EXPECT_FALSE(logic.okEnabled());
  EXPECT_FALSE(logic.accept());
  EXPECT_FALSE(driver_.bound());
  EXPECT_EQ(printerChanges, 0);

  logic.setSelection(2);  // "Test JV-C" of the plug-in without a port dialog
  ASSERT_TRUE(logic.okEnabled());
  EXPECT_TRUE(logic.accept());
  EXPECT_EQ(driver_.printerName(), "Test JV-C");
  EXPECT_EQ(driver_.driverFile(), test_driver::kRequiredOnlyPlugin);
  EXPECT_EQ(printerChanges, 1);
  EXPECT_TRUE(log_.calls("IOPortSetup").empty());

  logic.setSelection(0);  // "Test JV-A": its plug-in's port dialog follows the binding
  EXPECT_TRUE(logic.accept());
  EXPECT_EQ(driver_.driverFile(), test_driver::kFullPlugin);
  auto ports = log_.calls("IOPortSetup");
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].args[0], "Test JV-A");
  EXPECT_EQ(printerChanges, 2);
}

TEST_F(PrinterSelectionTest, AChoiceThatDoesNotBindStillClosesTheDialog) {
  int printerChanges = 0;
  PrinterListDialogLogic logic(driver_, ListPrinterChoices(folder_.str()), [&] { ++printerChanges; });
  logic.setSelection(3);  // "Test JV-D" of the plug-in that lacks GetDevmodeLen
  ASSERT_EQ(logic.entries()[3].modelName, "Test JV-D");
  EXPECT_TRUE(logic.accept());
  EXPECT_FALSE(driver_.bound());
  ASSERT_EQ(host_.of("error").size(), 1u);
  EXPECT_EQ(host_.of("error")[0].rfind(std::string(kCannotLoadDriverText), 0), 0u);
  EXPECT_EQ(printerChanges, 1);
}

}  // namespace
