// jobnetd's status window offscreen, following a receiver while a job from a loopback
// sender comes in and after it (a screenshot of each is kept as a test artefact), and the
// window hiding instead of ending the program.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <string>

#include "netjob/jobnetd_window.h"
#include "tests/app/qt_test_application.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

// Saves the widget's rendered image as <name>.png in the artefact folder; a failed save marks the
// test failed but doesn't stop it.
void KeepScreenshot(QWidget& widget, const char* name) {
  const fs::path shot = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / (std::string(name) + ".png");
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(shot.string()))) << shot;
}

TEST(JobnetdWindow, FollowsTheReceiverDuringAndAfterAJob) {
  qt_test::EnsureApplication();
  test_support::ScratchFolder folder;
  netjob_test::RunningReceiver running(folder.path());
  netjob::JobnetdWindow window(running.receiver());
  window.show();
  // The labels are looked up by object name and the bar by type; a missing child would give null
  // and crash the checks below.
  auto* status = window.findChild<QLabel*>("status");
  auto* disk = window.findChild<QLabel*>("disk");
  auto* progress = window.findChild<QProgressBar*>();

  netjob_test::Sender sender = netjob_test::Send(running.port(), netjob_test::MakeHeader("Artistri", 8, 4));
  ASSERT_EQ(sender.reply, "QVR@");
  ASSERT_TRUE(sender.connection.SendAll(netjob_test::Line({netjob_test::Bytes{1}}), std::chrono::seconds(30)));
  // Refresh is called only after the receiver itself reports kReceiving, so the text checked next
  // doesn't depend on timing.
  ASSERT_TRUE(test_support::WaitFor([&] { return running.receiver().GetReceiverStatus().code == netjob::kReceiving; }));
  window.Refresh();
  // Width 8 and height 4 come from the header sent above.
  EXPECT_EQ(status->text(), "Receiving job: Job, width:8, height:4");
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(disk->text().startsWith("Available disk space: "));
  EXPECT_EQ(window.findChild<QLabel*>("folder")->text().toStdString(), folder.path().string());
  KeepScreenshot(window, "jobnetd-receiving");

  // Three empty lines, after the one inked line already sent, make up the four lines the header
  // declared.
  netjob_test::Bytes rest;
  for (int i = 0; i < 3; ++i) {
    const netjob_test::Bytes line = netjob_test::Line({});
    rest.insert(rest.end(), line.begin(), line.end());
  }
  ASSERT_TRUE(sender.connection.SendAll(rest, std::chrono::seconds(30)));
  ASSERT_TRUE(netjob_test::EndJob(sender));
  // Waiting for the completed marker and then the receiver's waiting text means Refresh reads the
  // state after the job.
  ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(folder.path() / "Folder" / "Job" / "completed"); }));
  ASSERT_TRUE(running.WaitForText("Waiting for job request..."));
  window.Refresh();
  EXPECT_EQ(status->text(), "Waiting for job request...");
  EXPECT_FALSE(progress->isVisible());
  KeepScreenshot(window, "jobnetd-waiting");

  // Escape hides the window; the receiver goes on.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  // Closing a shown window must leave it hidden too, the same as Escape.
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
