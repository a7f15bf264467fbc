// The print server's read of its queue's head record: the input is the queue file, and
// what follows the head record is also the job's settings file (<job>.cfg, when the
// head's job name can name one). The head is taken exactly when it is whole, waiting or
// printing, its job name ends within its field, and its settings file exists with a
// length some plug-in's record has; the server then holds the head's bytes and the
// settings file's. Writing that copy back leaves the file as it was; marking the job
// suspended changes the head's status, text, line and start time and nothing that names
// the job, and leaves the other records be.

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/queue_texts.h"
#include "platform/result.h"
#include "printsrv/queue_access.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kPrinter = "Fuzz";
constexpr std::size_t kHead = QueueEntry::kSize;

bool printable(std::uint8_t status) { return status == kQueueQueued || status == kQueuePrinting; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::filesystem::path dataFolder = fuzz::privateFolder() / "data";
  std::filesystem::remove_all(dataFolder / "Que");
  const std::string queuePath = fuzz::writeFile("data/Que/" + std::string(kPrinter) + ".que", input);

  const std::span<const std::uint8_t> settings = input.subspan(std::min(size, kHead));
  bool settingsWritten = false;
  QueueEntry job;
  if (size >= kHead) {
    job = QueueEntry::decode(input.first<kHead>());
    if (platform::Result<std::string> cfg = queuefiles::JobFilePath(dataFolder.string(), job.jobName, "cfg")) {
      fuzz::writeFile(std::filesystem::relative(*cfg, fuzz::privateFolder()).string(), settings);
      settingsWritten = true;
    }
  }

  PrintServerQueue::Options options;
  options.dataFolder = dataFolder.string();
  PrintServerQueue server(std::string(kPrinter), options);
  const bool nameEnds = job.jobName.size() < QueueEntry::kJobNameWidth;
  const bool expected = settingsWritten && printable(job.status) && nameEnds &&
                        settings.size() >= devmode::kMinLength && settings.size() <= devmode::kMaxLength;
  const int read = server.ReadFirstQueueEntry();
  fuzz::expect(read == (expected ? 1 : 0), "a head record is taken that cannot be printed, or one that can is not");
  if (!read) return 0;
  fuzz::expect(std::equal(input.begin(), input.begin() + kHead, server.entryBytes().begin()),
               "the server's copy is not the head record");
  fuzz::expect(std::ranges::equal(server.settings(), settings), "the settings read are not the settings file");

  fuzz::expect(server.UpdateQueueEntry(false) == kUpdateWritten, "the unchanged head record cannot be written back");
  fuzz::expect(std::ranges::equal(fuzz::readFile(queuePath), input), "writing back the head record changed the queue");

  const platform::Result<bool> suspended = server.SuspendQueueEntry();
  fuzz::expect(suspended.ok() && suspended.value(), "the head record cannot be marked suspended");
  const std::vector<std::uint8_t> after = fuzz::readFile(queuePath);
  fuzz::expect(after.size() == size && std::equal(input.begin() + kHead, input.end(), after.begin() + kHead),
               "marking the head suspended changed the other records");
  const QueueEntry head = QueueEntry::decode(std::span<const std::uint8_t>(after).first<kHead>());
  fuzz::expect(head.status == kQueueSuspended && head.statusText == kQueueSuspendedText && head.currentLine == 0 &&
                   head.startTime == 0,
               "the head record is not marked suspended");
  fuzz::expect(head.jobName == job.jobName, "marking the head suspended renamed its job");
  fuzz::expect(server.ReadFirstQueueEntry() == 0, "a suspended head record is taken for printing");
  return 0;
}
