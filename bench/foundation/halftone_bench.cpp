// Samples (pixels x channels) per second of each halftone mode on lines of 10,000 and
// 45,000 pixels, on the calling thread and through the worker pool, beside a plain copy of
// the same input bytes as the memory-bandwidth ceiling. The pool sizes itself from the
// processors the process may use, so `taskset -c` sets how many it gets.
//
// Arguments: mode (index into kModes), channels, pixels per line.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/halftone/error_diffusion.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/halftone/halftoner_pool.h"
#include "foundation/random/portable_random.h"
#include "foundation/system/system_info.h"

namespace {

// In every entry of kModes, highestLevel is 2^bits − 1: 1 for 1 bit, 3 for 2 bits, 15 for 4 bits
// and 255 for 8 bits.
struct Mode {
  const char* name;
  int mode;
  int bits;
  int highestLevel;
};

// The first benchmark argument indexes this array, so arguments 0 to 3 are matrix modes and 4 and
// 5 are diffusion modes.
constexpr Mode kModes[] = {
    {"matrix/1bit", kHalftoneMatrix, 1, 1},     {"matrix/2bit", kHalftoneMatrix, 2, 3},
    {"matrix/4bit", kHalftoneMatrix, 4, 15},    {"matrix/8bit", kHalftoneMatrix, 8, 255},
    {"diffusion/2bit", kHalftoneDiffusion, 2, 3}, {"diffusion/4bit", kHalftoneDiffusion, 4, 15},
};

// A separation with ramps of ink per channel and random 16-bit matrices.
struct Page {
  // The record points into cells, so a Page must not be copied apart from its cells; the record is
  // on the heap and keeps its address when a Page is moved.
  std::unique_ptr<ColorSepData> data = std::make_unique<ColorSepData>();
  std::vector<std::uint16_t> cells;
  std::vector<std::uint8_t> line;
  // One output buffer per channel, sized by HalftoneLineBytes for the width and bits.
  std::vector<std::vector<std::uint8_t>> outputs;
  std::vector<LevelCounts> counts;
  // One result slot per channel, written by the pool requests that ThroughThePool queues.
  std::vector<int> results;

