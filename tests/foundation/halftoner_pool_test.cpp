/*
 * Checks the threaded halftoner, both HalftonerState and the process-wide one behind
 * StartHalftoner and ProcessHalftoner, against the direct kernels run on one thread. A page goes
 * through start; then, for each line, reset, one queue per channel with an input span and output
 * buffers, and either wait or submit, whose line is given back after the next line is submitted;
 * stop ends the page. directPage and pooledPage both start from
 * platform::resetRandomGeneratorForTesting, so diffusion noise matches draw for draw, and the
 * fixture resets the generator and stops the process halftoner after each test. Other cases cover
 * worker counts, wide lines cut into bands, skipped channels, noise order around other draws,
 * record changes between pages, and refused requests and setups.
 */
#include "foundation/halftone/halftoner_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/random/portable_random.h"
#include "tests/foundation/halftone_test_data.h"

namespace {

using halftone_test::Separation;

using halftone_test::kUntouched;
using halftone_test::kCountUntouched;

// result starts at -1, so a line the halftoner never wrote keeps -1.
struct ChannelLine {
  std::vector<std::uint8_t> bytes;
  LevelCounts counts;
  int result = -1;
  bool operator==(const ChannelLine&) const = default;
};

// Every byte kUntouched and every counter kCountUntouched, as a skipped channel must leave them.
ChannelLine untouchedLine(std::size_t bytes) {
  ChannelLine line{std::vector<std::uint8_t>(bytes, kUntouched), {}, -1};
  line.counts.fill(kCountUntouched);
  return line;
}

class HalftonerPool : public testing::Test {
 protected:
  // Each test starts from the generator's built-in state.
  void SetUp() override { platform::resetRandomGeneratorForTesting(); }
  // Stops the process halftoner even when an assertion ended a test early, then resets the
  // generator that its workers drew from.
  void TearDown() override {
    ProcessHalftoner().stop();
    platform::resetRandomGeneratorForTesting();
  }
};

TEST_F(HalftonerPool, LeavesOneProcessorToTheCaller) {
  // The cases expect one worker for each processor beyond the caller's, with at least 1 and at
  // most 15: 4 gives 3, and 64 gives 15.
  const std::pair<unsigned, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 3}, {8, 7}, {16, 15}, {64, 15}};
  for (const auto& [processors, workers] : cases) EXPECT_EQ(HalftonerWorkerCount(processors), workers) << processors;

  Separation separation = halftone_test::randomSeparation(4, kWordMatrices, 0, 1);
  for (unsigned processors : {1u, 2u, 4u, 8u, 16u}) {
    HalftonerState halftoner;
    // The processor count is start's last argument; the started pool's workerCount must follow
    // HalftonerWorkerCount for it.
    ASSERT_TRUE(halftoner.start(kHalftoneMatrix, 1, 1, 0, 4, 100, *separation.data, processors).ok());
    EXPECT_EQ(halftoner.workerCount(), HalftonerWorkerCount(processors)) << processors;
  }
}

struct PoolCase {
  const char* what;
  int mode;
  int bits;
  int highestLevel;
  std::int32_t kind;
};

// Which channels of a line are halftoned; the others are skipped (queued without a line).
using Queues = bool (*)(int line, int channel);
bool everyChannel(int, int) { return true; }

