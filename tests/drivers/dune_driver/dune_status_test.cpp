// The status poll of dune_driver against a simulated ZoRur: which answers let a job start,
// the texts a waiting job shows, the questions asked and their data, an answer longer than
// asked for, and a printer that cannot be reached on either port.

#include <gtest/gtest.h>

#include <unistd.h>

#include "drivers/dune_driver/status_port.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/drivers/dune_driver/dune_test_support.h"
#include "tests/drivers/test_separation.h"

namespace {

using dune_test::Bytes;
using dune_test::PrintingJob;

// The status text of a queue entry is the fixed-width text at offset 100.
std::string StatusText(const std::vector<std::uint8_t>& entry) {
  return platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth);
}

TEST(DuneStatus, ThePrintersAnswersDecideWhetherTheJobStarts) {
  struct Case {
    std::uint8_t state;
    std::int16_t jobAnswer;
    int ready;
    const char* text;  // the status text afterwards
  };
  // A state of 7 or 8 with a positive job answer starts the job and keeps the old text. A state of
  // 3 or 9 is not ready and shows the state answer's text. A job answer of 0 or below picks a
  // waiting or error text.
  const Case cases[] = {
      {7, 1, 1, "Previous"},
      {8, 25, 1, "Previous"},
      {3, 1, 0, "Cover open"},
      {9, 1, 0, "Cover open"},
      {7, 0, 0, "Waiting connection ..."},
      {7, -1, 0, "Printer queue full ..."},
      {7, -2, 0, "Error: wrong printing mode!"},
      {7, -3, 0, "Printer memory full ..."},
      {7, -4, 0, "Printer emergency status ..."},
      {7, -5, 0, "Error: wrong parameters!"},
      {7, -6, 0, "Printer data engine busy ..."},
      {7, -7, 0, "Waiting ..."},
      {7, -9, 0, "Previous"},  // an unknown reason keeps the text, still not ready
  };
  for (const Case& c : cases) {
    PrintingJob job;
    // Question 1 gets the state and its text; question 8 gets the letter 'I'.
    job.printer.SetAnswer(1, dune_test::StateAnswer(c.state, "Cover open"));
    job.printer.SetAnswer(8, Bytes{'I'});
    job.printer.SetJobAnswer(c.jobAnswer);
    platform::storeFixedText(job.entry, 100, QueueEntry::kStatusTextWidth, "Previous");
    job.plugin->SetPrinterMode(dune::DefaultRecord("MS ZoRur").data(), nullptr);
    EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), c.ready) << int(c.state) << " " << c.jobAnswer;
    EXPECT_EQ(StatusText(job.entry), c.text) << int(c.state) << " " << c.jobAnswer;
    // Byte 180 of the entry is 0 when ready and kQueuePrinterNotReady otherwise.
    EXPECT_EQ(job.entry[180], c.ready ? 0 : kQueuePrinterNotReady);
  }
}

TEST(DuneStatus, AsksStateCommandsThenTheJobWithItsModeAndLines) {
  PrintingJob job;
  job.Ready();
  // The 4321 at entry offset 216 returns as the second int32 of the job question, after the mode
  // 'F'.
  platform::storeLE<std::int32_t>(job.entry, 216, 4321);
  dune::RecordBytes record = dune::DefaultRecord("MS ZoRur");
  record[dune::field::kPrintMode] = 'F';
  job.plugin->SetPrinterMode(record.data(), nullptr);
  ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  // The state is asked first, then question 8, then question 6, and only then is the job asked.
  EXPECT_EQ(job.printer.questions(), (std::vector<int>{1, 8, 6}));
  ASSERT_EQ(job.printer.jobQuestions().size(), 1u);
  const Bytes facts = job.printer.jobQuestions()[0];
  EXPECT_EQ(platform::loadLE<std::int32_t>(facts, 0), 'F');
  EXPECT_EQ(platform::loadLE<std::int32_t>(facts, 4), 4321);
  // Once the data port is open, a further poll asks nothing.
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  EXPECT_EQ(job.printer.questions().size(), 3u);
}

TEST(DuneStatus, WithoutAStateAnswerThePrinterIsNotReady) {
  PrintingJob job;
  job.plugin->SetPrinterMode(dune::DefaultRecord("MS ZoRur").data(), nullptr);
  // No answer is set at all, so the state question fails before anything else is asked.
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 0);
  EXPECT_EQ(StatusText(job.entry), "Unable to get printer status");
  EXPECT_EQ(job.entry[180], kQueuePrinterNotReady);
}

