#include "foundation/spooler/spooler.h"

namespace spooler {

std::optional<std::string> FindQueueForModel(const std::vector<QueueInfo>& queues, std::string_view modelPrefix) {
  // An empty prefix would take whichever queue comes first, for any printer.
  if (modelPrefix.empty()) return std::nullopt;
  for (const QueueInfo& queue : queues)
    if (std::string_view(queue.makeAndModel).starts_with(modelPrefix)) return queue.name;
  return std::nullopt;
}

}  // namespace spooler