  Page(int channels, int bits, int width) {
    // The same generator draws the cells first and then the line bytes, so for equal arguments
    // every Page holds the same matrices and the same input line.
    std::mt19937 random(1);
    cells.resize(static_cast<std::size_t>(channels) * kScreenCells);
    for (auto& cell : cells) cell = static_cast<std::uint16_t>(random());
    data->matrixKind = kWordMatrices;
    data->matrices = cells.data();
    data->channelCount = channels;
    data->inkChannels.fill(kInkNotPrinted);
    for (int c = 0; c < channels; ++c) {
      data->inkChannels[static_cast<std::size_t>(c)] = c;
      for (int v = 0; v < kInkValues; ++v) {
        const int amount = v * 3 * 65535 / 255;
        data->levelTable[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = v;
        data->levelItems[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = {
            static_cast<std::uint16_t>(amount % 65536), static_cast<std::uint8_t>(amount / 65536 + 1),
            static_cast<std::uint8_t>(amount / 65536)};
      }
    }
    // The input line holds width × channels bytes: 8 channels at 10,000 pixels is 80,000 bytes.
    line.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    for (auto& value : line) value = static_cast<std::uint8_t>(random());
    outputs.assign(static_cast<std::size_t>(channels), std::vector<std::uint8_t>(HalftoneLineBytes(width, bits)));
    counts.resize(static_cast<std::size_t>(channels));
    results.resize(static_cast<std::size_t>(channels));
  }
};

void setLabel(benchmark::State& state, const Mode& mode, int channels, int width, const std::string& how) {
  state.SetLabel(std::string(mode.name) + " " + std::to_string(channels) + "ch " + std::to_string(width) + "px " + how);
  // Items are samples, so 45,000 pixels × 16 channels counts 720,000 per line.
  state.SetItemsProcessed(state.iterations() * width * channels);
}

using Kernel = int (*)(int, std::span<const std::uint8_t>, std::span<std::uint8_t>, int, const ColorSepData&, int,
                       LevelCounts&);
using Diffuser = int (*)(ErrorDiffusionState&, int, std::span<const std::uint8_t>, std::span<std::uint8_t>, int,
                         LevelCounts&);

void OneThread(benchmark::State& state) {
  const Mode& mode = kModes[state.range(0)];
  const int channels = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2));
  Page page(channels, mode.bits, width);
  const bool diffuses = mode.mode == kHalftoneDiffusion;
  // The kernel is chosen by bits alone; any width other than 1, 2 or 4 gets the 8-bit kernel.
  const Kernel kernel = mode.bits == 1   ? HalftoneLine1Bit
                        : mode.bits == 2 ? HalftoneLine2Bit
                        : mode.bits == 4 ? HalftoneLine4Bit
                                         : HalftoneLine8Bit;
  // Only used when the mode diffuses, and the diffusion entries in kModes have 2 or 4 bits only.
  const Diffuser diffuser = mode.bits == 2 ? DiffuseLine2Bit : DiffuseLine4Bit;
  ErrorDiffusionState diffusion;
  // Only diffusion modes need this set-up; a refusal skips the case before any timing.
  if (diffuses && !diffusion.setUp(mode.highestLevel, 40000, channels, width, *page.data).ok()) {
    state.SkipWithError("setup refused");
    return;
  }
  int line = 0;
  for (auto _ : state) {
    // The diffusion state is reset for each line before any channel of it is processed.
    if (diffuses) diffusion.resetLine(line);
    for (int c = 0; c < channels; ++c) {
      auto& out = page.outputs[static_cast<std::size_t>(c)];
      auto& counts = page.counts[static_cast<std::size_t>(c)];
      // Every channel reads the same input line but writes its own output and counts; the result
      // is kept so the call is not dropped.
      benchmark::DoNotOptimize(diffuses ? diffuser(diffusion, line, page.line, out, c, counts)
                                        : kernel(line, page.line, out, width, *page.data, c, counts));
    }
    // Forces the outputs to count as written, so the kernels' stores are not optimised away.
    benchmark::ClobberMemory();
    ++line;
  }
  // Called once the loop is done, outside the timed iterations.
  platform::resetRandomGeneratorForTesting();
  setLabel(state, mode, channels, width, "one thread");
}

// Each line is submitted while the one before is still in flight, and the last is waited
// for at the end, as the drivers do; the lines take turns in two sets of outputs.
void ThroughThePool(benchmark::State& state) {
  const Mode& mode = kModes[state.range(0)];
  const int channels = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2));
  // Line n uses pages[n % 2], so the line just submitted and the next one never share outputs,
  // counts or results.
  std::array<Page, 2> pages{Page(channels, mode.bits, width), Page(channels, mode.bits, width)};
  HalftonerState halftoner;
  // The processor count is passed to start, but the pool may run a different number of workers;
  // the label reports both.
  const unsigned processors = UsableProcessorCount();
  if (!halftoner.start(mode.mode, mode.bits, mode.highestLevel, 40000, channels, width, *pages[0].data, processors)
           .ok()) {
    state.SkipWithError("setup refused");
    return;
  }
  int line = 0;
  for (auto _ : state) {
    Page& page = pages[static_cast<std::size_t>(line % 2)];
    // Each line is reset, its channels are queued and then submitted; the loop goes on without
    // waiting for it.
    halftoner.reset(line++);
    for (int c = 0; c < channels; ++c) {
      const auto i = static_cast<std::size_t>(c);
      if (!halftoner.queue(c, page.line, page.outputs[i], page.counts[i], page.results[i]).ok()) {
        state.SkipWithError("request refused");
        return;
      }
    }
    halftoner.submit();
  }
  // Waits for the last submitted line before the worker count is read and the pool stopped.
  halftoner.wait();
  const int workers = halftoner.workerCount();
  halftoner.stop();
  platform::resetRandomGeneratorForTesting();
  setLabel(state, mode, channels, width, std::to_string(processors) + " processors, " + std::to_string(workers) + " workers");
}

// The input line copied once per iteration: no halftoner can read its line faster.
void CopyTheLine(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  // The byte value does not matter to memcpy; only the size matches the halftoned lines.
  const std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels), 7);
  std::vector<std::uint8_t> copy(line.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), line.data(), line.size());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy " + std::to_string(channels) + "ch " + std::to_string(width) + "px");
  state.SetItemsProcessed(state.iterations() * width * channels);
  // Bytes are reported as well as items, so the copy's rate reads directly as memory bandwidth.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

// 6 modes × 3 channel counts × 2 widths make 36 cases, and ThroughThePool runs the same 36.
BENCHMARK(OneThread)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {4, 8, 16}, {10000, 45000}})->Unit(benchmark::kMicrosecond);
// Real time is measured because the halftoning runs on the pool's workers rather than the calling
// thread.
BENCHMARK(ThroughThePool)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {4, 8, 16}, {10000, 45000}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(CopyTheLine)->ArgsProduct({{4, 8, 16}, {10000, 45000}})->Unit(benchmark::kMicrosecond);

}  // namespace
