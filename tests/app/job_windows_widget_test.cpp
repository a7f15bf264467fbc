// The job windows driven offscreen: the new jobs list loading the job of the row pressed
// under a period filter and opening only over a list that was read, the sequence manager
// handing over its lines, the copies and job-name dialogs, the customer window and the
// topmost message. Screenshots of the new jobs list and the sequence manager are kept as
// test artefacts.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/customers/customer_list_dialog.h"
#include "app/dialogs/job_dialogs.h"
#include "app/newjobs/new_jobs_dialog.h"
#include "app/sequences/sequence_manager_dialog.h"
#include "tests/app/pinned_time_zone.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

// Every question is answered yes and information is dropped. Errors and the paths for loadLayout
// and adoptJobSettings are recorded, and loadLayout always reports success.
class RecordingNewJobsHost : public NewJobsHost {
 public:
  std::int64_t clock = 0;
  std::vector<std::string> loaded, adopted, errors;
  bool askYesNo(std::string_view) override { return true; }
  void showInformation(std::string_view) override {}
  void showError(std::string_view text) override { errors.emplace_back(text); }
  platform::Status loadLayout(const std::string& path) override {
    loaded.push_back(path);
    return platform::Status::success();
  }
  void adoptJobSettings(const std::string& path) override { adopted.push_back(path); }
  std::int64_t now() const override { return clock; }
  std::string documentsFolder() const override { return {}; }
};

class JobWindowsTest : public testing::Test {
 protected:
  void SetUp() override { qt_test::EnsureApplication(); }

  time_zone::Pinned zone_;
  test_support::ScratchFolder data_;
};

TEST_F(JobWindowsTest, TheNewJobsListLoadsTheJobOfThePressedRow) {
  // Fields are pipe-separated and lines end in CRLF. Two jobs are dated 18 March and one 11 March.
  data_.writeFile("ListaLavori.txt",
                  "5F3A0001|5F3A0001.ldf|2026-03-11|1|Proof|Silk 720|Roses|(1) Blue night|Rossi SpA|12.50\r\n"
                  "5F3A0002|5F3A0002.ldf|2026-03-18|0||Silk 720|Tulips|Not separeted||3.20\r\n"
                  "5F3A0003|5F3A0003.ldf|2026-03-18|2|Rush|Cotton|Daisies|(2) Sand|Bianchi|0.75\r\n");
  RecordingNewJobsHost host;
  // The clock is set to 18 March so that the "Today" period keeps the two 18 March rows.
  host.clock = time_zone::LocalTime(2026, 3, 18, 9, 0);
  NewJobsDialog dialog(data_.str(), data_.str(), host);
  dialog.show();
  QTableView* table = dialog.table();
  // The model keeps Qt's rules through every reset the filter and the sort make.
  QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(table->model()->rowCount(), 3);
  EXPECT_EQ(table->model()->headerData(7, Qt::Horizontal).toString(), "Meter");
  // The first line of the file, dated 11 March, shows in row 2 because the list opens sorted by
  // date, newest first.
  EXPECT_EQ(table->model()->index(2, 7).data().toString(), "12.50");
  EXPECT_EQ(dialog.windowTitle(), "New jobs list");
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "new-jobs-list.png").string())));

  // "Today", then the second row pressed and loaded.
  dialog.findChild<QComboBox*>("period")->setCurrentIndex(1);
  ASSERT_EQ(table->model()->rowCount(), 2);
  // The id is read from the model rather than written out, because the order of the two 18 March
  // rows is left to the sort.
  const QString secondId = table->model()->index(1, 0).data().toString();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 2)).center());
  dialog.findChild<QPushButton*>("load")->click();
  // Both files are taken from Que/NewJobsToPrint under the data folder and named by the row's id.
  const std::string jobs = data_.str() + "/Que/NewJobsToPrint/";
  ASSERT_EQ(host.loaded.size(), 1u);
  EXPECT_EQ(host.loaded[0], jobs + secondId.toStdString() + ".ldf");
  EXPECT_EQ(host.adopted, std::vector<std::string>{jobs + secondId.toStdString() + ".cfg"});

  // A press beside the rows loads nothing.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(5, table->viewport()->height() - 5));
  dialog.findChild<QPushButton*>("load")->click();
  // The press 5 px above the bottom falls below both rows, leaving none chosen, so Load adds
  // nothing.
  EXPECT_EQ(host.loaded.size(), 1u);

  // A click on a heading sorts by that column.
  table->horizontalHeader()->sectionClicked(7);
  // The date sorted descending on opening, so the metres sort ascending: 0.75 first.
  EXPECT_EQ(table->model()->index(0, 0).data().toString(), "5F3A0003");
}

