// The workstation's queue file reader: the input is a printer's queue file. The read for
// display and the read under the lock see the same records; a rewrite keeps every whole
// record (those past the 200th byte for byte) and, done again, writes the same file.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "caltools/queue/queue_status.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kPrinter = "Fuzz";

class Host final : public QueueHost {
 public:
  std::string currentPrinterName() const override { return std::string(kPrinter); }
  ColourBandOptions colourBandOptions() const override { return {}; }
  bool driverWantsJobName() const override { return false; }
  std::optional<std::string> askJobName(const std::string& proposal) override { return proposal; }
  void askCustomer() override {}
  void queueChanged() override {}
};

// Reads the queue under its lock and writes back what it read.
std::vector<QueueEntry> rewrite(CQueStatus& queue) {
  fuzz::expect(queue.Lock(), "the queue cannot be locked");
  const int count = queue.ReadAll();
  fuzz::expect(count >= 0, "the queue cannot be read under its lock");
  std::vector<QueueEntry> records = queue.records();
  fuzz::expect(queue.WriteAll(count), "the queue cannot be written back");
  queue.Unlock(false);
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("data/Que/" + std::string(kPrinter) + ".que", std::span(data, size));
  Host host;
  CQueStatus::Options options;
  options.dataFolder = (fuzz::privateFolder() / "data").string();
  options.startServer = [](const std::string&) { return platform::Status::success(); };
  CQueStatus queue(host, options);
  fuzz::expect(bool(queue.OpenQueue()), "the queue cannot be opened");

  const std::size_t whole = size / QueueEntry::kSize;
  const std::size_t kept = std::min<std::size_t>(whole, CQueStatus::kBufferRecords);
  const QueueHeadStatus head = queue.ReadQueue();
  fuzz::expect(head.count == static_cast<int>(kept), "the status bar counts another number of records");
  fuzz::expect(head.percent >= 0, "the status bar shows a negative percentage");
  fuzz::expect(queue.ReadAll() == static_cast<int>(kept), "the read for display counts another number of records");
  const std::vector<QueueEntry> shown = queue.records();

  fuzz::expect(rewrite(queue) == shown, "the read under the lock sees other records");
  const std::vector<std::uint8_t> once = fuzz::readFile(path);
  fuzz::expect(once.size() == whole * QueueEntry::kSize, "a rewrite dropped or added records");
  const auto overflow = std::span(data, size).subspan(kept * QueueEntry::kSize, (whole - kept) * QueueEntry::kSize);
  fuzz::expect(std::equal(overflow.begin(), overflow.end(), once.begin() + static_cast<std::ptrdiff_t>(kept * QueueEntry::kSize)),
               "a rewrite changed the records past the 200th");
  rewrite(queue);
  fuzz::expect(fuzz::readFile(path) == once, "a second rewrite wrote another file");
  return 0;
}
