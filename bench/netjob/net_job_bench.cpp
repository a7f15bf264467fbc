// Network jobs received over loopback and written into a memory file system: lines per
// second of an 8-channel Toshin job of width 20000, raw and run-length coded, beside the
// same bytes sent through the same socket and thrown away.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/socket.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "netjob/net_job_receiver.h"
#include "platform/byte_order.h"
#include "platform/net/tcp_socket.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 20000;
constexpr int kLines = 400;
constexpr std::size_t kRowLength = (kWidth + 3) / 4;

// A scratch folder in memory where the machine has one.
fs::path ScratchFolder() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "netjob-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : base;
}

// The lines of a job: eight channels of a pattern with runs and detail.
Bytes JobLines(bool coded) {
  Bytes row(kRowLength);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = (i / 64) % 3 == 0 ? 0 : static_cast<std::uint8_t>(i * 37);
  const Bytes channelRow = coded ? netjob::PackLineRle(row) : row;
  Bytes line(16);
  for (int c = 0; c < 8; ++c) {
    platform::storeLE<std::int16_t>(line, 2 * static_cast<std::size_t>(c), static_cast<std::int16_t>(channelRow.size()));
    line.insert(line.end(), channelRow.begin(), channelRow.end());
  }
  Bytes lines;
  for (int i = 0; i < kLines; ++i) lines.insert(lines.end(), line.begin(), line.end());
  return lines;
}

void ReceiveJobs(benchmark::State& state, bool coded) {
  const fs::path folder = ScratchFolder();
  netjob::ReceiverOptions options;
  options.port = 0;
  options.sleep = [](std::chrono::milliseconds) {};
  netjob::NetJobReceiver receiver(options);
  receiver.SetDestination(folder);
  if (!receiver.OpenJobListeners()) {
    state.SkipWithError("no listening socket");
    return;
  }
  std::thread serving([&] { receiver.Run(); });
  netjob::NetJobHeader header;
  header.magic = {'Q', 'V', 'R', '@'};
  header.jobName = "Bench";
  header.folderName = "Jobs";
  header.printerType = "Toshin";
  header.channelCount = 8;
  header.width = kWidth;
  header.height = kLines;
  header.lineCoding = coded ? 1 : 0;
  const auto head = header.Encode();
  const Bytes lines = JobLines(coded);
  for (auto _ : state) {
    platform::Result<platform::net::TcpConnection> sender =
        platform::net::Connect("127.0.0.1", receiver.port(), std::chrono::seconds(30));
    std::array<std::uint8_t, 4> reply{};
    if (!sender || !sender->SendAll(head, std::chrono::seconds(30)) || !sender->RecvAll(reply, std::chrono::seconds(30)) ||
        !sender->SendAll(lines, std::chrono::seconds(60))) {
      state.SkipWithError("the job was not taken");
      break;
    }
    // The sender ends its side after the last line; the receiver closes its end once the
    // job is written.
    ::shutdown(sender->fd(), SHUT_WR);
    std::array<std::uint8_t, 1> end{};
    (void)sender->RecvSome(end, std::chrono::seconds(60));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  receiver.Stop();
  serving.join();
  fs::remove_all(folder);
}

void BM_ReceiveRawLines(benchmark::State& state) { ReceiveJobs(state, false); }
void BM_ReceiveCodedLines(benchmark::State& state) { ReceiveJobs(state, true); }

// The reference: the same raw bytes through a loopback socket to a reader that drops them.
void BM_LoopbackRawBytes(benchmark::State& state) {
  platform::Result<std::unique_ptr<platform::net::TcpListener>> listening = platform::net::TcpListener::Listen(0);
  if (!listening) {
    state.SkipWithError("no listening socket");
    return;
  }
  std::unique_ptr<platform::net::TcpListener> listener = std::move(*listening);
  const Bytes lines = JobLines(false);
  for (auto _ : state) {
    platform::Result<platform::net::TcpConnection> sender =
        platform::net::Connect("127.0.0.1", listener->port(), std::chrono::seconds(30));
    auto accepted = listener->Accept();
    std::thread reader([&] {
      Bytes sink(1 << 16);
      while (true) {
        platform::Result<std::size_t> got = (*accepted)->RecvSome(sink, std::chrono::seconds(30));
        if (!got || *got == 0) break;
      }
    });
    (void)sender->SendAll(lines, std::chrono::seconds(60));
    sender->close();
    reader.join();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_ReceiveRawLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceiveCodedLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopbackRawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