TEST_F(JobWindowsTest, TheNewJobsListOpensOnlyOverAListThatWasRead) {
  RecordingNewJobsHost host;
  // The second line is more than 2 MiB of 'x' (2 << 20 bytes).
  data_.writeFile("ListaLavori.txt", "5F3A0001|5F3A0001.ldf|2026-03-18\r\n" + std::string(2 << 20, 'x') + "\r\n");
  EXPECT_EQ(NewJobsDialog::Open(data_.str(), data_.str(), host, nullptr), nullptr);
  ASSERT_EQ(host.errors.size(), 1u);
  // rfind at position 0 checks that the error begins with the unreadable-list text.
  EXPECT_EQ(host.errors[0].rfind(NewJobsDialogLogic::kUnreadableListText, 0), 0u) << host.errors[0];

  data_.writeFile("ListaLavori.txt", "5F3A0001|5F3A0001.ldf|2026-03-18\r\n");
  // Open hands back a dialog the caller owns, so it is held in a unique_ptr.
  const std::unique_ptr<NewJobsDialog> opened(NewJobsDialog::Open(data_.str(), data_.str(), host, nullptr));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->table()->model()->rowCount(), 1);
  // The readable list adds no further error.
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(JobWindowsTest, TheSequenceManagerHandsOverItsLinesOnOk) {
  data_.writeFile("last.wzs", "Cotton,1,2\r\n");
  PrintSequence held;
  SequenceManagerDialog dialog(SequenceManagerLogic(data_.str(), {"Cotton", "Silk 720"}, "Silk 720", held), {});
  dialog.show();
  auto* repeat1 = dialog.findChild<QComboBox*>("repeat1");
  auto* calibration1 = dialog.findChild<QComboBox*>("calibration1");
  ASSERT_NE(repeat1, nullptr);
  EXPECT_EQ(dialog.findChild<QComboBox*>("repeat0")->currentText(), "2");
  EXPECT_EQ(dialog.findChild<QComboBox*>("calibration0")->currentText(), "Cotton");
  EXPECT_EQ(calibration1->currentText(), "Silk 720");
  EXPECT_FALSE(calibration1->isEnabled());

  // The clip-mask boxes are kept hidden; they follow their line like the other boxes.
  auto* clipMask1 = dialog.findChild<QComboBox*>("clipMask1");
  ASSERT_NE(clipMask1, nullptr);
  EXPECT_TRUE(clipMask1->isHidden());
  EXPECT_EQ(clipMask1->itemText(2), "Create clip mask");
  EXPECT_EQ(dialog.clipMask(1), 0);
  EXPECT_FALSE(clipMask1->isEnabled());

  repeat1->setCurrentIndex(3);
  // setCurrentIndex does not emit activated, so the test emits it to run the same handler a user's
  // choice would.
  emit repeat1->activated(3);
  EXPECT_TRUE(calibration1->isEnabled());
  EXPECT_TRUE(clipMask1->isEnabled());
  dialog.findChild<QComboBox*>("whiteMode1")->setCurrentIndex(2);
  emit dialog.findChild<QComboBox*>("whiteMode1")->activated(2);
  dialog.findChild<QCheckBox*>("enable")->setChecked(true);
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "sequence-manager.png").string())));

  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_TRUE(dialog.accepted().has_value());
  EXPECT_TRUE(dialog.accepted()->enabled);
  EXPECT_EQ(dialog.accepted()->lines[1].repeat, 3);
  EXPECT_EQ(dialog.accepted()->lines[1].whiteMode, 2);
  EXPECT_EQ(dialog.accepted()->lines[1].calibrationName, "Silk 720");
  std::ifstream in(data_.path() / "last.wzs", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Cotton,1,2\r\nSilk 720,2,3\r\n");
}

