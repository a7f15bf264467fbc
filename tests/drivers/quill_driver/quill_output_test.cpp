// quill_driver's print path against a simulated printer: the start commands per model and
// settings, each line's channel blocks and their dots, the blocks taken back, the job's
// end, the double-buffered writer's hand-over in whole words, and the printer-status
// failures reported in the queue record.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/quill_driver/double_buffer_writer.h"
#include "drivers/quill_driver/quill_commands.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "drivers/usb_port/usb_printer_simulator.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "tests/drivers/quill_driver/quill_stream_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/drivers/usb_port/stopping_fifo_printer.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/scratch_folder.h"

namespace {

using quill::RecordBytes;
namespace field = quill::field;

constexpr std::uint8_t kFullInk = 255;

RecordBytes Record(std::string_view model, int dotSize, int passesIndex = 1) {
  RecordBytes record = quill::DefaultRecord(model);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  record[field::kPassesIndex] = static_cast<std::uint8_t>(passesIndex);
  return record;
}

struct Job {
  usbport::SimulatedUsbPrinter printer;
  std::unique_ptr<quill::QuillPlugin> plugin;
  std::vector<std::uint8_t> entry = std::vector<std::uint8_t>(QueueEntry::kSize, 0);

  Job() {
    quill::QuillEnvironment environment;
    environment.portBackend = [printer = printer](const std::string&) { return printer.backend(); };
    environment.usb.reopenPause = std::chrono::milliseconds(1);
    environment.usb.retryPause = std::chrono::milliseconds(1);
    plugin = std::make_unique<quill::QuillPlugin>(environment);
  }

  // Prints `rows` (each width x inks bytes) and gives the decoded stream.
  quill_test::DecodedStream Print(const RecordBytes& record, ColorSepData& separation, int width,
                                  const std::vector<std::vector<std::uint8_t>>& rows) {
    plugin->SetPrinterMode(record.data(), &separation);
    EXPECT_EQ(plugin->GetPrinterStatus(entry.data()), 1);
    plugin->StartPrinterPage(0, 0, width, static_cast<int>(rows.size()), entry.data() + 232);
    for (const auto& row : rows) EXPECT_EQ(plugin->SendPrinterLine(row.data()), 0);
    EXPECT_EQ(plugin->GetLineNumber(), static_cast<int>(rows.size()) - 1);
    plugin->EndPrinterPage();
    const std::vector<std::uint8_t> received = printer.received();
    platform::Result<quill_test::DecodedStream> decoded = quill_test::DecodeStream(received);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? *decoded : quill_test::DecodedStream{};
  }
};

std::vector<std::uint8_t> Row(int width, int inks, int inkedByte, std::uint8_t value = kFullInk) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * inks), 0);
  for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x * inks + inkedByte)] = value;
  return row;
}

TEST(QuillOutput, StartCommandsFollowTheModelAndSettings) {
  struct Case {
    const char* model;
    int dotSize;
    int passesIndex;
    int horizontal, vertical, extended;
    int passCode;
    int dotCode;
    bool tx3;
  };
  const Case cases[] = {
      {"Mimaki Tx3-1600", quill::kHighSpeed, 4, 720, 720, 0, 0x90, 0x02, true},
      {"Mimaki Tx2-1600", quill::kLarge, 0, 720, 720, 0, 4, 0x30, false},
      {"Mimaki JV4-160", quill::kVariable, 3, 360, 540, 0, 0x86, 0x10, false},
      {"Mimaki JV22-130.4C", quill::kSmall, 2, 360, 360, 1, 16, 0x22, false},  // printed at 720 lines
      {"Mimaki JV3-250.6C", quill::kMedium, 1, 540, 360, 0, 4, 0x00, false},   // no dot code at 540
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RecordBytes record = Record(c.model, c.dotSize, c.passesIndex);
    DevmodeView head(record);
    platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(c.horizontal));
    platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(c.vertical));
    record[field::kExtended] = static_cast<std::uint8_t>(c.extended);
    record[field::kOverprinting] = 2;
    record[field::kDirection] = 0;
    driver_test::TestSeparation separation = driver_test::MakeSeparation(head.channelCount());
    Job job;
    const quill_test::DecodedStream stream = job.Print(record, *separation.data, 16, {});
    EXPECT_EQ(stream.start.verticalDpi, c.vertical);
    EXPECT_EQ(stream.start.horizontalDpi, c.horizontal);
    EXPECT_EQ(stream.start.extended, c.extended);
    EXPECT_EQ(stream.start.passCode, c.passCode);
    EXPECT_EQ(stream.start.unidirectional, 1);
    EXPECT_EQ(stream.start.inkLayers, 3);
    EXPECT_EQ(stream.start.dotCode, c.dotCode);
    EXPECT_EQ(stream.start.tx3Commands, c.tx3);
    EXPECT_TRUE(stream.ended);
  }
}