// The direct kernel of a configuration, run channel after channel on this thread. With
// `othersDraws`, another user of the process's random numbers draws once after each
// reset, and what it drew is kept there.
std::vector<ChannelLine> directPage(const PoolCase& c, const ColorSepData& data, int channels, int width,
                                    const std::vector<std::vector<std::uint8_t>>& page,
                                    std::vector<std::int32_t>* othersDraws = nullptr, Queues queues = everyChannel) {
  // The reset comes before setUp, so resetLine draws from the same state the pool starts from.
  platform::resetRandomGeneratorForTesting();
  ErrorDiffusionState diffusion;
  // Diffusion state exists only in diffusion mode; 1-bit diffusion falls through to
  // HalftoneLine1Bit below.
  const bool diffuses = c.mode == kHalftoneDiffusion;
  if (diffuses) {
    EXPECT_TRUE(diffusion.setUp(c.highestLevel, 40000, channels, width, data).ok());
  }
  std::vector<ChannelLine> lines;
  for (int y = 0; y < static_cast<int>(page.size()); ++y) {
    if (diffuses) diffusion.resetLine(y);
    // The other user's draw comes after resetLine, so it receives the value that follows this
    // line's noise.
    if (othersDraws != nullptr) othersDraws->push_back(RandomNext());
    const auto& input = page[static_cast<std::size_t>(y)];
    for (int channel = 0; channel < channels; ++channel) {
      ChannelLine line = untouchedLine(HalftoneLineBytes(width, c.bits));
      // A skipped channel keeps its untouched line, as the empty span in pooledPage must leave it.
      if (!queues(y, channel)) {
        lines.push_back(line);
        continue;
      }
      if (diffuses && c.bits == 2)
        line.result = DiffuseLine2Bit(diffusion, y, input, line.bytes, channel, line.counts);
      else if (diffuses && c.bits == 4)
        line.result = DiffuseLine4Bit(diffusion, y, input, line.bytes, channel, line.counts);
      else if (c.bits == 1)
        line.result = HalftoneLine1Bit(y, input, line.bytes, width, data, channel, line.counts);
      else if (c.bits == 2)
        line.result = HalftoneLine2Bit(y, input, line.bytes, width, data, channel, line.counts);
      else if (c.bits == 4)
        line.result = HalftoneLine4Bit(y, input, line.bytes, width, data, channel, line.counts);
      else
        line.result = HalftoneLine8Bit(y, input, line.bytes, width, data, channel, line.counts);
      lines.push_back(line);
    }
  }
  return lines;
}

// How the caller hands its lines to the pool: waiting for each, or submitting each while
// the line before is still in flight, as the drivers do.
enum class Handing { Waits, Submits };

struct PoolRun {
  unsigned processors = 4;
  Handing handing = Handing::Waits;
  std::vector<std::int32_t>* othersDraws = nullptr;  // as for directPage
  Queues queues = everyChannel;
};

// The pool's lines, read as soon as the pool gives them back: after wait(), or after the
// submit() of the next line. Submitted lines take turns in two sets of buffers, input
// included, so a line given back too early is overwritten by the line after next.
std::vector<ChannelLine> pooledPage(HalftonerState& halftoner, const PoolCase& c, const ColorSepData& data,
                                    int channels, int width, const std::vector<std::vector<std::uint8_t>>& page,
                                    const PoolRun& run = {}) {
  // Same starting state as directPage, so the pool's noise draws line up with the direct ones.
  platform::resetRandomGeneratorForTesting();
  EXPECT_TRUE(halftoner.start(c.mode, c.bits, c.highestLevel, 40000, channels, width, data, run.processors).ok());
  const auto blankLine = [&] {
    return std::vector<ChannelLine>(static_cast<std::size_t>(channels), untouchedLine(HalftoneLineBytes(width, c.bits)));
  };
  // Two sets of outputs and inputs, selected by y % 2: line y keeps its buffers until it is given
  // back while line y + 1 fills the other set.
  std::array<std::vector<ChannelLine>, 2> outputs{blankLine(), blankLine()};
  std::array<std::vector<std::uint8_t>, 2> inputs;
  std::vector<ChannelLine> lines;
  // Copies a finished line out, then blanks its outputs and fills its input with 0xA5. A worker
  // still reading or writing that line after give-back would change a later line and fail the
  // comparison.
  const auto giveBack = [&](int y) {
    std::vector<ChannelLine>& line = outputs[static_cast<std::size_t>(y % 2)];
    lines.insert(lines.end(), line.begin(), line.end());
    line = blankLine();
    std::fill(inputs[static_cast<std::size_t>(y % 2)].begin(), inputs[static_cast<std::size_t>(y % 2)].end(), 0xA5);
  };
  const int height = static_cast<int>(page.size());
  for (int y = 0; y < height; ++y) {
    halftoner.reset(y);
    // The other user draws between reset and the line's finish, the window in which the pool's
    // threads draw the line's noise.
    if (run.othersDraws != nullptr) run.othersDraws->push_back(RandomNext());
    std::vector<std::uint8_t>& input = inputs[static_cast<std::size_t>(y % 2)];
    // The input copy lives in this line's buffer set, so the spans queued below stay valid until
    // give-back.
    input = page[static_cast<std::size_t>(y)];
    std::vector<ChannelLine>& line = outputs[static_cast<std::size_t>(y % 2)];
    // Queued in reverse: a request names its channel, whatever the order.
    for (int channel = channels - 1; channel >= 0; --channel) {
      ChannelLine& out = line[static_cast<std::size_t>(channel)];
      // A channel the predicate skips gets an empty span, which only marks it done.
      const std::span<const std::uint8_t> in =
          run.queues(y, channel) ? std::span<const std::uint8_t>(input) : std::span<const std::uint8_t>();
      EXPECT_TRUE(halftoner.queue(channel, in, out.bytes, out.counts, out.result).ok());
    }
    if (run.handing == Handing::Waits) {
      halftoner.wait();
      giveBack(y);
    } else {
      // submit returns without waiting, and the previous line is given back only after it, so line
      // y - 1 must be finished by the time submit for line y has returned.
      halftoner.submit();
      if (y > 0) giveBack(y - 1);
    }
  }
  // The last submitted line has no submit after it, so it is waited for and given back here.
  if (run.handing == Handing::Submits && height > 0) {
    halftoner.wait();
    giveBack(height - 1);
  }
  // The caller restarts the same halftoner for its next configuration.
  halftoner.stop();
  return lines;
}