TEST_F(JobWindowsTest, CopiesOutsideOneToTenThousandAreRefusedAndTheDialogStays) {
  struct Case {
    const char* typed;
    bool accepted;
    int copies;
  } cases[] = {{"0", false, 1}, {"10001", false, 1}, {"-3", false, 1}, {"abc", false, 1},
               {"1", true, 1},  {"10000", true, 10000}, {" 42 ", true, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    NumberOfCopiesDialog dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("copies");
    EXPECT_EQ(edit->text(), "1");
    edit->setText(c.typed);
    QString warning;
    if (!c.accepted)
      widget_testing::AnswerNextModal([&](QWidget* modal) {
        warning = static_cast<QMessageBox*>(modal)->text();
        modal->close();
      });
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // A refused value keeps the dialog open, while an accepted one closes it.
    EXPECT_EQ(dialog.isVisible(), !c.accepted);
    EXPECT_EQ(dialog.logic().copies(), c.copies);
    if (!c.accepted) {
      EXPECT_EQ(warning, "Please enter an integer between 1 and 10000.");
    }
  }
}

TEST_F(JobWindowsTest, TheJobNameOpensSelectedSoTypingReplacesIt) {
  JobNameDialog dialog("Roses 140x200");
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  auto* edit = dialog.findChild<QLineEdit*>("jobName");
  EXPECT_EQ(dialog.windowTitle(), "Modify layout name");
  EXPECT_EQ(edit->selectedText(), "Roses 140x200");
  QTest::keyClicks(edit, "Tulips");
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.logic().accepted(), "Tulips");

  JobNameDialog cancelled("Roses");
  cancelled.show();
  cancelled.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  // Cancel leaves no accepted name.
  EXPECT_FALSE(cancelled.logic().accepted().has_value());
}

// A thread that waited for the user-interface thread to answer could never end while that
// thread waits to join it: a question asked on another thread is cancelled at once.
TEST_F(JobWindowsTest, AJobNameAskedOnAnotherThreadIsCancelledAtOnce) {
  std::future<std::optional<std::string>> named =
      std::async(std::launch::async, [] { return JobNameDialog::Ask("Roses"); });
  // If the question blocked waiting for this thread, the wait would run out and the fallback below
  // would close it.
  const bool answeredAtOnce = named.wait_for(test_support::kGenerousDeadline) == std::future_status::ready;
  EXPECT_TRUE(answeredAtOnce);
  if (!answeredAtOnce) {
    // Lets the waiting question open and closes it, so the asking thread can end.
    QTimer closer;
    closer.callOnTimeout([] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // The timer closes any modal every 10 ms while events are processed, so the other thread can
    // return and the test can end.
    closer.start(10);
    while (named.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QApplication::processEvents();
  }
  EXPECT_FALSE(named.get().has_value());
}

TEST_F(JobWindowsTest, TheCustomerWindowAddsOnlyATypedName) {
  test_support::ScratchFolder settingsFolder;
  // The settings store is backed by two files in its own scratch folder, so the test never touches
  // real settings.
  platform::SettingsStore settings(settingsFolder.path() / "user", settingsFolder.path() / "machine");
  CustomerListDialog dialog(data_.str(), settings);
  dialog.show();
  auto* add = dialog.findChild<QPushButton*>("add");
  // Add stays disabled until a name has been typed.
  EXPECT_FALSE(add->isEnabled());
  dialog.findChild<QLineEdit*>("newName")->setText("Rossi SpA");
  EXPECT_TRUE(add->isEnabled());
  add->click();
  auto* list = dialog.findChild<QComboBox*>("customers");
  // The list holds "_None_" plus the added name, and the added name becomes the selection.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "_None_");
  EXPECT_EQ(list->currentText(), "Rossi SpA");
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  // OK saves the selection under Customer_LastSelection.
  EXPECT_EQ(settings.readString("SOFTWARE\\QVR\\Tessaro II\\Settings", "Customer_LastSelection"), "Rossi SpA");
}

TEST_F(JobWindowsTest, AMessageOnTopStaysAboveOtherWindowsWithTheApplicationsTitle) {
  QApplication::setApplicationName("Tessaro");
  Qt::WindowFlags flags;
  QString title;
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    flags = modal->windowFlags();
    title = modal->windowTitle();
    static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
  });
  // The caption is combined with the application name as "Tessaro - Error", and the button pressed
  // is returned.
  EXPECT_EQ(MessageOnTop::Show("The hot folder cannot be read.", "Error", QMessageBox::Critical), QMessageBox::Ok);
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(title, "Tessaro - Error");
}

}  // namespace
