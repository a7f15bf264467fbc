#pragma once
// The print spooler of the system: CUPS, reached through libcups. Jobs go to a queue as
// raw data (document format application/vnd.cups-raw), which CUPS hands to the queue's
// device unfiltered; the queue's printer-make-and-model is the model it is found by. A job
// is created held and released once its document is complete.

#include <chrono>
#include <string>

#include "foundation/spooler/spooler.h"

namespace spooler {

class CupsSpooler : public Spooler {
 public:
  // `server`: a host name or the path of the scheduler's local socket; empty takes the
  // user's choice (CUPS_SERVER, client.conf, else the system's scheduler). Every request
  // gives up after `timeout`.
  explicit CupsSpooler(std::string server = {}, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  std::vector<QueueInfo> queues() override;
  std::unique_ptr<SpoolerConnection> open(const std::string& queue) override;
  std::optional<std::size_t> defaultSettingsSize(const std::string& queue) override;

 private:
  std::string server_;
  std::chrono::milliseconds timeout_;
};

}  // namespace spooler
