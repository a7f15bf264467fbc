// The job list and the cancel command against a CUPS scheduler of the test's own, whose
// queues are stopped so that their jobs wait. Skipped, with the reason, where cupsd
// cannot start.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <optional>

#include "foundation/spooler/cups_spooler.h"
#include "spoolsvc/printer_jobs.h"
#include "tests/spoolsvc/spool_test_client.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::PrivateCupsd;

// Spools one raw job to a stopped queue and checks that the job source lists it with its id, title
// and the current CUPS user. It then cancels the job through the server's command 6 and polls
// until the queue is empty.
TEST(CupsPrinterJobs, WaitingJobsAreListedAndCancelledThroughTheServer) {
  std::string why;
  std::unique_ptr<PrivateCupsd> cupsd =
      PrivateCupsd::start({{"Office", "HP LaserJet 4250", true}, {"Proof", "EPSON Stylus Pro 4000", true}}, why);
  // Skips rather than fails wherever the scheduler cannot be started.
  if (cupsd == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;

  // A raw job, as the print server's plug-ins spool them.
  spooler::CupsSpooler spooler(cupsd->socket());
  std::unique_ptr<spooler::SpoolerConnection> queue = spooler.open("Proof");
  ASSERT_TRUE(queue);
  const int job = queue->startJob("Poster A0");
  ASSERT_GT(job, 0);
  // The data is 1000 bytes of 0x1b, sent raw; its content is never checked.
  const std::vector<std::uint8_t> bytes(1000, 0x1b);
  ASSERT_TRUE(queue->startDocument(job, "Poster A0") && queue->write(bytes) && queue->finishDocument() &&
              queue->releaseJob(job));

  std::shared_ptr<spoolsvc::PrinterJobSource> source = spoolsvc::MakeCupsPrinterJobs(cupsd->socket());
  EXPECT_EQ(source->Printers(), (std::vector<std::string>{"Office", "Proof"}));
  std::optional<std::vector<spoolsvc::PrinterJob>> jobs = source->Jobs("Proof", 50);
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ((*jobs)[0].id, job);
  EXPECT_EQ((*jobs)[0].document, "Poster A0");
  EXPECT_EQ((*jobs)[0].user, cupsUser());
  // An unknown queue gives no list at all, not an empty one.
  EXPECT_FALSE(source->Jobs("NoSuchQueue", 50));

  test_support::ScratchFolder root;
  spoolsvc::SpoolServerOptions options;
  // Port 0 lets the system choose a free port, which server.port() reports.
  options.port = 0;
  options.folders = spoolsvc::SpoolFolders::Below(root.str());
  options.printers = source;
  spool_test::RunningServer server(options);
  spool_test::RawClient client(server.port(), false);
  ASSERT_TRUE(client.Command(1));
  // Command 1 first sends the list length: 1248 bytes, which is one record for the one job.
  ASSERT_EQ(client.ReceiveClientInt(), 1248);
  std::optional<spool_test::Bytes> record = client.Receive(1248);
  ASSERT_TRUE(record);
  // The key field at offset 922 is NUL-terminated. "*1-<id>" is printer index 1, which is Proof,
  // the second in the Printers() list, followed by the job id.
  const std::string key(reinterpret_cast<const char*>(record->data() + 922));
  EXPECT_EQ(key, "*1-" + std::to_string(job));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->data() + 162)), "Proof");

  // Command 6 takes the key in a 16-byte field. The reply is a single 0 byte, and the cancel
  // reaches the scheduler, as the poll below confirms.
  ASSERT_TRUE(client.Command(6) && client.Field(key, 16));
  EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(0));
  EXPECT_TRUE(test_support::WaitFor([&] {
    std::optional<std::vector<spoolsvc::PrinterJob>> left = source->Jobs("Proof", 50);
    return left && left->empty();
  }));
}

}  // namespace
