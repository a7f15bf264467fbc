#pragma once
// A dune_driver plug-in pointed at a simulated ZoRur, with short pauses, and a job printed
// through it and decoded.

#include <chrono>
#include <memory>
#include <vector>

#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/dune_plugin.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/dune_driver/dune_stream_decoder.h"
#include "tests/drivers/dune_driver/zorur_simulator.h"

namespace dune_test {

using Rows = std::vector<std::vector<std::uint8_t>>;

struct PrintingJob {
  ZorurSimulator printer;
  std::unique_ptr<dune::DunePlugin> plugin;
  std::vector<std::uint8_t> entry = std::vector<std::uint8_t>(QueueEntry::kSize, 0);

  // `threshold`: the block writer's send threshold; `sendIdle`: how long the printer may
  // take no bytes; `printerReceiveBuffer`: the simulator's data port receive buffer (0: the
  // system's).
  explicit PrintingJob(std::size_t threshold = dune::BlockWriter::kBlockThreshold,
                       std::chrono::milliseconds sendIdle = dune::SocketTimings{}.send, int printerReceiveBuffer = 0);

  // A ready printer that takes previews and jobs.
  void Ready(const std::string& letters = "I");
  // Prints `rows` and gives the decoded stream the printer received.
  DecodedJob Print(const dune::RecordBytes& record, ColorSepData& separation, int width, const Rows& rows);
  // The stream of the printer's n-th data connection, once it has closed.
  std::vector<std::uint8_t> Received(std::size_t job = 0) const;
};

// A row of `width` pixels of `inks` bytes, byte `inked` of each at `value`.
std::vector<std::uint8_t> Row(int width, int inks, int inked, std::uint8_t value);

}  // namespace dune_test
