/*
 * Turns a page's composed lines into the printer's command stream. startPage validates the record,
 * starts the halftoner and appends the start sequence. sendLine copies each non-white line into
 * one of two alternating LineInFlight slots, queues one halftone request per head position, and
 * then has the line before it written by send. endPage flushes the last line and stops the
 * halftoner. The two slots, lineInFlight_ and halftonedLines_ together let one line be halftoned
 * while the previous one is written. sendLine and endPage do nothing until startPage has
 * succeeded.
 */
#include "drivers/tundra_driver/raster_output.h"

#include <algorithm>
#include <string>
#include <utility>

#include "drivers/shared/plugin_queue_texts.h"
#include "drivers/tundra_driver/device_commands.h"
#include "drivers/tundra_driver/tundra_queue_texts.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/system/system_info.h"

namespace tundra {
namespace {

constexpr int kMergedHeads = 4;
constexpr int kMergedChannels = 8;
// This is the highest value a 2-bit level holds; raiseLevels clamps every raised level to it.
constexpr std::uint8_t kTopTwoBitLevel = 3;

void appendCommand(ByteSink& out, const DeviceCommand& command) { out.append(command.data(), command.size()); }

// Variable-ML: the small and medium drops the halftoner chooses print as medium and large.
// Levels are raised once, held at the highest 2-bit level.
void raiseLevels(ColorSepData& separation, int channelCount) {
  for (int channel = 0; channel < channelCount; ++channel)
    for (LevelItem& item : separation.levelItems[static_cast<std::size_t>(channel)]) {
      // Example: levels 1, 2 and 3 become 2, 3 and 3, while a zero level stays zero, so no drop
      // appears where the halftoner chose none.
      if (item.upper != 0) item.upper = static_cast<std::uint8_t>(std::min<int>(item.upper + 1, kTopTwoBitLevel));
      if (item.lower != 0) item.lower = static_cast<std::uint8_t>(std::min<int>(item.lower + 1, kTopTwoBitLevel));
    }
}

bool allZero(const std::uint8_t* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](std::uint8_t value) { return value == 0; });
}

}  // namespace

