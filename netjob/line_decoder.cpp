/*
 * Each Decode overwrites one buffer holding eight rows of the job's row length.
 */
#include "netjob/line_decoder.h"

#include <algorithm>

namespace netjob {

LineDecoder::LineDecoder(std::size_t rowLength, bool coded)
    : rowLength_(rowLength), coded_(coded), rows_(kWrittenChannels * rowLength, 0) {}

JobLine LineDecoder::Decode(std::span<const std::int16_t> counts, std::span<const std::uint8_t> data) {
  JobLine line;
  std::size_t at = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Negative counts act as 0, and each count is clipped to the bytes left: counts {2, 0, 3} give
    // channel 0 bytes 0-1 and channel 2 bytes 2-4.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max<std::int16_t>(counts[i], 0)), data.size() - at);
    const std::span<const std::uint8_t> bytes = data.subspan(at, n);
    at += n;
    // Channels from the ninth on still consume their bytes.
    if (i >= kWrittenChannels || n == 0) continue;
    const std::span<std::uint8_t> row = std::span<std::uint8_t>(rows_).subspan(i * rowLength_, rowLength_);
    // Zeroing first leaves zeros at the end of short raw rows and under-filled decoded rows.
    std::fill(row.begin(), row.end(), 0);
    if (coded_) UnpackLineRle(bytes, row);
    else std::copy_n(bytes.begin(), std::min(n, rowLength_), row.begin());
    line.rows[i] = row;
  }
  return line;
}

}  // namespace netjob