// Nine configurations: matrix screening at each depth on word cells, byte matrices at 2 and 4
// bits, and diffusion at 2 and 4 bits, plus 1 bit, which screens by matrix.
constexpr PoolCase kEveryRoutine[] = {
    {"matrix 1 bit", kHalftoneMatrix, 1, 1, kWordMatrices},
    {"matrix 2 bits", kHalftoneMatrix, 2, 3, kWordMatrices},
    {"matrix 4 bits", kHalftoneMatrix, 4, 15, kWordMatrices},
    {"matrix 8 bits", kHalftoneMatrix, 8, 255, kWordMatrices},
    {"byte matrices 2 bits", kHalftoneMatrix, 2, 3, kByteMatrices},
    {"byte matrices 4 bits", kHalftoneMatrix, 4, 15, kByteMatrices},
    {"error diffusion 1 bit screens by matrix", kHalftoneDiffusion, 1, 1, kWordMatrices},
    {"error diffusion 2 bits", kHalftoneDiffusion, 2, 3, kWordMatrices},
    {"error diffusion 4 bits", kHalftoneDiffusion, 4, 15, kWordMatrices},
};

TEST_F(HalftonerPool, GivesTheDirectKernelsOutput) {
  constexpr int kChannels = 16;
  constexpr int kWidth = 333;
  std::vector<std::vector<std::uint8_t>> page;
  // Sixteen channels of 333 pixels per line, line y seeded with 100 + y.
  for (std::uint32_t y = 0; y < 5; ++y) page.push_back(halftone_test::randomLine(kWidth * kChannels, 100 + y));

  // One HalftonerState is started and stopped for every configuration, so starting again after
  // stop must give fresh results.
  HalftonerState halftoner;
  for (const PoolCase& c : kEveryRoutine) {
    SCOPED_TRACE(c.what);
    // Rows per line in byte matrices: 1 at 1 bit, 3 at 2 bits, 5 at 4 bits.
    const int byteRows = c.bits == 1 ? 1 : c.bits == 2 ? 3 : 5;
    Separation separation = halftone_test::randomSeparation(kChannels, c.kind, byteRows, 7);
    const std::vector<ChannelLine> direct = directPage(c, *separation.data, kChannels, kWidth, page);
    EXPECT_EQ(pooledPage(halftoner, c, *separation.data, kChannels, kWidth, page), direct);
  }
}