platform::Status RasterOutput::startPage(RecordBytes& record, const ColorSepData& separation,
                                         const PageRequest& request, ByteSink& out) {
  // A page that is still open is closed first, without the end sequence; its last line is flushed
  // and its halftoner stopped before the new page's state is built.
  endPage(out, false);
  std::span<const std::uint8_t, kRecordLength> settings(record);
  ConstDevmodeView head(settings);
  // The identity order is written into the record before the check runs, so CheckPrintSettings and
  // the headOrder_ copy made further down both see it.
  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int position = 0; position < kHeadPositions; ++position)
      record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  if (platform::Status usable = CheckPrintSettings(settings); !usable) return usable;

  const DotSizeInfo& dotSize = DotSize(record[field::kDotSize]);
  if (request.width < 1) return platform::Error{std::string(driver_shared::kNoPixelsAcrossText)};
  const std::size_t bytesPerLine = HalftoneLineBytes(request.width, dotSize.bitsPerPixel);
  if (bytesPerLine > kMaxBytesPerLine) {
    // Example: at 2 bits per pixel the widest page is 65535 * 8 / 2 = 262140 pixels, and that
    // figure goes into the error text.
    const std::size_t widest = kMaxBytesPerLine * 8 / static_cast<std::size_t>(dotSize.bitsPerPixel);
    return platform::Error{FillQueueText(kPageTooWideText, {std::to_string(request.width), std::to_string(widest)})};
  }
  // rowBytes_ is the width times this count, so the count has to be at least 1 and fit the
  // separation's ink arrays.
  if (separation.channelCount < 1 || separation.channelCount > kColorSepInks)
    return platform::Error{FillQueueText(driver_shared::kLineBytesText, {std::to_string(separation.channelCount)})};

  // The head positions halftoned and sent come from the record's channel count, not from the
  // separation's count, which sizes the rows.
  channelCount_ = head.channelCount();
  if (record[field::kHeadSelection] == 0) record[field::kHeadSelection] = kAllHeads;
  const std::uint8_t headMask = record[field::kHeadSelection];
  const bool diffusion = record[field::kDithering] != 0;
  const int noise = diffusion ? request.noise : 0;

  // Taking a copy means raiseLevels never alters the caller's separation; endPage frees the copy.
  separation_ = std::make_unique<ColorSepData>(separation);
  if (dotSize.raiseLevels) raiseLevels(*separation_, channelCount_);
  const int levels = dotSize.levelCount;
  if (platform::Status declared = InitDotCounters(request.statistics, levels,
                                                  std::span<const int>(dotSize.dropSizes.data(), dotSize.dropSizes.size()));
      !declared)
    return platform::Error{FillQueueText(driver_shared::kDotStatisticsText, {declared.error()})};
  if (platform::Status running =
          halftoner_.start(diffusion ? kHalftoneDiffusion : kHalftoneMatrix, dotSize.bitsPerPixel,
                           dotSize.highestLevel, noise, channelCount_, request.width, *separation_,
                           UsableProcessorCount());
      !running)
    return platform::Error{FillQueueText(driver_shared::kHalftoningText, {running.error()})};

  width_ = request.width;
  bitsPerPixel_ = dotSize.bitsPerPixel;
  bytesPerLine_ = bytesPerLine;
  rowBytes_ = static_cast<std::size_t>(width_) * static_cast<std::size_t>(separation.channelCount);
  // Example: 1001 bytes per line gives a stride of 1004, so each head position's buffer starts on
  // a 4-byte boundary.
  stride_ = (bytesPerLine + 3) / 4 * 4;
  // Both slots are sized once per page, so sendLine only fills them and never reallocates.
  for (LineInFlight& line : lines_) {
    line.row.assign(rowBytes_, 0);
    line.buffers.assign(stride_ * kHeadPositions, 0);
  }
  lineInFlight_ = false;
  merged_.assign(stride_, 0);
  whiteSkipping_ = (record[field::kWhiteSkipping] & 1) != 0;
  for (int position = 0; position < kHeadPositions; ++position) {
    headOrder_[static_cast<std::size_t>(position)] = record[field::kHeadOrder + static_cast<std::size_t>(position)];
    codes_[static_cast<std::size_t>(position)] = ChannelCode(channelCount_, position);
  }
  halftonedLines_ = 0;
  whiteLines_ = 0;

  merge_.reset();
  // Merging applies only when the last status reported 4 heads, the record has 8 channels and its
  // group is kGroupJP5HS; otherwise merge_ stays empty and send writes one block per head
  // position.
  if (request.headCount == kMergedHeads && channelCount_ == kMergedChannels && head.modelGroup() == kGroupJP5HS) {
    merge_ = SelectHeadMergeRule(record[field::kPasses], head.verticalResolution(), headMask);
    // merge_ stays set even when the rule is not defined, so send still takes the merge path for
    // this page.
    if (!merge_->defined)
      LogPrintf("StartPrinterPage: no head merge for %d passes at %d dpi, lines alternate between the paired "
                "channels\r\n",
                record[field::kPasses], head.verticalResolution());
  }

  PrintParameters parameters;
  parameters.dotSizeCode = DotSizeCode(record[field::kDotSize]);
  parameters.verticalDpi = static_cast<std::uint16_t>(head.verticalResolution());
  parameters.horizontalDpi = static_cast<std::uint16_t>(head.horizontalResolution());
  parameters.passes = record[field::kPasses];
  parameters.highSpeed = record[field::kHighSpeed];
  // A direction byte of 0 means unidirectional and any other value means bidirectional.
  parameters.unidirectional = record[field::kDirection] == 0;
  // The record stores ink layers minus one, so 0 here asks for a single layer.
  parameters.inkLayers = static_cast<std::uint8_t>(record[field::kOverprinting] + 1);
  const std::vector<std::uint8_t> start = JobStartSequence(parameters, headMask);
  out.append(start.data(), start.size());

  LogPrintf("StartPrinterPage Head selection: %d\n", headMask);
  LogPrintf("Dithering mode=%d noise=%d\n", diffusion ? 1 : 0, noise);
  LogPrintf("StartPrinterPage WhiteOptimization=%d\n", whiteSkipping_ ? 1 : 0);
  // started_ is set only after every check has passed, so a refused start leaves sendLine and
  // endPage inert.
  started_ = true;
  return platform::Status::success();
}

std::span<std::uint8_t> RasterOutput::lineBuffer(LineInFlight& line, int position) {
  // Position p's buffer covers bytes p * stride_ up to (p + 1) * stride_ of the slot.
  return std::span<std::uint8_t>(line.buffers).subspan(static_cast<std::size_t>(position) * stride_, stride_);
}

void RasterOutput::sendBlock(std::uint8_t code, std::span<const std::uint8_t> dots, ByteSink& out) {
  appendCommand(out, CommandQR(false));
  appendCommand(out, CommandQD(code, static_cast<std::uint8_t>(bitsPerPixel_), static_cast<std::uint16_t>(bytesPerLine_)));
  // Only bytesPerLine_ bytes go out; the padding up to the stride is never sent.
  out.append(dots.data(), bytesPerLine_);
}

