#pragma once
// The job's lines as the receiver reads them, gathered for sending: per line a block of
// eight little-endian 16-bit counts, then each counted channel's run-length coded row.
// The buffer holds what was gathered until it passes the send threshold and is large
// enough for one more line of the worst coding on top of that, so a line never overruns it
// however wide the rows are.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cobalt {

class LineRecordBuffer {
 public:
  static constexpr std::size_t kCountBlockSize = 16;
  static constexpr std::size_t kSendThreshold = 524288;
  static constexpr std::size_t kLeastCapacity = 626688;

  explicit LineRecordBuffer(std::size_t rowLength);

  // A line: its count block, then AddRow for each channel with dots, then EndLine.
  void BeginLine();
  void AddRow(int channel, std::span<const std::uint8_t> row);
  void EndLine();

  // Gathered lines past the threshold are sent as one piece.
  bool ReadyToSend() const { return filled_ > kSendThreshold; }
  std::span<const std::uint8_t> filled() const { return {bytes_.data(), filled_}; }
  void Clear() { filled_ = 0; }
  std::size_t capacity() const { return bytes_.size(); }

  // The longest a line can be coded for rows of `rowLength` bytes.
  static std::size_t WorstLineSize(std::size_t rowLength);

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t filled_ = 0;  // bytes of complete lines
  std::size_t lineStart_ = 0;
  std::size_t lineEnd_ = 0;
  bool inLine_ = false;
};

}  // namespace cobalt