TEST_F(HalftonerPool, GivesTheDirectKernelsOutputOnAnyNumberOfProcessors) {
  // Wide lines with few channels are cut into bands; their ends fall on screen periods but
  // not on the line's end, which may stop in the middle of a byte. Submitted lines overlap:
  // pieces of two lines run at once, and a channel's error rows pass from one to the next.
  struct Shape {
    int channels;
    int width;
    unsigned processors;
    Handing handing;
    int lines;
  };
  // Width 40001 in one channel on 16 processors spreads a single line over many bands; width 1
  // leaves the pool one pixel per line. Submitted shapes run 9 lines so that pieces of successive
  // lines overlap.
  const Shape shapes[] = {
      {1, 40001, 16, Handing::Waits, 3},   {3, 12289, 8, Handing::Waits, 3},  {4, 10000, 4, Handing::Waits, 3},
      {16, 9000, 2, Handing::Waits, 3},    {5, 4097, 1, Handing::Waits, 3},   {2, 1, 3, Handing::Waits, 3},
      {4, 3001, 4, Handing::Submits, 9},   {16, 1500, 16, Handing::Submits, 9}, {16, 2500, 2, Handing::Submits, 9},
      {1, 20001, 4, Handing::Submits, 9},  {5, 4097, 1, Handing::Submits, 5},
  };
  HalftonerState halftoner;
  for (const Shape& shape : shapes) {
    std::vector<std::vector<std::uint8_t>> page;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(shape.lines); ++y)
      page.push_back(halftone_test::randomLine(static_cast<std::size_t>(shape.width * shape.channels), 200 + y));
    // Byte matrices have 3 rows per line at 2 bits and 5 at 4 bits.
    const Separation words = halftone_test::randomSeparation(shape.channels, kWordMatrices, 0, 11);
    const Separation bytes3 = halftone_test::randomSeparation(shape.channels, kByteMatrices, 3, 11);
    const Separation bytes5 = halftone_test::randomSeparation(shape.channels, kByteMatrices, 5, 11);
    for (const PoolCase& c : kEveryRoutine) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(shape.channels) + " channels of " +
                   std::to_string(shape.width) + " pixels on " + std::to_string(shape.processors) + " processors" +
                   (shape.handing == Handing::Submits ? ", submitted" : ""));
      // Word configurations take the word record; byte configurations take the record with 3 rows
      // at 2 bits and 5 at 4.
      const ColorSepData& data = *(c.kind != kByteMatrices ? words : c.bits == 2 ? bytes3 : bytes5).data;
      const std::vector<ChannelLine> direct = directPage(c, data, shape.channels, shape.width, page);
      EXPECT_EQ(pooledPage(halftoner, c, data, shape.channels, shape.width, page, {shape.processors, shape.handing}),
                direct);
    }
  }
}

TEST_F(HalftonerPool, ADrawBetweenResetAndWaitTakesWhatFollowsTheLinesNoise) {
  // Threads draw a line's noise while the line is halftoned, after reset() has returned;
  // a draw made in between must neither take the noise's values nor shift them.
  constexpr int kChannels = 4;
  constexpr int kWidth = 5003;
  std::vector<std::vector<std::uint8_t>> page;
  for (std::uint32_t y = 0; y < 4; ++y) page.push_back(halftone_test::randomLine(kWidth * kChannels, 300 + y));
  const Separation separation = halftone_test::randomSeparation(kChannels, kWordMatrices, 0, 13);
  HalftonerState halftoner;
  for (const PoolCase& c : kEveryRoutine) {
    // Matrix configurations are skipped here.
    if (c.mode != kHalftoneDiffusion) continue;
    for (const Handing handing : {Handing::Waits, Handing::Submits}) {
      for (unsigned processors : {1u, 4u, 16u}) {
        SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(processors) + " processors" +
                     (handing == Handing::Submits ? ", submitted" : ""));
        // The values the other user drew in each run must match value for value, as well as the
        // lines.
        std::vector<std::int32_t> directDraws;
        std::vector<std::int32_t> pooledDraws;
        const std::vector<ChannelLine> direct =
            directPage(c, *separation.data, kChannels, kWidth, page, &directDraws);
        EXPECT_EQ(pooledPage(halftoner, c, *separation.data, kChannels, kWidth, page,
                             {processors, handing, &pooledDraws}),
                  direct);
        EXPECT_EQ(pooledDraws, directDraws);
      }
    }
  }
}

