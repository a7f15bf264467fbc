// Lines per second through SendPrinterLine for a 1.6 m wide page at 720 dpi with eight
// channels, variable dots, into a file port (/dev/null, so the disk does not count): the
// halftoning on the workers, the encoding and the sender together.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"

namespace {

// Each composed line holds 45354 × 8 = 362,832 bytes.
constexpr int kWidth = 45354;  // 1.6 m at 720 dpi
constexpr int kChannels = 8;
constexpr int kRows = 16;  // distinct composed lines, sent in turn

struct Separation {
  std::unique_ptr<ColorSepData> data = std::make_unique<ColorSepData>();
  std::vector<std::uint16_t> cells;
};

// Builds the same separation as the other driver benchmark: seeded random 16-bit matrices, channel
// c printed as ink c, and ramped level items for every value.
Separation makeSeparation() {
  std::mt19937 random(1);
  Separation separation;
  separation.cells.resize(static_cast<std::size_t>(kChannels) * kScreenCells);
  for (auto& cell : separation.cells) cell = static_cast<std::uint16_t>(random());
  ColorSepData& data = *separation.data;
  data.matrixKind = kWordMatrices;
  data.matrices = separation.cells.data();
  data.channelCount = kChannels;
  data.inkChannels.fill(kInkNotPrinted);
  for (int c = 0; c < kChannels; ++c) {
    data.inkChannels[static_cast<std::size_t>(c)] = c;
    for (int v = 0; v < kInkValues; ++v) {
      const int amount = v * 3 * 65535 / 255;
      data.levelTable[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = v;
      data.levelItems[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = {
          static_cast<std::uint16_t>(amount % 65536), static_cast<std::uint8_t>(amount / 65536 + 1),
          static_cast<std::uint8_t>(amount / 65536)};
    }
  }
  return separation;
}

void SendPrinterLineWidePage(benchmark::State& state) {
  Separation separation = makeSeparation();
  // The rows are filled with random bytes from a generator seeded with 2, so neighbouring samples
  // seldom repeat and every run sends the same lines.
  std::mt19937 random(2);
  std::vector<std::vector<std::uint8_t>> rows(kRows, std::vector<std::uint8_t>(std::size_t{kWidth} * kChannels));
  for (auto& row : rows)
    for (auto& value : row) value = static_cast<std::uint8_t>(random());

  tundra::TundraEnvironment environment;
  // Whatever port name the plugin asks for, it gets the file backend writing to /dev/null.
  environment.portBackend = [](const std::string&) { return usbport::usbPortBackendFor("FILE:/dev/null"); };
  tundra::TundraPlugin plugin(std::move(environment));
  tundra::RecordBytes record = tundra::DefaultRecord("MS JP5-160.8C");
  // The dot-size field of the default record is overwritten before SetPrinterMode reads the
  // record.
  record[tundra::field::kDotSize] = 3;
  // Unlike the other driver benchmark, the queue entry is left all zero here.
  std::array<std::uint8_t, QueueEntry::kSize> entry{};

  plugin.SetPrinterMode(record.data(), separation.data.get());
  // A status other than 1 is taken to mean the port did not open, and the benchmark stops before
  // any page is started.
  if (plugin.GetPrinterStatus(entry.data()) != 1) {
    state.SkipWithError("the file port did not open");
    return;
  }
  // The height is given as 0; the number of lines sent is set only by the benchmark's iterations.
  plugin.StartPrinterPage(0, 0, kWidth, 0, entry.data() + 232);
  std::size_t line = 0;
  for (auto _ : state) {
    // Lines are reused in turn, so line n sends rows[n % 16]; a non-zero result stops the loop.
    if (plugin.SendPrinterLine(rows[line++ % kRows].data()) != 0) {
      state.SkipWithError("a line was refused");
      break;
    }
  }
  // Also reached after a refused line, since break only leaves the loop.
  plugin.EndPrinterPage();
  // One item per line, so the rate is lines per second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines, 45354 px x 8 channels, 2 bits");
}

BENCHMARK(SendPrinterLineWidePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
