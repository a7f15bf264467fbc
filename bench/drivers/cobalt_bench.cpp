// cobalt_driver sending a 2-bit Toshin page 1.8 m wide at 600 x 360 dpi into a live
// receiver over loopback, which writes the channel files into a memory file system:
// lines per second through SendPrinterLine (halftoning, coding and sending included).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_plugin.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"
#include "netjob/net_job_receiver.h"
#include "platform/byte_order.h"

namespace {

namespace fs = std::filesystem;

// Each composed line holds kWidth samples for each of the kChannels channels, so 42520 × 8 =
// 340,160 bytes per line.
constexpr int kWidth = 42520;  // 1.8 m at 600 dpi
constexpr int kChannels = 8;
constexpr int kRows = 16;  // distinct composed lines, sent in turn
// The page height written into the queue entry and given to StartPrinterPage; it is also the fixed
// iteration count at registration, so one run sends exactly one page of lines.
constexpr int kLines = 1000;

// The separation record lives on the heap and points into cells, so cells must stay alive and
// unresized for as long as the plugin may read the record.
struct Separation {
  std::unique_ptr<ColorSepData> data = std::make_unique<ColorSepData>();
  std::vector<std::uint16_t> cells;
};

Separation MakeSeparation() {
  std::mt19937 random(1);
  Separation separation;
  // One matrix of kScreenCells random 16-bit cells per channel, drawn from a generator seeded with
  // 1, so every run halftones through the same matrices.
  separation.cells.resize(static_cast<std::size_t>(kChannels) * kScreenCells);
  for (auto& cell : separation.cells) cell = static_cast<std::uint16_t>(random());
  ColorSepData& data = *separation.data;
  data.matrixKind = kWordMatrices;
  data.matrices = separation.cells.data();
  data.channelCount = kChannels;
  // Every ink slot starts as not printed; the loop then maps channel c to ink c for the first
  // kChannels slots only.
  data.inkChannels.fill(kInkNotPrinted);
  for (int c = 0; c < kChannels; ++c) {
    data.inkChannels[static_cast<std::size_t>(c)] = c;
    for (int v = 0; v < kInkValues; ++v) {
      // Spreads values 0..255 over 0..3 × 65535 and stores the low 16 bits with the whole part
      // plus one and the whole part: v = 86 gives 66306, stored as {770, 2, 1}; v = 85 gives
      // 65535, stored as {65535, 1, 0}.
      const int amount = v * 3 * 65535 / 255;
      data.levelTable[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = v;
      data.levelItems[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = {
          static_cast<std::uint16_t>(amount % 65536), static_cast<std::uint8_t>(amount / 65536 + 1),
          static_cast<std::uint8_t>(amount / 65536)};
    }
  }
  return separation;
}

// A scratch folder in memory where the machine has one.
fs::path ScratchFolder() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "cobalt-bench-XXXXXX").string();
  // mkdtemp fills in the six X characters in place, so pattern then names the created folder; if
  // it fails, the base folder itself is used.
  return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : base;
}

void SendPrinterLineIntoReceiver(benchmark::State& state) {
  const fs::path folder = ScratchFolder();
  netjob::ReceiverOptions options;
  // With port 0 the plugin is not given a fixed port; it is pointed at receiver.port() once the
  // receiver exists.
  options.port = 0;
  // Stubs for the receiver's waits and its free-space reading, so neither depends on the machine
  // running the benchmark.
  options.sleep = [](std::chrono::milliseconds) {};
  options.freeMegabytes = [](const fs::path&) { return std::int64_t{1} << 30; };
  netjob::NetJobReceiver receiver(options);
  receiver.SetDestination(folder);
  // The listeners must be open before Run starts on its thread; on failure no thread has been
  // started yet, so the early return leaves nothing to join.
  if (!receiver.OpenJobListeners()) {
    state.SkipWithError("no listening socket");
    return;
  }
  // The thread holds the receiver by reference; both branches below reach Stop and join before the
  // receiver goes out of scope.
  std::thread serving([&] { receiver.Run(); });

  // A page of smooth tones: every channel has dots, in runs and detail.
  Separation separation = MakeSeparation();
  // Each byte steps up by one every 64 bytes, and each row is offset by 7: row 0 starts with 64
  // zeros and then 64 ones, while row 1 starts at 7.
  std::vector<std::vector<std::uint8_t>> rows(kRows, std::vector<std::uint8_t>(std::size_t{kWidth} * kChannels));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < rows[r].size(); ++i) rows[r][i] = static_cast<std::uint8_t>((i / 64 + r * 7) % 256);

  cobalt::CobaltEnvironment environment;
  environment.port = receiver.port();
  // Any host name resolves to loopback, so the plugin always connects to the receiver started
  // above.
  environment.readHost = [](const std::string&) { return std::string("127.0.0.1"); };
  cobalt::CobaltPlugin plugin(std::move(environment));
  const cobalt::RecordBytes record = cobalt::DefaultRecord("Toshin 2030");
  std::array<std::uint8_t, QueueEntry::kSize> entry{};
  // The width and the page height go into the zeroed queue entry as little-endian 32-bit values
  // before the status call that reads the entry.
  platform::storeLE<std::int32_t>(entry, 212, kWidth);
  platform::storeLE<std::int32_t>(entry, 216, kLines);

  // The mode must be set before the status call, and only a status of 1 goes on to the page;
  // anything else is reported as refused.
  plugin.SetPrinterMode(record.data(), separation.data.get());
  if (plugin.GetPrinterStatus(entry.data()) == 1) {
    plugin.StartPrinterPage(0, 0, kWidth, kLines, entry.data() + 232);
    std::size_t line = 0;
    for (auto _ : state) {
      // The rows are reused in turn, so line n sends rows[n % 16].
      if (plugin.SendPrinterLine(rows[line++ % kRows].data()) != 0) {
        state.SkipWithError("a line was not sent");
        break;
      }
    }
    plugin.AbortPrinterJob();
    plugin.EndPrinterPage();
  } else {
    state.SkipWithError("the receiver refused the job");
  }
  receiver.Stop();
  serving.join();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  // One item per sent line, so the reported rate is lines per second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines, 42520 px x 8 channels, 2 bits");
}

// Real time is measured because the receiver writes on its own thread while the lines are sent.
BENCHMARK(SendPrinterLineIntoReceiver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLines);

}  // namespace
