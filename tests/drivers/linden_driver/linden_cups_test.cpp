// A job of linden_driver through a real CUPS scheduler of the test's own: the queue is
// found by the printer's model, the ESC/P2 stream reaches the queue's device file whole,
// and the job leaves the spooler. Skipped, with the reason, where cupsd cannot start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/linden_driver/linden_models.h"
#include "drivers/linden_driver/linden_plugin.h"
#include "foundation/records/queue_entry.h"
#include "foundation/spooler/cups_spooler.h"
#include "tests/drivers/linden_driver/escp2_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/file_contents.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/wait_for.h"

namespace {

TEST(LindenThroughCups, TheStreamArrivesWholeInTheQueuesDevice) {
  std::string why;
  const std::unique_ptr<test_support::PrivateCupsd> cupsd = test_support::PrivateCupsd::start(
      {{"Office", "HP LaserJet 4250"}, {"Proof", "EPSON Stylus Pro 4000"}}, why);
  if (cupsd == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;

  linden::LindenEnvironment environment;
  const std::string socket = cupsd->socket();
  environment.spooler = [socket] { return std::make_unique<spooler::CupsSpooler>(socket); };
  environment.spooling.pollInterval = std::chrono::milliseconds(100);
  environment.spooling.lowerPriority = false;
  linden::LindenPlugin plugin(environment);

  constexpr int kWidth = 40;
  const linden::RecordBytes record = linden::DefaultRecord("Epson 4000");
  driver_test::TestSeparation separation = driver_test::MakeSeparation(linden::kChannels);
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  std::vector<std::uint8_t> row(kWidth * linden::kChannels, 0);
  for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x * linden::kChannels + 3)] = 255;

  plugin.SetPrinterMode(record.data(), separation.data.get());
  ASSERT_EQ(plugin.GetPrinterStatus(entry.data()), 1) << reinterpret_cast<const char*>(entry.data() + 100);
  plugin.StartPrinterPage(0, 0, kWidth, 2, entry.data() + 232);
  EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
  EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
  plugin.SetUpdateQFunc(nullptr, entry.data());
  plugin.EndPrinterPage();

  // The job has left the spooler by now; its device file holds the whole stream.
  std::string printed;
  ASSERT_TRUE(test_support::WaitFor([&] {
    printed = test_support::FileContents(cupsd->deviceFile("Proof"));
    return !printed.empty() && printed.back() == '@';
  })) << test_support::FileContents(cupsd->errorLog());
  const std::vector<std::uint8_t> bytes(printed.begin(), printed.end());
  platform::Result<linden_test::DecodedStream> decoded = linden_test::DecodeStream(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->ended);
  ASSERT_EQ(decoded->blocks.size(), 2u);
  EXPECT_EQ(decoded->blocks[0].code, 4);  // channel 3 on head 3
  EXPECT_EQ(decoded->blocks[0].position, 360);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.data() + 100)), "Waiting...");
}

}  // namespace
