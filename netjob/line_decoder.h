#pragma once
// Turns one received line (its counts and its channels' bytes) into the channel rows the
// writers take, each exactly the job's row length: raw rows cut or zero-filled to it, run-
// length coded rows decoded into it; channels past the eight written ones are passed over.
// Nothing is read past a channel's counted bytes nor written past a row.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "netjob/job_writer.h"
#include "netjob/net_job_protocol.h"

namespace netjob {

class LineDecoder {
 public:
  LineDecoder(std::size_t rowLength, bool coded);

  // `counts` holds the line's non-negative counts; `data` their bytes back to back (at
  // least their sum). The rows stay valid until the next call.
  JobLine Decode(std::span<const std::int16_t> counts, std::span<const std::uint8_t> data);

 private:
  std::size_t rowLength_;
  bool coded_;
  std::vector<std::uint8_t> rows_;
};

}  // namespace netjob
