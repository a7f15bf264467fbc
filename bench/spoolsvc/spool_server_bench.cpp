// The spool command server over loopback: commands per second of new job ids (code 5)
// and of a gamut list of 200 entries (code 11) with 1, 8 and 32 clients at once, each on
// a connection of its own, and the bytes per second of a 4 MiB gamut file (code 4).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/spool_client/spool_client.h"
#include "spoolsvc/spool_server.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGamutFileBytes = 4u << 20;
constexpr int kGamutListEntries = 200;

fs::path ScratchFolder() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "spoolsvc-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : base;
}

// One server for the whole run, serving a folder with the benchmark's gamut files.
class BenchServer {
 public:
  BenchServer() : root_(ScratchFolder()) {
    spoolsvc::SpoolServerOptions options;
    options.port = 0;
    options.listenAddress = "127.0.0.1";
    options.folders = spoolsvc::SpoolFolders::Below(root_.string());
    // Connections of one run may still be closing when the next run opens its own.
    options.maxConnections = 128;
    const fs::path printer = root_ / "Corvane/gamut/Proofer";
    fs::create_directories(printer);
    for (int i = 0; i < kGamutListEntries; ++i) {
      const std::string name = "Paper" + std::to_string(i);
      std::ofstream(printer / (name + ".cfg")) << "cfg";
      std::ofstream(printer / (name + ".gamut")) << "gamut";
    }
    fs::create_directories(root_ / "Corvane/gamut/Big");
    std::ofstream(root_ / "Corvane/gamut/Big/Large.gamut", std::ios::binary) << std::string(kGamutFileBytes, 'g');
    server_ = std::make_unique<spoolsvc::SpoolServer>(options);
    if (server_->Open().ok()) thread_ = std::thread([this] { server_->Run(); });
  }
  ~BenchServer() {
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  fs::path root_;
  std::unique_ptr<spoolsvc::SpoolServer> server_;
  std::thread thread_;
};

BenchServer& Server() {
  static BenchServer server;
  return server;
}

// A connection of this benchmark thread, closed when the run ends.
class Connection {
 public:
  explicit Connection(benchmark::State& state) : socket_(spool_client::ConnectSpoolServer("127.0.0.1", Server().port())) {
    if (socket_ < 0) state.SkipWithError("cannot connect to the spool server");
  }
  ~Connection() {
    if (socket_ >= 0) spool_client::CloseSpoolConnection(socket_);
  }
  int& socket() { return socket_; }

 private:
  int socket_;
};

void BM_NewJobId(benchmark::State& state) {
  Connection connection(state);
  std::string id;
  for (auto _ : state) {
    if (spool_client::GetNewJobId(connection.socket(), id) != 1) state.SkipWithError("code 5 failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewJobId)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();

void BM_GamutList200(benchmark::State& state) {
  Connection connection(state);
  Bytes entries;
  for (auto _ : state) {
    if (spool_client::GetGamutList(connection.socket(), "Proofer", entries, kGamutListEntries) != kGamutListEntries)
      state.SkipWithError("code 11 failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GamutList200)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();

void BM_GamutFile4MiB(benchmark::State& state) {
  Connection connection(state);
  const int socket = connection.socket();
  // The raw exchange, so that the client's own file writes are not measured.
  Bytes request{'Q', 'V', 'R', 4};
  request.resize(4 + 100 + 40, 0);
  std::copy_n("Big", 3, request.begin() + 4);
  std::copy_n("Large", 5, request.begin() + 104);
  Bytes body(kGamutFileBytes);
  for (auto _ : state) {
    std::int32_t header[2] = {};
    if (spool_client::SendAll(socket, request.data(), request.size()) != static_cast<int>(request.size()) ||
        spool_client::RecvAll(socket, header, sizeof header) != static_cast<int>(sizeof header) ||
        spool_client::RecvAll(socket, body.data(), body.size()) != static_cast<int>(body.size()))
      state.SkipWithError("code 4 failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kGamutFileBytes));
}
BENCHMARK(BM_GamutFile4MiB)->UseRealTime();

}  // namespace
