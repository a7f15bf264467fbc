#pragma once
// What the receiver asks of an output writer, one per output kind, chosen per job by its
// printer type. A job ends in Finish and then MarkComplete (every line, or an abort
// record) or in Discard (a broken connection or a failed write, which removes the job's
// output). Between the two the receiver makes sure the sender still wants the job; a
// Finish or MarkComplete that fails, or a sender that gave the job up meanwhile, is
// followed by Discard.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "netjob/net_job_protocol.h"

namespace netjob {

enum class OpenResult : int { kReady = 0, kNoSpace = 2, kCannotOpen = 3 };

// One received line: per channel its row of the job's row length, or an empty span for a
// channel without ink on this line.
struct JobLine {
  std::array<std::span<const std::uint8_t>, kWrittenChannels> rows{};
};

// Where a writer puts its job and how it learns the free space there (in MiB).
struct JobPlace {
  std::filesystem::path destination;
  std::function<std::int64_t(const std::filesystem::path&)> freeMegabytes;
};

class JobWriter {
 public:
  virtual ~JobWriter() = default;
  // May replace the header's job name by the unique one it chose.
  virtual OpenResult Open(NetJobHeader& header, const JobPlace& place) = 0;
  // False on a write failure.
  virtual bool WriteLine(const JobLine& line) = 0;
  // Writes the output whole, short of what tells outside systems it is complete; false
  // when it could not be (a failed flush or close).
  virtual bool Finish() = 0;
  // Marks the finished output complete; false when it could not be.
  virtual bool MarkComplete() = 0;
  virtual void Discard() = 0;
};

// The free space of the file system that holds `folder`, in MiB; 0 when it cannot be asked.
std::int64_t FreeDiskMegabytes(const std::filesystem::path& folder);

}  // namespace netjob
