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
// A line is sent while the next one is halftoned: each line is handed to the halftoner
// with its own copy of the composed row and its own buffers, and the line before it goes
// out once the halftoner gives it back; the page's end (or its release) sends the last
// one. The stream is the same as if every line went out in its own call.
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

  // One composed line of width x (the separation's bytes per pixel) bytes, read during the
  // call only; appends the line before it.
  void sendLine(const std::uint8_t* row, ByteSink& out);

  // Appends the line still being halftoned, then QR 1 and QE when `writeEnd` is set, and
  // stops the halftoner.
  void endPage(ByteSink& out, bool writeEnd);

  bool started() const { return started_; }

 private:
  // A line from its hand-over to the halftoner until it is sent.
  struct LineInFlight {
    std::vector<std::uint8_t> row;      // the composed line, copied
    std::vector<std::uint8_t> buffers;  // one stride per head position
    std::array<bool, kHeadPositions> present{};
    std::array<LevelCounts, kHeadPositions> counts{};
    std::array<int, kHeadPositions> hasDots{};
    int number = 0;        // among the sent lines
    int whitesBefore = 0;  // white lines skipped just before it
  };

  std::span<std::uint8_t> lineBuffer(LineInFlight& line, int position);
  void sendBlock(std::uint8_t code, std::span<const std::uint8_t> dots, ByteSink& out);
  void send(LineInFlight& line, ByteSink& out);
  void sendLineInFlight(ByteSink& out);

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
  std::array<LineInFlight, 2> lines_;  // taken in turn
  bool lineInFlight_ = false;          // the last line handed over is still to be sent
  std::vector<std::uint8_t> merged_;   // the JP5HS merged line

  int halftonedLines_ = 0;
  int whiteLines_ = 0;
};

}  // namespace tundra
