/*
 * Wires a DunePlugin to a ZorurSimulator by giving it an address function that returns the
 * simulator's address for any name. Ready sets the answers a start needs. Print sends one page in
 * the plugin's call order: mode, status, page start, lines, page end. It then waits for the
 * simulator to receive the job and decodes it.
 */
#include "tests/drivers/dune_driver/dune_test_support.h"

#include <gtest/gtest.h>

#include "tests/support/wait_for.h"

namespace dune_test {

PrintingJob::PrintingJob(std::size_t threshold, std::chrono::milliseconds sendIdle, int printerReceiveBuffer)
    : printer(printerReceiveBuffer) {
  dune::DuneEnvironment environment;
  environment.address = [address = printer.address()](const std::string&) { return address; };
  // A 1 ms pause after a refused connection keeps the retries short.
  environment.timings.refusedPause = std::chrono::milliseconds(1);
  environment.timings.socket.send = sendIdle;
  environment.blockThreshold = threshold;
  environment.processors = 3;
  plugin = std::make_unique<dune::DunePlugin>(environment);
}

void PrintingJob::Ready(const std::string& letters) {
  printer.SetAnswer(1, StateAnswer(7, "Ready"));
  printer.SetAnswer(8, Bytes(letters.begin(), letters.end()));
  printer.SetJobAnswer(1);
}

std::vector<std::uint8_t> PrintingJob::Received(std::size_t job) const {
  // Waits until the simulator holds job + 1 jobs. After a timeout it returns no bytes, which
  // DecodeJob reads as an empty job.
  EXPECT_TRUE(test_support::WaitFor([&] { return printer.jobs().size() > job; }));
  const std::vector<Bytes> jobs = printer.jobs();
  return jobs.size() > job ? jobs[job] : Bytes{};
}

DecodedJob PrintingJob::Print(const dune::RecordBytes& record, ColorSepData& separation, int width, const Rows& rows) {
  plugin->SetPrinterMode(record.data(), &separation);
  // On failure the message shows the status text at entry offset 100.
  EXPECT_EQ(plugin->GetPrinterStatus(entry.data()), 1) << reinterpret_cast<const char*>(entry.data() + 100);
  EXPECT_EQ(plugin->StartPrinterPage(0, 0, width, static_cast<int>(rows.size()), entry.data() + 232), 0);
  for (const auto& row : rows) EXPECT_EQ(plugin->SendPrinterLine(row.data()), 0);
  plugin->EndPrinterPage();
  const Bytes received = Received();
  platform::Result<DecodedJob> decoded = DecodeJob(received);
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  return decoded.ok() ? *decoded : DecodedJob{};
}

std::vector<std::uint8_t> Row(int width, int inks, int inked, std::uint8_t value) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * inks), 0);
  // Pixels are interleaved by ink, and only ink `inked` is set: width 2, 3 inks, ink 1 and value 9
  // give 0, 9, 0, 0, 9, 0.
  for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x * inks + inked)] = value;
  return row;
}

}  // namespace dune_test
