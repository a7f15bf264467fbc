#pragma once
// The output of the "Monnalisa" printer type: one file destination/folderName/jobName.Robust
// (a free name with "-1", "-2", ...) of 32-bit little-endian tag records: a 120-byte header
// of ten (tag, 4, value) triples, then per line and channel a channel record and, when the
// channel has data on the line, its row records: the row (tag 0x201), or in plane mode
// (2 bits a pixel) its high and low bit planes (0x401, 0x402), each either plain or as the
// streams of the outside row compressor when the job asks for it and the compressor is
// there. A row the compressor fails on is stored plain.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netjob/buffered_file.h"
#include "netjob/job_writer.h"
#include "netjob/row_compressor.h"
#include "platform/unique_fd.h"

namespace netjob {

inline constexpr std::size_t kTaggedHeaderSize = 120;
std::array<std::uint8_t, kTaggedHeaderSize> TaggedFileHeader(const NetJobHeader& header);

// The high and low bit planes of one plane-mode row byte pair (a 16-bit little-endian
// word of eight 2-bit pixels, the first pixel in the top bits of the first byte): pixel j
// goes to bit j of each plane byte.
struct PlaneBytes {
  std::uint8_t high;
  std::uint8_t low;
};
PlaneBytes SplitPlanes(std::uint16_t word);

class TaggedJobWriter final : public JobWriter {
 public:
  // Loads the compressor of a job that asks for one; empty: none.
  using CompressorLoader = std::function<std::unique_ptr<RowCompressor>()>;
  explicit TaggedJobWriter(CompressorLoader loadCompressor);
  ~TaggedJobWriter() override;

  OpenResult Open(NetJobHeader& header, const JobPlace& place) override;
  bool WriteLine(const JobLine& line) override;
  bool Finish() override;
  // The job file has no marker: it is complete once it is closed.
  bool MarkComplete() override { return true; }
  void Discard() override;

 private:
  bool WriteRow(std::int32_t rowTag, std::span<const std::uint8_t> row, bool planeRow, bool lowPlane);
  bool Word(std::int32_t value);

  CompressorLoader loadCompressor_;
  NetJobHeader header_;
  std::size_t words_ = 0;   // W: 32-bit words of one plane row
  bool planeMode_ = false;
  int streams_ = 1;
  platform::UniqueFd parent_;
  std::string fileName_;
  BufferedFile file_;
  std::unique_ptr<RowCompressor> compressor_;
  std::vector<std::uint8_t> high_, low_;
  std::vector<std::uint32_t> work_;
  CompressedRow compressed_;
  std::array<std::uint8_t, 65536> highTable_{}, lowTable_{};
};

}  // namespace netjob
