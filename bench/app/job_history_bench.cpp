// The printed job list on a long log: every row's texts and the totals row of 100,000
// records, and the job list report's pages per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/history/job_history.h"
#include "app/report/job_list_report.h"

namespace {

namespace fs = std::filesystem;

// Times two things: loading a job log of 100,000 records into JobHistory and building every row's
// texts and the totals row, and writing the job list report as a PDF. BenchHost gives fixed
// answers, so no dialog or clock changes a run: it answers no to every question, prices ink at 40
// and always reports the same time. Job(i) builds each record, and Scratch makes a folder named
// after the process id. The log is written once, before the timing starts. Each folder is removed
// after its benchmark.
class BenchHost : public JobHistoryHost {
 public:
  bool askYesNo(std::string_view) override { return false; }
  void showInformation(std::string_view) override {}
  void showError(std::string_view) override {}
  void loadLayout(const std::string&) override {}
  void adoptJobSettings(const std::string&) override {}
  void showLoggedJobInk(int, const std::string&) override {}
  int inkPrice() const override { return 40; }
  std::int64_t now() const override { return 1773826200; }
  std::string documentsFolder() const override { return {}; }
};

JobLogRecord Job(int i) {
  JobLogRecord job{.jobName = "J" + std::to_string(i), .description = "Design " + std::to_string(i), .result = "OK",
                   .calibrationName = "Silk 720"};
  // Jobs start 600 s apart and each lasts 540 s, so no two overlap.
  job.startTime = 1700000000 + 600 * i;
  job.endTime = job.startTime + 540;
  job.width = 1600;
  job.height = 2500;
  job.inkUse = {12, 8, 4, 6};
  return job;
}

fs::path Scratch() {
  fs::path folder = fs::temp_directory_path() / ("job_history_bench." + std::to_string(::getpid()));
  fs::create_directories(folder / "Que/Done");
  return folder;
}

void BM_ListAndTotalsOf100000Records(benchmark::State& state) {
  const fs::path data = Scratch();
  const std::string log = joblog::JobLogPath(data.string());
  (void)joblog::RewriteJobLog(log, [](std::vector<JobLogRecord>& records) {
    for (int i = 0; i < 100000; ++i) records.push_back(Job(i));
  });
  BenchHost host;
  for (auto _ : state) {
    // Built new in each pass, so every pass times a full Load rather than rows already held.
    JobHistory history(data.string(), host);
    history.Load();
    std::size_t characters = 0;
    for (int row = 0; row < history.rowCount(); ++row)
      for (const std::string& text : history.rowTexts(row)) characters += text.size();
    benchmark::DoNotOptimize(characters);
    benchmark::DoNotOptimize(history.totalsColumns());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  fs::remove_all(data);
}
BENCHMARK(BM_ListAndTotalsOf100000Records)->Unit(benchmark::kMillisecond);

void BM_ReportPages(benchmark::State& state) {
  const fs::path folder = Scratch();
  std::vector<JobLogRecord> log;
  for (int i = 0; i < 18 * 50; ++i) log.push_back(Job(i));  // 50 job pages and the summary
  const ReportJobInks inks{4, {1, 8, 11, 6}};
  for (auto _ : state) {
    platform::Status written = WriteJobListReport(
        log, [&](const JobLogRecord&) { return std::optional<ReportJobInks>(inks); }, 1773826200,
        (folder / "report.pdf").string());
    benchmark::DoNotOptimize(written.ok());
  }
  // 900 records at 18 to a page give 50 job pages, and the summary makes 51 pages per pass.
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 51), benchmark::Counter::kIsRate);
  fs::remove_all(folder);
}
BENCHMARK(BM_ReportPages)->Unit(benchmark::kMillisecond);

}  // namespace