TEST_F(HalftonerPool, LinesThatDiffuseNothingStillTakeTheirNoiseInTurn) {
  // Idle workers draw the next line's noise ahead. A line may leave them unwatched: every
  // channel skipped, or only channels whose ink is not printed, which wait for no noise.
  // The lines after it must still get the noise that is theirs. A channel skipped on a
  // line carries its error rows over to the next line it is diffused on, which with lines
  // in flight may follow while the line before the skip is still being halftoned.
  constexpr int kChannels = 4;
  constexpr int kWidth = 6007;
  constexpr int kLines = 7;
  std::vector<std::vector<std::uint8_t>> page;
  for (std::uint32_t y = 0; y < kLines; ++y) page.push_back(halftone_test::randomLine(kWidth * kChannels, 500 + y));
  Separation separation = halftone_test::randomSeparation(kChannels, kWordMatrices, 0, 19);
  separation.data->inkChannels[2] = kInkNotPrinted;
  separation.data->inkChannels[3] = kInkNotPrinted;
  struct Case {
    const char* what;
    Queues queues;
  };
  const Case cases[] = {
      {"lines 1, 2 and 5 skip every channel", [](int y, int) { return y != 1 && y != 2 && y != 5; }},
      {"lines 1, 2 and 5 diffuse only unprinted inks",
       [](int y, int c) { return c >= 2 || (y != 1 && y != 2 && y != 5); }},
      {"each channel skips every third line, the channels in turn", [](int y, int c) { return (y + c) % 3 != 0; }},
  };
  HalftonerState halftoner;
  for (const Case& c : cases) {
    for (const int bits : {2, 4}) {
      // highestLevel is the top level of the depth: 3 at 2 bits, 15 at 4.
      const PoolCase routine{"error diffusion", kHalftoneDiffusion, bits, (1 << bits) - 1, kWordMatrices};
      // Computed once per case and depth, then compared with each handing and processor count.
      const std::vector<ChannelLine> direct =
          directPage(routine, *separation.data, kChannels, kWidth, page, nullptr, c.queues);
      for (const Handing handing : {Handing::Waits, Handing::Submits}) {
        for (const unsigned processors : {2u, 4u, 16u}) {
          SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bits) + " bits on " + std::to_string(processors) +
                       " processors" + (handing == Handing::Submits ? ", submitted" : ""));
          EXPECT_EQ(pooledPage(halftoner, routine, *separation.data, kChannels, kWidth, page,
                               {processors, handing, nullptr, c.queues}),
                    direct);
        }
      }
    }
  }
}

TEST_F(HalftonerPool, EachPageScreensWithTheLevelsItStartedWith) {
  // A driver may change the record's levels between pages (raised drop sizes); the next
  // page must screen with the new ones, not with rules kept from the page before.
  constexpr int kChannels = 3;
  constexpr int kWidth = 2100;
  std::vector<std::vector<std::uint8_t>> page;
  for (std::uint32_t y = 0; y < 3; ++y) page.push_back(halftone_test::randomLine(kWidth * kChannels, 400 + y));
  Separation separation = halftone_test::randomSeparation(kChannels, kWordMatrices, 0, 17);
  HalftonerState halftoner;
  for (const PoolCase& c : kEveryRoutine) {
    if (c.kind != kWordMatrices || c.mode != kHalftoneMatrix) continue;
    SCOPED_TRACE(c.what);
    (void)pooledPage(halftoner, c, *separation.data, kChannels, kWidth, page);
    // Inverts every threshold; the direct page below uses the changed record, and the pool's next
    // page must do the same.
    for (auto& items : separation.data->levelItems)
      for (LevelItem& item : items) item = {static_cast<std::uint16_t>(65535 - item.threshold), item.lower, item.upper};
    const std::vector<ChannelLine> direct = directPage(c, *separation.data, kChannels, kWidth, page);
    EXPECT_EQ(pooledPage(halftoner, c, *separation.data, kChannels, kWidth, page), direct);
  }
}