TEST(DuneStatus, AnAnswerLongerThanAskedForIsReadWhole) {
  dune_test::ZorurSimulator printer;
  // The 300-character text makes the answer longer than the array it is read into. The port reads
  // the rest too, so the next answer is read in step rather than from the left-over text.
  Bytes state = dune_test::StateAnswer(7, std::string(300, 's'));
  printer.SetAnswer(1, state);
  printer.SetAnswer(8, Bytes{'I', 'X', 0});
  dune::StatusPort port;
  std::string text;
  ASSERT_TRUE(port.Open(printer.address(), text)) << text;
  std::array<std::uint8_t, dune::kStateAnswerSize> first{};
  ASSERT_TRUE(port.AskStatus(dune::question::kPrinterState, first));
  EXPECT_EQ(first[0], 7);
  EXPECT_EQ(first[51], 's');
  // The next question is answered in step, the buffer zero-filled past the answer.
  std::array<std::uint8_t, dune::kExtendedCommandsSize> letters;
  // The buffer is filled with 0xEE, so the zero at byte 31 after "IX" shows the fill made by the
  // port.
  letters.fill(0xEE);
  ASSERT_TRUE(port.AskStatus(dune::question::kExtendedCommands, letters));
  EXPECT_EQ(platform::loadFixedText(letters, 0, letters.size()), "IX");
  EXPECT_EQ(letters[31], 0);
  // A question without an answer fails.
  EXPECT_FALSE(port.AskStatus(dune::question::kInkSet, first));
}

TEST(DuneStatus, InkSetCodesAreBoundedByTheHeadsAndTheRecordCount) {
  struct Case {
    std::vector<std::uint8_t> codes;
    std::uint8_t claimedCount;
    int heads;
    std::size_t expected;
  };
  // In these cases the result is the smallest of the claimed count, 16 and the heads: 3, then 10,
  // then 16 for a claimed 255.
  const Case cases[] = {
      {{13, 31, 2}, 3, 10, 3},
      {std::vector<std::uint8_t>(12, 4), 12, 10, 10},
      {std::vector<std::uint8_t>(16, 4), 255, 16, 16},  // a count beyond 16 records is not believed
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, dune::kInkSetAnswerSize> answer{};
    const Bytes made = dune_test::InkSetAnswer(c.codes);
    std::copy(made.begin(), made.end(), answer.begin());
    // Byte 0 is overwritten with the count the case claims, whatever InkSetAnswer wrote there.
    answer[0] = c.claimedCount;
    const std::vector<std::uint8_t> codes = dune::InkCodesOf(answer, c.heads);
    ASSERT_EQ(codes.size(), c.expected);
    EXPECT_EQ(codes[0], c.codes[0]);
  }
}

TEST(DuneStatus, AnUnreachablePrinterIsReportedForEitherPort) {
  dune_test::ZorurSimulator printer;
  printer.SetAnswer(1, dune_test::StateAnswer(7, ""));
  // A port nobody listens on: a listener's port, once closed.
  dune_test::ZorurSimulator gone;
  dune::PrinterAddress unreachable = gone.address();
  {
    // The temporary's ports are taken and then closed when it is destroyed, so nothing listens on
    // them.
    dune_test::ZorurSimulator temporary;
    unreachable.dataPort = temporary.address().dataPort;
    unreachable.statusPort = temporary.address().statusPort;
  }
  // The first pass fails on the status port and the second on the data port; the text is the same
  // either way. A refusedPause of 1 ms keeps the retries short.
  for (bool statusReachable : {false, true}) {
    dune::PrinterAddress address = statusReachable ? printer.address() : unreachable;
    address.dataPort = unreachable.dataPort;
    dune::DuneEnvironment environment;
    environment.address = [address](const std::string&) { return address; };
    environment.timings.refusedPause = std::chrono::milliseconds(1);
    dune::DunePlugin plugin(environment);
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    plugin.SetPrinterMode(dune::DefaultRecord("MS ZoRur").data(), nullptr);
    EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 0);
    EXPECT_EQ(StatusText(entry), "Cannot connect to printer (127.0.0.1)") << statusReachable;
    EXPECT_EQ(entry[180], kQueuePrinterNotReady);
  }
}

TEST(DuneStatus, AnEmptyHostIsThisComputer) {
  char own[256] = {};
  // Size minus one leaves a zero at the end of own even when the name fills the buffer.
  ASSERT_EQ(::gethostname(own, sizeof own - 1), 0);
  const platform::Result<in_addr> empty = dune::ResolvePrinterHost("");
  const platform::Result<in_addr> named = dune::ResolvePrinterHost(own);
  // An empty host resolves as this computer's own name does, or both fail together.
  ASSERT_EQ(empty.ok(), named.ok());
  if (named) {
    EXPECT_EQ(empty->s_addr, named->s_addr);
  }
  EXPECT_EQ(dune::DottedAddress(*dune::ResolvePrinterHost("10.1.2.3")), "10.1.2.3");
  EXPECT_FALSE(dune::ResolvePrinterHost("no-such-host.invalid"));
}

}  // namespace