TEST(QuillOutput, LinesCarryTheDotsOfEachHeadsChannel) {
  struct Case {
    const char* model;
    int dotSize;
    int channels;
  };
  const Case cases[] = {{"Mimaki JV22-160.4C", quill::kLarge, 4},
                        {"Mimaki JV4-160", quill::kVariable, 6},
                        {"Mimaki Tx2-1600", quill::kSmall, 8}};
  constexpr int kWidth = 37;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RecordBytes record = Record(c.model, c.dotSize);
    // Head 0 prints the last channel, the last head channel 0.
    std::swap(record[field::kHeadOrder], record[field::kHeadOrder + static_cast<std::size_t>(c.channels) - 1]);
    driver_test::TestSeparation separation = driver_test::MakeSeparation(c.channels);
    const std::vector<std::vector<std::uint8_t>> rows{Row(kWidth, c.channels, 0), Row(kWidth, c.channels, c.channels - 1),
                                                      std::vector<std::uint8_t>(kWidth * c.channels, 0)};
    Job job;
    const quill_test::DecodedStream stream = job.Print(record, *separation.data, kWidth, rows);
    ASSERT_EQ(stream.lines.size(), 3u);
    const int bits = c.dotSize == quill::kVariable ? 2 : 1;
    for (int line = 0; line < 2; ++line) {
      // Only the inked channel has dots: one block, sent for the head that prints it.
      ASSERT_EQ(stream.lines[static_cast<std::size_t>(line)].size(), 1u) << line;
      const quill_test::DecodedBlock& block = stream.lines[static_cast<std::size_t>(line)][0];
      const int position = line == 0 ? c.channels - 1 : 0;
      EXPECT_EQ(block.code, quill::ChannelCode(c.channels, position));
      EXPECT_EQ(block.bitsPerPixel, bits);
      EXPECT_EQ(block.bytes.size(), HalftoneLineBytes(kWidth, bits));
      // Full ink prints the top level of the dot setting at every pixel.
      for (int level : quill_test::BlockLevels(block, kWidth)) EXPECT_EQ(level, bits == 2 ? 3 : 1);
    }
    EXPECT_TRUE(stream.lines[2].empty());  // a white line is the line end alone
  }
}

TEST(QuillOutput, PrinterNotReadyIsReportedAndClosesItsPorts) {
  Job job;
  const RecordBytes record = Record("Mimaki JV4-160", quill::kLarge);
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  job.plugin->SetPrinterMode(record.data(), separation.data.get());
  job.printer.setStatus(33);
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 0);
  EXPECT_EQ(job.entry[180], 4);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(job.entry.data() + 100)), "");

  job.printer.setStatus(32);
  job.printer.setDataPortOpens(false);
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.entry.data() + 100)), "Cannot open data port");

  // A page without a ready printer is refused with a text, never a crash.
  EXPECT_EQ(job.plugin->StartPrinterPage(0, 0, 8, 1, nullptr), 1);
  const std::vector<std::uint8_t> row(48, 0);
  EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 1);
  char text[80] = {};
  EXPECT_EQ(job.plugin->GetExtendedError(text, sizeof text), 1);
  EXPECT_STRNE(text, "");
}

TEST(QuillOutput, APrinterWithoutItsVendorStatusPrintsOnItsPortStatus) {
  Job job;
  job.printer.setVendorStatusAvailable(false);
  const RecordBytes record = Record("Mimaki JV22-130.4C", quill::kLarge);
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  const quill_test::DecodedStream stream = job.Print(record, *separation.data, 8, {Row(8, 4, 1)});
  ASSERT_EQ(stream.lines.size(), 1u);
  EXPECT_TRUE(stream.ended);
}