TEST_F(HalftonerPool, ALineNotWaitedForIsFinishedByTheNextLineOrTheStop) {
  constexpr int kWidth = 20000;
  Separation separation = halftone_test::randomSeparation(2, kWordMatrices, 0, 5);
  const std::vector<std::uint8_t> line = halftone_test::randomLine(2 * kWidth, 3);
  ChannelLine expected = untouchedLine(HalftoneLineBytes(kWidth, 2));
  expected.result = HalftoneLine2Bit(0, line, expected.bytes, kWidth, *separation.data, 1, expected.counts);

  for (const bool stops : {false, true}) {
    SCOPED_TRACE(stops ? "stopped" : "next line");
    HalftonerState halftoner;
    ASSERT_TRUE(halftoner.start(kHalftoneMatrix, 2, 3, 0, 2, kWidth, *separation.data, 4).ok());
    halftoner.reset(0);
    ChannelLine out = untouchedLine(HalftoneLineBytes(kWidth, 2));
    ASSERT_TRUE(halftoner.queue(1, line, out.bytes, out.counts, out.result).ok());
    if (stops)
      halftoner.stop();
    else
      halftoner.reset(1);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(HalftonerPool, ErrorDiffusionLeavesTheSeparationUnchanged) {
  Separation separation = halftone_test::randomSeparation(3, kWordMatrices, 0, 3);
  // A byte copy of the record itself, including its matrices pointer; the cells it points at are
  // not part of the copy.
  const std::vector<std::uint8_t> before(reinterpret_cast<const std::uint8_t*>(separation.data.get()),
                                         reinterpret_cast<const std::uint8_t*>(separation.data.get() + 1));
  std::vector<std::vector<std::uint8_t>> page;
  for (std::uint32_t y = 0; y < 4; ++y) page.push_back(halftone_test::randomLine(50 * 3, y));
  const PoolCase diffusion{"error diffusion", kHalftoneDiffusion, 2, 3, kWordMatrices};

  // A second page of the job must print like the first, not from tables scaled twice.
  HalftonerState halftoner;
  const std::vector<ChannelLine> first = pooledPage(halftoner, diffusion, *separation.data, 3, 50, page);
  // A second page from the same record must repeat the first.
  EXPECT_EQ(pooledPage(halftoner, diffusion, *separation.data, 3, 50, page), first);
  EXPECT_EQ(std::memcmp(before.data(), separation.data.get(), before.size()), 0);
}

TEST_F(HalftonerPool, NullLineOnlyMarksTheChannelDone) {
  Separation separation = halftone_test::randomSeparation(2, kWordMatrices, 0, 5);
  const std::vector<std::uint8_t> line = halftone_test::randomLine(2 * 40, 9);
  // The free functions drive the process halftoner, which the fixture's TearDown stops if an
  // assertion returns early.
  ASSERT_TRUE(StartHalftoner(kHalftoneMatrix, 2, 3, 0, 2, 40, *separation.data).ok());
  for (int y = 0; y < 3; ++y) {
    ResetHalftoner(y);
    ChannelLine printed = untouchedLine(HalftoneLineBytes(40, 2));
    ChannelLine skipped = untouchedLine(HalftoneLineBytes(40, 2));
    ASSERT_TRUE(QueueHalftoneLine(0, line, printed.bytes, printed.counts, printed.result).ok());
    // An empty span queues channel 1 with no line.
    ASSERT_TRUE(QueueHalftoneLine(1, {}, skipped.bytes, skipped.counts, skipped.result).ok());
    WaitHalftoner();
    // The skipped channel keeps kUntouched bytes, kCountUntouched counters and result -1.
    EXPECT_EQ(skipped, untouchedLine(HalftoneLineBytes(40, 2)));
    EXPECT_NE(printed.result, -1);
  }
  StopHalftoner();
  // StopHalftoner leaves the process halftoner stopped.
  EXPECT_FALSE(ProcessHalftoner().started());
}

TEST_F(HalftonerPool, WaitReturnsWhenNothingIsQueued) {
  Separation separation = halftone_test::randomSeparation(4, kWordMatrices, 0, 5);
  HalftonerState halftoner;
  // Waiting on a halftoner never started must return rather than block.
  halftoner.wait();  // stopped
  ASSERT_TRUE(halftoner.start(kHalftoneMatrix, 1, 1, 0, 4, 10, *separation.data, 2).ok());
  halftoner.reset(0);
  // A line with nothing queued must not block wait either.
  halftoner.wait();
}

TEST_F(HalftonerPool, RefusesASetupItCannotRun) {
  Separation separation = halftone_test::randomSeparation(4, kWordMatrices, 0, 5);
  Separation noMatrices = halftone_test::randomSeparation(4, kWordMatrices, 0, 5);
  noMatrices.data->matrices = nullptr;
  Separation noPixels = halftone_test::randomSeparation(4, kWordMatrices, 0, 5);
  noPixels.data->channelCount = 0;
  struct Case {
    const char* what;
    int mode, bits, highestLevel, channels, width;
    const Separation& separation;
  };
  // Each case breaks one rule: mode 2, depth 3, highestLevel 0 or beyond the depth, 0 or 17
  // channels, width 0, no bytes per pixel, or no matrices where matrices screen, which includes
  // 1-bit diffusion.
  const Case cases[] = {
      {"mode 2", 2, 1, 1, 4, 10, separation},
      {"3 bits", kHalftoneMatrix, 3, 1, 4, 10, separation},
      {"no levels", kHalftoneMatrix, 2, 0, 4, 10, separation},
      {"level 4 in 2 bits", kHalftoneDiffusion, 2, 4, 4, 10, separation},
      {"level 16 in 4 bits", kHalftoneDiffusion, 4, 16, 4, 10, separation},
      {"no channels", kHalftoneMatrix, 1, 1, 0, 10, separation},
      {"17 channels", kHalftoneMatrix, 1, 1, 17, 10, separation},
      {"width 0", kHalftoneMatrix, 1, 1, 4, 0, separation},
      {"no bytes per pixel", kHalftoneMatrix, 1, 1, 4, 10, noPixels},
      {"matrix mode without matrices", kHalftoneMatrix, 2, 3, 4, 10, noMatrices},
      {"1 bit without matrices", kHalftoneDiffusion, 1, 1, 4, 10, noMatrices},
  };
  HalftonerState halftoner;
  for (const Case& c : cases) {
    const platform::Status status =
        halftoner.start(c.mode, c.bits, c.highestLevel, 100, c.channels, c.width, *c.separation.data, 4);
    EXPECT_FALSE(status.ok()) << c.what;
    // A refusal carries a message and leaves the halftoner stopped.
    EXPECT_FALSE(status.error().empty()) << c.what;
    EXPECT_FALSE(halftoner.started()) << c.what;
  }
  // The same record without matrices is accepted for 2-bit diffusion.
  EXPECT_TRUE(halftoner.start(kHalftoneDiffusion, 2, 3, 0, 4, 10, *noMatrices.data, 4).ok())
      << "error diffusion needs no matrices";
}

TEST_F(HalftonerPool, RefusesRequestsOutsideThePage) {
  Separation separation = halftone_test::randomSeparation(2, kWordMatrices, 0, 5);
  // Two channels of 16 pixels at two bytes per pixel make 32 bytes, so the 31-byte span below is
  // one short.
  const std::vector<std::uint8_t> line = halftone_test::randomLine(2 * 16, 1);
  ChannelLine out = untouchedLine(HalftoneLineBytes(16, 2));
  HalftonerState halftoner;
  // Queue is refused before start.
  EXPECT_FALSE(halftoner.queue(0, line, out.bytes, out.counts, out.result).ok()) << "not started";

  ASSERT_TRUE(halftoner.start(kHalftoneMatrix, 2, 3, 0, 2, 16, *separation.data, 2).ok());
  halftoner.reset(0);
  // One byte short of the packed line.
  std::vector<std::uint8_t> shortOutput(HalftoneLineBytes(16, 2) - 1);
  EXPECT_FALSE(halftoner.queue(2, line, out.bytes, out.counts, out.result).ok()) << "channel beyond the count";
  EXPECT_FALSE(halftoner.queue(-1, line, out.bytes, out.counts, out.result).ok()) << "negative channel";
  EXPECT_FALSE(halftoner.queue(0, line, shortOutput, out.counts, out.result).ok()) << "short output";
  EXPECT_FALSE(halftoner.queue(0, std::span(line).first(31), out.bytes, out.counts, out.result).ok())
      << "short line";
  EXPECT_TRUE(halftoner.queue(0, line, out.bytes, out.counts, out.result).ok());
  // A channel may be queued once per line.
  EXPECT_FALSE(halftoner.queue(0, line, out.bytes, out.counts, out.result).ok()) << "queued twice";
  halftoner.submit();
  // After submit the line belongs to the pool, and queue is refused until the next reset.
  EXPECT_FALSE(halftoner.queue(1, line, out.bytes, out.counts, out.result).ok()) << "the line is handed out";
  halftoner.wait();

  halftoner.reset(1);
  EXPECT_TRUE(halftoner.queue(0, line, out.bytes, out.counts, out.result).ok()) << "the next line takes it again";
  halftoner.wait();
}

}  // namespace
