// Network job lines as a hostile sender may send them: a job header, then line records
// of counts and channel bytes, raw or run-length coded, decoded into the writers' rows.
// Nothing may be read past a channel's bytes nor written past a row.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "netjob/line_decoder.h"
#include "netjob/net_job_protocol.h"
#include "platform/byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < netjob::kHeaderSize) return 0;
  const netjob::NetJobHeader header =
      netjob::NetJobHeader::Decode(std::span<const std::uint8_t, netjob::kHeaderSize>(data, netjob::kHeaderSize));
  const std::size_t channels = static_cast<std::size_t>(std::clamp<int>(header.channelCount, 1, netjob::kMaxChannels));
  // A small row keeps the fuzzer fast; the receiver's rows are as long as the header says.
  netjob::LineDecoder decoder(std::clamp<std::size_t>(netjob::RowLength(header), 1, 4096), header.lineCoding != 0);
  std::span<const std::uint8_t> rest(data + netjob::kHeaderSize, size - netjob::kHeaderSize);
  std::vector<std::int16_t> counts(channels);
  while (rest.size() >= 2 * channels) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < channels; ++i) {
      counts[i] = std::max<std::int16_t>(platform::loadLE<std::int16_t>(rest, 2 * i), 0);
      total += static_cast<std::size_t>(counts[i]);
    }
    rest = rest.subspan(2 * channels);
    const std::span<const std::uint8_t> bytes = rest.first(std::min(total, rest.size()));
    const netjob::JobLine line = decoder.Decode(counts, bytes);
    // Every byte of every row is read, so that a row outside its buffer is seen.
    unsigned sum = 0;
    for (const std::span<const std::uint8_t> row : line.rows)
      for (const std::uint8_t byte : row) sum += byte;
    [[maybe_unused]] static volatile unsigned sink;
    sink = sum;
    rest = rest.subspan(bytes.size());
  }
  return 0;
}
