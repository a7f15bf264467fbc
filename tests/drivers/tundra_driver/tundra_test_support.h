#pragma once
// What the tundra_driver tests share: small composed pages,
// settings records, a job run against the simulated printer with short time limits, and
// the reference halftoning a stream's blocks are compared with.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "drivers/usb_port/usb_printer_simulator.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/test_separation.h"

namespace tundra_test {

using tundra::RecordBytes;

using driver_test::MakeSeparation;
using driver_test::TestSeparation;

// Composed lines, one character of `pattern` per line: 'w' white, 'g' a gradient in
// every byte, a digit d ink in byte d only.
struct TestPage {
  int width = 0;
  int bytesPerPixel = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};
TestPage MakePage(int width, int bytesPerPixel, std::string_view pattern);

// The default record of a model with a dot size and white skipping.
RecordBytes MakeRecord(std::string_view model, int dotSize, bool whiteSkipping = true);

// The device colour code of a head position, from the printers' code table.
std::uint8_t ExpectedChannelCode(int channels, int position);

// A block the driver should send: page line, colour code and dots.
struct ExpectedBlock {
  int line;
  std::uint8_t code;
  std::vector<std::uint8_t> dots;
};
// The blocks of a page without head merge, halftoned line by line with the direct
// kernels (Variable-ML with its raised levels); white lines are skipped when the record
// says so and count as page lines.
std::vector<ExpectedBlock> ReferenceBlocks(const RecordBytes& record, const ColorSepData& separation,
                                           const TestPage& page);
// One line of one ink, halftoned at the record's depth.
std::vector<std::uint8_t> ReferenceLine(const RecordBytes& record, const ColorSepData& separation,
                                        const std::vector<std::uint8_t>& row, int width, int sentLine, int ink);

// Short waits everywhere, so that time-outs come quickly.
tundra::TundraTimings FastTimings();

using EntryBytes = std::array<std::uint8_t, QueueEntry::kSize>;

// A plug-in wired to a simulated printer (ready, 8 heads unless scripted).
struct SimulatedJob {
  explicit SimulatedJob(tundra::TundraTimings timings = FastTimings());

  // Runs a whole job: SetPrinterMode, GetPrinterStatus (must be ready), StartPrinterPage,
  // the lines (one row buffer, overwritten after each call), EndPrinterPage. Returns how
  // many lines were refused.
  int print(const RecordBytes& record, ColorSepData& separation, const TestPage& page);

  std::uint8_t* statistics() { return entry.data() + 232; }
  QueueEntry decodedEntry() const { return QueueEntry::decode(entry); }

  usbport::SimulatedUsbPrinter printer;
  tundra::TundraPlugin plugin;
  EntryBytes entry{};
};

}  // namespace tundra_test
