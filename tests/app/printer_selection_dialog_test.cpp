// The printer selection dialog driven offscreen: its list, OK enabled only with a choice,
// binding on OK and on a double-click, nothing on Cancel.

#include "app/dialogs/printer_selection_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"

namespace {

using printer_fakes::FakeDriverHost;
using test_driver::PluginFolder;

// Each test starts with the settings and calibrations emptied and a plug-in folder holding the
// full plug-in, the required-only plug-in and a library without a model table, so the list has six
// rows and the driver begins unbound.
class PrinterSelectionDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before any dialog is built; the stored settings are then emptied
    // because the binding keeps them across tests.
    qt_test::EnsureApplication();
    printer_fakes::ForgetSettingsAndCalibrations();
    folder_.install(test_driver::kFullPlugin);
    folder_.install(test_driver::kRequiredOnlyPlugin);
    folder_.install(test_driver::kNoModelsLibrary);
  }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  // Finds the list by its object name, so this gives null if the dialog renames it; the first test
  // asserts on that.
  static QListWidget* List(PrinterListDialog& dialog) { return dialog.findChild<QListWidget*>("printerList"); }
  static QPushButton* Button(PrinterListDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>()->button(which);
  }

  PluginFolder folder_;
  FakeDriverHost host_;
  printer_fakes::FakeCalibrations calibrations_;
  // Declared after the folder, host and calibrations, so those exist before the driver is built
  // from them.
  PrinterDriver driver_{host_, PrinterDriver::Options{folder_.str(), "", calibrations_.opener()}};
};

TEST_F(PrinterSelectionDialogTest, ListsTheModelsAndEnablesOkOnlyWithAChoice) {
  PrinterListDialog dialog(driver_);
  EXPECT_EQ(dialog.windowTitle(), "Available printers");
  QListWidget* list = List(dialog);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> texts;
  for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
  // The list is sorted byte-wise, so the lowercase "test lower" comes after every capitalised
  // name, and "Test Shared" appears once for each of the two plug-ins that list it.
  EXPECT_EQ(texts, (std::vector<std::string>{"Test JV-A", "Test JV-B", "Test JV-C", "Test Shared", "Test Shared",
                                             "test lower"}));

  QPushButton* ok = Button(dialog, QDialogButtonBox::Ok);
  EXPECT_FALSE(ok->isEnabled());
  list->setCurrentRow(1);
  EXPECT_TRUE(ok->isEnabled());
  list->clearSelection();
  EXPECT_FALSE(ok->isEnabled());
}

TEST_F(PrinterSelectionDialogTest, OkBindsTheChosenModel) {
  int printerChanges = 0;
  PrinterListDialog dialog(driver_, nullptr, [&] { ++printerChanges; });
  // Row 2 is "Test JV-C", which only the required-only plug-in offers.
  List(dialog)->setCurrentRow(2);
  Button(dialog, QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(driver_.printerName(), "Test JV-C");
  EXPECT_EQ(driver_.driverFile(), test_driver::kRequiredOnlyPlugin);
  EXPECT_EQ(printerChanges, 1);
}

TEST_F(PrinterSelectionDialogTest, ADoubleClickActsAsOk) {
  PrinterListDialog dialog(driver_);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QListWidget* list = List(dialog);
  // Scrolling first keeps row 5 inside the viewport, so the clicks land on that item.
  list->scrollToItem(list->item(5));
  QPoint item = list->visualItemRect(list->item(5)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);  // a single click only chooses
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(driver_.printerName(), "test lower");
  EXPECT_EQ(driver_.driverFile(), test_driver::kFullPlugin);
}

TEST_F(PrinterSelectionDialogTest, CancelBindsNothing) {
  PrinterListDialog dialog(driver_);
  List(dialog)->setCurrentRow(0);
  Button(dialog, QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The row chosen before Cancel leaves the driver unbound.
  EXPECT_FALSE(driver_.bound());
}

}  // namespace