void RasterOutput::sendLine(const std::uint8_t* row, ByteSink& out) {
  if (!started_) return;
  // A white line takes no slot and no line number; it only adds to the run that the next sent line
  // carries.
  if (whiteSkipping_ && allZero(row, rowBytes_)) {
    ++whiteLines_;
    return;
  }

  // The halftoner reads the row after this call has returned, so it gets a copy.
  LineInFlight& line = lines_[static_cast<std::size_t>(halftonedLines_ % 2)];
  line.number = halftonedLines_++;
  // The run of skipped white lines moves onto this line, so its feed goes out just before this
  // line's blocks.
  line.whitesBefore = std::exchange(whiteLines_, 0);
  std::copy_n(row, rowBytes_, line.row.begin());
  // The buffers are cleared so nothing is left from the line this slot held two lines earlier.
  std::fill(line.buffers.begin(), line.buffers.end(), 0);
  halftoner_.reset(line.number);
  for (int position = 0; position < channelCount_; ++position) {
    const auto p = static_cast<std::size_t>(position);
    const int channel = headOrder_[p];
    // A channel whose ink is kInkNotPrinted is given an empty row; send neither counts nor writes
    // it.
    line.present[p] = separation_->inkChannels[static_cast<std::size_t>(channel)] != kInkNotPrinted;
    line.counts[p] = {};
    line.hasDots[p] = 0;
    platform::Status queued =
        halftoner_.queue(channel, line.present[p] ? std::span<const std::uint8_t>(line.row) : std::span<const std::uint8_t>(),
                         lineBuffer(line, position), line.counts[p], line.hasDots[p]);
    if (!queued) LogPrintf("SendPrinterLine: channel %d not halftoned: %s\r\n", channel, queued.error().c_str());
  }
  // Returns once the line before this one is halftoned; this one is halftoned meanwhile.
  halftoner_.submit();
  // The first line of a page finds lineInFlight_ false, so it only starts halftoning and sends
  // nothing yet.
  if (lineInFlight_) send(lines_[static_cast<std::size_t>((line.number - 1) % 2)], out);
  lineInFlight_ = true;
}

void RasterOutput::sendLineInFlight(ByteSink& out) {
  if (!lineInFlight_) return;
  halftoner_.wait();
  // halftonedLines_ - 1 is the number of the last line handed over, and its parity picks its slot.
  send(lines_[static_cast<std::size_t>((halftonedLines_ - 1) % 2)], out);
  lineInFlight_ = false;
}

void RasterOutput::send(LineInFlight& line, ByteSink& out) {
  // Every white line before this one is fed, a single one included: left out, it would
  // pull the rest of the page up by a line until the next longer run.
  if (line.whitesBefore > 0) {
    appendCommand(out, CommandQX(static_cast<std::uint32_t>(line.whitesBefore)));
    LogPrintf("WhiteOptimization (LineToSkip = %d)\r\n", line.whitesBefore);
  }
  // Dot counts are added only when a line is actually sent, filed under the channel that the head
  // position prints.
  for (int position = 0; position < channelCount_; ++position)
    if (line.present[static_cast<std::size_t>(position)])
      AddDotCounts(headOrder_[static_cast<std::size_t>(position)], line.counts[static_cast<std::size_t>(position)]);

  if (merge_) {
    // The masks are picked by the line number, which advances only for sent lines, so white runs
    // do not shift the pattern.
    const HeadMergeRule::Masks& masks = merge_->masksForLine(line.number);
    std::span<std::uint8_t> merged = std::span<std::uint8_t>(merged_).first(bytesPerLine_);
    for (int headIndex = 0; headIndex < kMergedHeads; ++headIndex) {
      const HeadMergeRule::Pair& pair = merge_->heads[static_cast<std::size_t>(headIndex)];
      // Each of the four merged heads combines two head positions' buffers into merged_ and sends
      // it under that head's code in an 8-channel layout.
      MergeHeadLine(lineBuffer(line, pair.a), lineBuffer(line, pair.b), masks, merged);
      sendBlock(ChannelCode(kMergedChannels, headIndex), merged, out);
    }
  } else {
    for (int position = 0; position < channelCount_; ++position) {
      const auto p = static_cast<std::size_t>(position);
      // A position that is absent or has no dots sends no block, yet QR 1 below still ends the
      // line.
      if (line.present[p] && line.hasDots[p] != 0) sendBlock(codes_[p], lineBuffer(line, position), out);
    }
  }
  appendCommand(out, CommandQR(true));
}

void RasterOutput::endPage(ByteSink& out, bool writeEnd) {
  if (!started_) return;
  // The flush happens even without writeEnd, so a page closed by the next startPage still sends
  // its last line.
  sendLineInFlight(out);
  if (writeEnd) {
    const std::vector<std::uint8_t> end = JobEndSequence();
    out.append(end.data(), end.size());
  }
  // The halftoner is stopped only after the flush, because sendLineInFlight waits on it.
  halftoner_.stop();
  separation_.reset();
  started_ = false;
}

}  // namespace tundra
