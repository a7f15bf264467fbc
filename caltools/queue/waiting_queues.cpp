/*
 * Scans the queue folder under a data folder for .que files and starts a print server for each
 * printer whose queue head has a status a server takes. QueuePrinters lists the file stems and
 * sorts them. StartServersOfWaitingQueues resolves each stem back to a path through queuefiles and
 * reads only the first entry's bytes, without the lock. It then decodes that head and hands the
 * printer to the starter. Any failure along the way is logged and only that printer is skipped, so
 * the rest of the folder is still served.
 */
#include "caltools/queue/waiting_queues.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "caltools/queue/print_server_process.h"
#include "foundation/log/debug_log.h"

namespace {

constexpr std::string_view kQueueExtension = ".que";

// The names of the queue files of the folder without their extension, sorted.
std::vector<std::string> QueuePrinters(const std::string& queueFolder) {
  std::vector<std::string> printers;
  std::error_code error;
  // The error_code overloads keep a missing or unreadable folder from throwing. The loop stops at
  // the first error, and the printers found before it are still returned and started.
  for (std::filesystem::directory_iterator entry(queueFolder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::filesystem::path& file = entry->path();
    if (file.extension() == kQueueExtension) printers.push_back(file.stem().string());
  }
  if (error) LogPrintf("waiting queues: cannot list %s: %s\r\n", queueFolder.c_str(), error.message().c_str());
  std::sort(printers.begin(), printers.end());
  return printers;
}

}  // namespace

void StartServersOfWaitingQueues(const std::string& dataFolder, PrintServerStarter startServer) {
  if (!startServer) {
    // The default starter captures dataFolder by reference and is called only inside the loop
    // below, while this call is running.
    startServer = [&dataFolder](const std::string& printer) { return StartPrintServerProcess(printer, dataFolder); };
  }
  for (const std::string& printer : QueuePrinters(queuefiles::QueueFolder(dataFolder))) {
    // A file such as "..que" names no printer.
    platform::Result<std::string> path = queuefiles::QueueFilePath(dataFolder, printer);
    if (!path) {
      LogPrintf("waiting queues: skipped: %s\r\n", path.error().c_str());
      continue;
    }
    platform::Result<std::vector<std::uint8_t>> bytes = queuefiles::ReadFileUnlocked(*path, QueueEntry::kSize);
    if (!bytes) {
      LogPrintf("waiting queues: the queue of %s was not read: %s\r\n", printer.c_str(), bytes.error().c_str());
      continue;
    }
    if (bytes->size() < QueueEntry::kSize) continue;  // empty
    const QueueEntry head = QueueEntry::decode(std::span<const std::uint8_t>(*bytes).first<QueueEntry::kSize>());
    if (!PrintServerTakes(head.status)) continue;
    if (platform::Status started = startServer(printer); !started)
      LogPrintf("waiting queues: the print server of %s was not started: %s\r\n", printer.c_str(),
                started.error().c_str());
  }
}