// A printer that stops taking data with the end of the page still to come: at the stall
// limit the page's end gives up and takes back what the port's FIFO holds, so the printer,
// reading on later, gets nothing more and the page stays cut where it stopped, as the
// failed page's end says. Left in the FIFO, the rest would reach it: a whole page the
// server counts as not printed, and prints again.
TEST(QuillOutput, APageGivenUpAtTheStallLimitStaysCutWhereThePrinterStopped) {
  using namespace std::chrono_literals;
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "printer.fifo");
  quill::QuillEnvironment environment;
  environment.portBackend = [fifo](const std::string&) {
    return std::make_unique<usbport::FilePortBackend>(fifo.string());
  };
  environment.usb = {100ms, 300ms, 1ms, 1ms};
  quill::QuillPlugin plugin(environment);
  const RecordBytes record = Record("Mimaki JV22-130.4C", quill::kLarge);
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  // Some 230 kB, written at the page's end as one buffer.
  constexpr int kWidth = 3000;
  constexpr int kLines = 600;
  const std::vector<std::uint8_t> row = Row(kWidth, 4, 1);
  auto print = [&](std::size_t stopAt) {
    return usb_port_test::PrintToStoppingPrinter(plugin, record, *separation.data, kWidth, row, kLines, fifo, stopAt);
  };

  const usb_port_test::FifoPage whole = print(SIZE_MAX);
  ASSERT_EQ(whole.endResult, 0) << whole.error;
  platform::Result<quill_test::DecodedStream> decoded = quill_test::DecodeStream(whole.received);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->ended);
  ASSERT_GT(whole.received.size(), 200000u);

  // Half way, the page's last write waits for room in the FIFO; at 99 %, the page is in it.
  usb_port_test::ExpectPagesCutWhereThePrinterStopped(print, whole.received);
}

// A port whose writes are recorded one by one.
class RecordingBackend final : public usbport::UsbPortBackend {
 public:
  struct Writes {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> writes;
  };
  explicit RecordingBackend(std::shared_ptr<Writes> writes) : writes_(std::move(writes)) {}
  std::optional<std::string> findDataInterface(UsbFlavour) override { return "data"; }
  std::optional<std::string> findStatusInterface(UsbFlavour) override { return "status"; }
  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> openData(const std::string&, usbport::UsbOpenMode) override {
    class Channel final : public usbport::UsbDataChannel {
     public:
      explicit Channel(std::shared_ptr<Writes> writes) : writes_(std::move(writes)) {}
      platform::Status control(std::uint32_t, std::uint32_t) override { return platform::Status::success(); }
      usbport::UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds) override {
        std::lock_guard lock(writes_->mutex);
        writes_->writes.emplace_back(bytes, bytes + count);
        return {count, usbport::UsbWriteResult::Done, 0, {}};
      }
      usbport::UsbWriteOutcome drain(std::chrono::milliseconds) override { return {}; }

     private:
      std::shared_ptr<Writes> writes_;
    };
    return std::unique_ptr<usbport::UsbDataChannel>(std::make_unique<Channel>(writes_));
  }
  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> openStatus(const std::string&) override {
    return platform::Error{"no status here"};
  }

 private:
  std::shared_ptr<Writes> writes_;
};

TEST(QuillWriter, HandsOverWholeWordsAndCarriesTheRest) {
  auto writes = std::make_shared<RecordingBackend::Writes>();
  UsbPort port(std::make_unique<RecordingBackend>(writes));
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::C), 1);
  quill::DoubleBufferWriter writer(port, 16);
  const std::size_t first = quill::DoubleBufferWriter::kHandOverSize - 6;
  std::vector<std::uint8_t> bytes(first, 7);
  ASSERT_EQ(writer.Append(bytes.data(), bytes.size()), 1);
  // Eight bytes more make 1,048,578: a write of 1 MiB, and two bytes carried over.
  const std::uint8_t more[] = {1, 2, 3, 4, 5, 6, 8, 9};
  ASSERT_EQ(writer.Append(more, sizeof more), 1);
  const std::uint8_t end = 0x0C;
  ASSERT_EQ(writer.Append(&end, 1), 1);
  ASSERT_EQ(writer.Flush(), 1);
  std::lock_guard lock(writes->mutex);
  ASSERT_EQ(writes->writes.size(), 2u);
  EXPECT_EQ(writes->writes[0].size(), quill::DoubleBufferWriter::kHandOverSize);
  EXPECT_EQ(writes->writes[1], (std::vector<std::uint8_t>{8, 9, 0x0C, 0}));
}

}  // namespace
