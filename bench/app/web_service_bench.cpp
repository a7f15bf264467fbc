// Requests a second the web job-list service answers over loopback for a log of 10,000
// jobs: the job list page and the CSV export, with 1, 8 and 32 clients that each keep
// their connection open from one request to the next. Then 200 clients at once, each
// making 20 requests on its own connection: the reply times' median, 99th percentile
// and worst as counters (milliseconds), those of each client's first reply, and how many
// requests failed.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/web/http_service.h"
#include "foundation/records/job_log_record.h"
#include "platform/net/tcp_socket.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kJobs = 10000;
constexpr std::int64_t kNow = 1709294400;

fs::path ScratchFolder() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "web-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : base;
}

// One service for every benchmark: a log of jobs four minutes apart, all within the
// lists' default 30 days, with a few hundred descriptions repeating.
web::HttpService& Service() {
  static const std::unique_ptr<web::HttpService> service = [] {
    const fs::path folder = ScratchFolder();
    fs::create_directories(folder / "data/Que/Done");
    fs::create_directories(folder / "program/Http");
    fs::create_directories(folder / "documents");
    std::string log;
    for (int i = 0; i < kJobs; ++i) {
      JobLogRecord record;
      record.jobName = "J" + std::to_string(i);
      record.description = "Poster " + std::to_string(i % 300) + ", matt";
      record.result = "OK";
      record.calibrationName = "Glossy 720";
      record.startTime = static_cast<std::int32_t>(kNow - (kJobs - i) * 240);
      record.endTime = record.startTime + 200;
      record.inkUse = {3.5f, 2.25f, 1.75f, 4.0f};
      record.height = 1500;
      const auto bytes = record.encode();
      log.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::FILE* file = std::fopen(joblog::JobLogPath((folder / "data").string()).c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(log.data(), 1, log.size(), file);
      std::fclose(file);
    }
    web::HttpServiceOptions options;
    options.port = 0;
    auto started = std::make_unique<web::HttpService>(
        options, web::JobListSiteOptions{(folder / "program").string(), (folder / "data").string(),
                                         (folder / "documents").string(),
                                         platform::SettingsStore(folder / "settings", folder / "machine"),
                                         [] { return kNow; }});
    started->Start();
    while (started->listeningPort() == 0) std::this_thread::sleep_for(1ms);
    return started;
  }();
  return *service;
}

// Sends one request and reads its whole reply: up to the head's end, then the body that
// its Content-Length announces. `pending` keeps what came beyond it.
bool Exchange(platform::net::TcpConnection& connection, std::span<const std::uint8_t> request, std::string& pending) {
  if (!connection.SendAll(request, 30s)) return false;
  std::uint8_t buffer[65536];
  std::size_t headEnd, needed = std::string::npos;
  for (;;) {
    if (needed == std::string::npos && (headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
      const std::size_t at = pending.find("Content-Length: ");
      needed = headEnd + 4 + std::stoul(pending.substr(at + 16));
    }
    if (needed != std::string::npos && pending.size() >= needed) break;
    platform::Result<std::size_t> got = connection.RecvSome(buffer, 30s);
    if (!got || *got == 0) return false;
    pending.append(reinterpret_cast<const char*>(buffer), *got);
  }
  pending.erase(0, needed);
  return true;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One client's requests, one after the other on its own connection.
void Requests(benchmark::State& state, const std::string& path) {
  const std::uint16_t port = Service().listeningPort();
  platform::Result<platform::net::TcpConnection> connection = platform::net::Connect("127.0.0.1", port, 30s);
  if (!connection) {
    state.SkipWithError("no connection");
    return;
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: bench\r\n\r\n";
  std::string pending;
  for (auto _ : state) {
    if (!Exchange(*connection, Bytes(request), pending)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// 200 clients connect at once and each makes 20 requests of the job list on its
// connection; a failed connect or request counts as an error and ends that client. The
// first reply's time holds the connect, and is also counted on its own (first_*).
void BM_JobListTwoHundredClients(benchmark::State& state) {
  constexpr int kClients = 200, kRequests = 20;
  const std::uint16_t port = Service().listeningPort();
  const std::string request = "GET /joblist HTTP/1.1\r\nHost: bench\r\n\r\n";
  using Clock = std::chrono::steady_clock;
  // The log is read once before the clients come, as a running workstation has it.
  if (platform::Result<platform::net::TcpConnection> warm = platform::net::Connect("127.0.0.1", port, 30s)) {
    std::string pending;
    Exchange(*warm, Bytes(request), pending);
  }
  for (auto _ : state) {
    std::vector<std::vector<double>> times(kClients);
    std::atomic<int> errors{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
      clients.emplace_back([&, client] {
        Clock::time_point sent = Clock::now();
        platform::Result<platform::net::TcpConnection> connection = platform::net::Connect("127.0.0.1", port, 60s);
        if (!connection) {
          errors += kRequests;
          return;
        }
        std::string pending;
        for (int i = 0; i < kRequests; ++i) {
          if (i > 0) sent = Clock::now();  // the first reply's time holds the connect
          if (!Exchange(*connection, Bytes(request), pending)) {
            errors += kRequests - i;
            return;
          }
          times[client].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
      });
    for (std::thread& client : clients) client.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::vector<double> all;
    for (const std::vector<double>& client : times) all.insert(all.end(), client.begin(), client.end());
    std::sort(all.begin(), all.end());
    auto at = [&](double share) {
      return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(share * all.size()))];
    };
    std::vector<double> firsts;
    for (const std::vector<double>& client : times)
      if (!client.empty()) firsts.push_back(client.front());
    std::sort(firsts.begin(), firsts.end());
    state.counters["first_p50_ms"] = firsts.empty() ? 0.0 : firsts[firsts.size() / 2];
    state.counters["first_max_ms"] = firsts.empty() ? 0.0 : firsts.back();
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
    state.counters["errors"] = errors.load();
    state.SetItemsProcessed(static_cast<std::int64_t>(all.size()));
  }
}

void BM_JobList(benchmark::State& state) { Requests(state, "/joblist"); }
void BM_CsvExport(benchmark::State& state) { Requests(state, "/VX2_joblist.csv"); }

BENCHMARK(BM_JobList)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();
BENCHMARK(BM_CsvExport)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();
BENCHMARK(BM_JobListTwoHundredClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
