#include "foundation/spooler/spooler.h"

#include <limits>

namespace spooler {

namespace {

// The room a caller gives a device-mode record beyond its own size.
constexpr std::size_t kDevmodeRoom = 156;

}  // namespace

std::optional<std::string> FindQueueForModel(const std::vector<QueueInfo>& queues, std::string_view modelPrefix) {
  // An empty prefix would take whichever queue comes first, for any printer.
  if (modelPrefix.empty()) return std::nullopt;
  for (const QueueInfo& queue : queues)
    if (std::string_view(queue.makeAndModel).starts_with(modelPrefix)) return queue.name;
  return std::nullopt;
}

int GetPrinterDevmodeSize(Spooler& spooler, const std::string& printerName) {
  const std::optional<std::size_t> size = spooler.defaultSettingsSize(printerName);
  if (!size || *size > static_cast<std::size_t>(std::numeric_limits<int>::max()) - kDevmodeRoom) return -1;
  return static_cast<int>(*size + kDevmodeRoom);
}

}  // namespace spooler
