#include "drivers/cobalt_driver/line_records.h"

#include <algorithm>
#include <cassert>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "netjob/net_job_protocol.h"
#include "platform/byte_order.h"

namespace cobalt {

std::size_t LineRecordBuffer::WorstLineSize(std::size_t rowLength) {
  // Literal packets of at most 128 bytes each cost one control byte.
  constexpr std::size_t kLiteralPacket = 128;
  const std::size_t codedRow = rowLength + (rowLength + kLiteralPacket - 1) / kLiteralPacket;
  return kCountBlockSize + kChannels * codedRow;
}

LineRecordBuffer::LineRecordBuffer(std::size_t rowLength)
    : bytes_(std::max(kLeastCapacity, kSendThreshold + WorstLineSize(rowLength)), 0) {}

void LineRecordBuffer::BeginLine() {
  lineStart_ = filled_;
  lineEnd_ = filled_ + kCountBlockSize;
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(lineStart_), kCountBlockSize, std::uint8_t{0});
  inLine_ = true;
}

void LineRecordBuffer::AddRow(int channel, std::span<const std::uint8_t> row) {
  assert(inLine_ && channel >= 0 && channel < kChannels);
  const std::vector<std::uint8_t> coded = netjob::PackLineRle(row);
  assert(lineEnd_ + coded.size() <= bytes_.size());
  std::copy(coded.begin(), coded.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(lineEnd_));
  lineEnd_ += coded.size();
  platform::storeLE<std::int16_t>(bytes_, lineStart_ + 2 * static_cast<std::size_t>(channel),
                                  static_cast<std::int16_t>(coded.size()));
}

void LineRecordBuffer::EndLine() {
  filled_ = lineEnd_;
  inLine_ = false;
}

}  // namespace cobalt
