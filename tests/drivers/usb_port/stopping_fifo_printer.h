#pragma once
// A printer at the far end of a FIFO that stands for its port, for a plug-in's job written
// while the test waits in the plug-in's calls: it takes the job's stream on a thread of its
// own until it has taken `stopAt` bytes, then stops and holds the port open, as a printer
// that stopped taking data does; told to read on, it takes what the port still gives to
// the end of the stream. And a page printed through a plug-in on the USB port layer to
// such a printer, as the print server calls the plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/wait_for.h"

namespace usb_port_test {

class StoppingFifoPrinter {
 public:
  // Reads the whole stream unless `stopAt` is given.
  explicit StoppingFifoPrinter(const std::filesystem::path& fifo,
                               std::size_t stopAt = std::numeric_limits<std::size_t>::max())
      : printer_(fifo), reader_([this, stopAt] {
          test_support::WaitFor([&] { return printer_.takeUpTo(stopAt) || readOn_; });
        }) {}
  ~StoppingFifoPrinter() { stopReader(); }
  StoppingFifoPrinter(const StoppingFifoPrinter&) = delete;
  StoppingFifoPrinter& operator=(const StoppingFifoPrinter&) = delete;

  // Reads on once the writer has closed the port, to the end of the stream; everything the
  // printer took, in order.
  const std::vector<std::uint8_t>& readOn() {
    stopReader();
    test_support::WaitFor([&] { return printer_.readOn(); });
    return printer_.taken();
  }

 private:
  void stopReader() {
    readOn_ = true;
    if (reader_.joinable()) reader_.join();
  }

  test_support::FifoPrinter printer_;
  std::atomic<bool> readOn_{false};
  std::thread reader_;
};

// How a page went: what EndPrinterPage returned, the plug-in's error text, and what the
// printer had once it read on after the job.
struct FifoPage {
  int endResult = 0;
  std::string error;
  std::vector<std::uint8_t> received;
};

// Prints a page of `lines` copies of `row` through `plugin`, whose port is the FIFO
// `fifo`, to a printer that stops after `stopAt` bytes and reads on once the job is over.
template <class Plugin, class Record>
FifoPage PrintToStoppingPrinter(Plugin& plugin, const Record& record, ColorSepData& separation, int width,
                                const std::vector<std::uint8_t>& row, int lines, const std::filesystem::path& fifo,
                                std::size_t stopAt = std::numeric_limits<std::size_t>::max()) {
  StoppingFifoPrinter printer(fifo, stopAt);
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  plugin.SetPrinterMode(record.data(), &separation);
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
  EXPECT_EQ(plugin.StartPrinterPage(0, 0, width, lines, entry.data() + 232), 0);
  for (int line = 0; line < lines; ++line) EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
  FifoPage page;
  page.endResult = plugin.EndPrinterPage();
  char text[256] = {};
  plugin.GetExtendedError(text, sizeof text);
  page.error = text;
  page.received = printer.readOn();
  return page;
}

// Pages of `print` (a page to a printer that stops after the bytes it is given) that
// the printer stops taking half way and at 99 % of `whole`, the same page taken whole:
// each page's end fails at the stall limit, and the printer, reading on, has exactly what
// it took before it stopped.
template <class Print>
void ExpectPagesCutWhereThePrinterStopped(const Print& print, const std::vector<std::uint8_t>& whole) {
  for (const std::size_t stopAt : {whole.size() / 2, whole.size() * 99 / 100}) {
    SCOPED_TRACE(stopAt);
    const FifoPage cut = print(stopAt);
    EXPECT_EQ(cut.endResult, 1);
    EXPECT_EQ(cut.error, "I/O error code 110");
    EXPECT_EQ(cut.received.size(), stopAt);
    EXPECT_TRUE(std::equal(cut.received.begin(), cut.received.end(), whole.begin()));
  }
}

}  // namespace usb_port_test
