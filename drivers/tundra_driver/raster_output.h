#pragma once
// The print path of one page: the start commands, each composed line halftoned channel by
// channel and sent as channel blocks, runs of white lines turned into one feed, the head
// merge of the four-head MS JP5HS, and the end commands.
//
// A line is halftoned on the halftoner's workers, one request per channel, into one line
// buffer per head position; the blocks then go out in head-position order, each a QR 0,
// a QD naming the position's colour and the position's dots, and the line ends with QR 1.
// Positions without dots send nothing. The line number the halftoner screens with, and
// the JP5HS masks follow, counts sent lines only.
//
// Everything runs on the print server's thread; the object keeps the page's state from
// startPage to endPage.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "drivers/tundra_driver/byte_sink.h"
#include "drivers/tundra_driver/head_merge.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/halftone/halftoner_pool.h"
#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

namespace tundra {

struct PageRequest {
  int width = 0;                          // pixels of every line
  std::span<std::uint8_t> statistics;     // the queue record's dot statistics, or empty
  int headCount = 0;                      // reported by the printer's last status
  int noise = 0;                          // error-diffusion noise amplitude (ErrorDiffusionNoise)
};

// The widest line a QD block can carry: its byte count is 16 bits.
inline constexpr std::size_t kMaxBytesPerLine = 0xFFFF;

class RasterOutput {
 public:
  RasterOutput() = default;
  RasterOutput(const RasterOutput&) = delete;
  RasterOutput& operator=(const RasterOutput&) = delete;

  // Prepares the page and appends the start commands. The job copy `record` is updated
  // as the page uses it: the identity head order when its flags ask for it, and head
  // selection 15 in place of 0. The separation's matrices must stay valid until endPage;
  // its level items are copied (Variable-ML raises the copy's levels). Refused, with
  // nothing appended, for settings the printer cannot take (CheckPrintSettings), a width
  // of no pixels or of more bytes per line than a block holds, and a halftoner that does
  // not start; the error is one line for the queue record.
  platform::Status startPage(RecordBytes& record, const ColorSepData& separation, const PageRequest& request,
                             ByteSink& out);

  // One composed line of width x (the separation's bytes per pixel) bytes.
  void sendLine(const std::uint8_t* row, ByteSink& out);

  // Appends QR 1 and QE when `writeEnd` is set, and stops the halftoner.
  void endPage(ByteSink& out, bool writeEnd);

  bool started() const { return started_; }

 private:
  std::span<std::uint8_t> lineBuffer(int position);
  void sendBlock(std::uint8_t code, std::span<const std::uint8_t> dots, ByteSink& out);

  bool started_ = false;
  HalftonerState halftoner_;
  std::unique_ptr<ColorSepData> separation_;

  int width_ = 0;
  int channelCount_ = 0;
  int bitsPerPixel_ = 1;
  std::size_t bytesPerLine_ = 0;
  std::size_t rowBytes_ = 0;
  std::size_t stride_ = 0;  // bytes per line rounded up to whole 32-bit words
  bool whiteSkipping_ = false;
  std::optional<HeadMergeRule> merge_;

  std::array<int, kHeadPositions> headOrder_{};
  std::array<std::uint8_t, kHeadPositions> codes_{};
  std::vector<std::uint8_t> buffers_;  // one stride per head position, then the merged line
  std::array<LevelCounts, kHeadPositions> counts_{};
  std::array<int, kHeadPositions> hasDots_{};

  int sentLines_ = 0;
  int whiteLines_ = 0;
};

}  // namespace tundra
