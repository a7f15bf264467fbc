// The print server's read of its queue's head record: the input is the queue file, and
// what follows the head record is also the job's settings file (<job>.cfg, when the
// head's job name can name one). The head is taken exactly when it is whole, has a status
// a starting server takes (queued, or left printing, being deleted, waiting for the
// printer or making its preview by a server that ended), its job name ends within its
// field, and its settings file has a length some plug-in's record has; a whole head with
// a status that is none of a job's, or one a server takes but whose job name fills its
// field or names no file, is not taken and says why; a head being
// deleted is taken without usable settings too, since a Delete needs none. The server
// then holds the head's bytes and the settings file's (none for such a Delete). Writing
// that copy back leaves the file as it was, and a Delete answers as the workstation's
// request; marking the job suspended changes the head's status, text, line and start time
// and nothing that names the job, and leaves the other records be, while a Delete stands
// and changes nothing. A queued head, which the server finds only where the operator
// resumed the job while it was being suspended, waits to print from its start instead.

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

bool takenByAServer(std::uint8_t status) {
  return status == kQueueQueued || status == kQueuePrinting || status == kQueueDeleteRequested ||
         status == kQueuePrinterNotReady || status == kQueueCreatingPreview;
}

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
  const bool deleting = job.status == kQueueDeleteRequested;
  const bool settingsUsable = settings.size() >= devmode::kMinLength && settings.size() <= devmode::kMaxLength;
  const bool expected = settingsWritten && takenByAServer(job.status) && nameEnds && (settingsUsable || deleting);
  const int read = server.ReadFirstQueueEntry();
  fuzz::expect(server.headUnread().empty(), "a queue file that can be read is said to be unreadable");
  fuzz::expect(read == (expected ? 1 : 0), "a head record is taken that a server does not take, or one it takes is not");
  // A whole head no server takes as it stands, though its status is none of a job's or
  // one a server takes, says why: passed over, it would hold the queue in silence.
  const bool notTaken = size >= kHead && (job.status > kQueueCreatingPreview ||
                                          (takenByAServer(job.status) && (!nameEnds || !settingsWritten)));
  fuzz::expect(server.headNotTaken().empty() == !notTaken,
               notTaken ? "a head the server does not take is passed over in silence"
                        : "a head the server takes, or one waiting for the operator, is said not to be taken");
  if (!read) return 0;
  fuzz::expect(std::equal(input.begin(), input.begin() + kHead, server.entryBytes().begin()),
               "the server's copy is not the head record");
  fuzz::expect(settingsUsable ? std::ranges::equal(server.settings(), settings) : server.settings().empty(),
               "the settings read are not the settings file");

  const int written = server.UpdateQueueEntry(false);
  fuzz::expect(written == (deleting ? kUpdateDelete : kUpdateWritten),
               "writing back the unchanged head record does not answer as the head asks");
  fuzz::expect(std::ranges::equal(fuzz::readFile(queuePath), input), "writing back the head record changed the queue");

  const platform::Result<bool> suspended = server.SuspendQueueEntry();
  fuzz::expect(suspended.ok() && suspended.value() == !deleting,
               deleting ? "a head being deleted was marked suspended" : "the head record cannot be marked suspended");
  const std::vector<std::uint8_t> after = fuzz::readFile(queuePath);
  if (deleting) {
    fuzz::expect(std::ranges::equal(after, input), "a Delete's head was changed by a Suspend");
    fuzz::expect(server.ReadFirstQueueEntry() == 1, "a head being deleted is no longer taken");
    return 0;
  }
  fuzz::expect(after.size() == size && std::equal(input.begin() + kHead, input.end(), after.begin() + kHead),
               "marking the head suspended changed the other records");
  const QueueEntry head = QueueEntry::decode(std::span<const std::uint8_t>(after).first<kHead>());
  fuzz::expect(head.jobName == job.jobName, "marking the head suspended renamed its job");
  fuzz::expect(head.currentLine == 0 && head.startTime == 0, "the head record does not wait to print from its start");
  if (job.status == kQueueQueued) {
    fuzz::expect(head.status == kQueueQueued && head.statusText.empty(), "a resumed head record was suspended again");
    fuzz::expect(server.ReadFirstQueueEntry() == 1, "a resumed head record is no longer taken for printing");
    return 0;
  }
  fuzz::expect(head.status == kQueueSuspended && head.statusText == kQueueSuspendedText,
               "the head record is not marked suspended");
  fuzz::expect(server.ReadFirstQueueEntry() == 0, "a suspended head record is taken for printing");
  return 0;
}
