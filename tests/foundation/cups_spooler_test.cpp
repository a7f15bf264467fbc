// Spooled raw output through a real CUPS scheduler: each test starts its own cupsd on a
// private socket with a private configuration, and its queues write into files of the
// test's folder. The test is skipped, with the reason, where cupsd cannot start.

#include "foundation/spooler/cups_spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/spooler/spooler_job.h"
#include "platform/byte_order.h"
#include "platform/child_process.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, QueueEntry::kSize>;

constexpr char kModel[] = "EPSON Stylus Pro 4000";

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

// A queue of the private scheduler: its printer model comes from a minimal PPD (a queue
// without one always says "Local Raw Printer"), its device is a file.
struct TestQueue {
  std::string name;
  std::string makeAndModel;
  bool stopped = false;  // a stopped queue keeps its jobs waiting
};

// A cupsd of the test's own, ended (and its folder removed) when the object goes, also
// when the test fails half-way.
class PrivateCupsd {
 public:
  // Null with the reason in `why` when the scheduler cannot run here.
  static std::unique_ptr<PrivateCupsd> start(const std::vector<TestQueue>& queues, std::string& why) {
    std::string cupsd = "/usr/sbin/cupsd";
    if (access(cupsd.c_str(), X_OK) != 0) {
      why = "cupsd is not installed (Debian package cups-daemon)";
      return nullptr;
    }
    auto server = std::unique_ptr<PrivateCupsd>(new PrivateCupsd());
    if (!server->configure(queues, why)) return nullptr;
    platform::Result<platform::ChildProcess> child = platform::ChildProcess::start(
        cupsd, {"-f", "-c", (server->root_ / "etc/cupsd.conf").string(), "-s",
                (server->root_ / "etc/cups-files.conf").string()});
    if (!child) {
      why = "cupsd did not start: " + child.error();
      return nullptr;
    }
    server->child_ = std::move(*child);
    // Ready once it lists the queues it was given.
    spooler::CupsSpooler client(server->socket());
    const bool ready = test_support::WaitFor([&] {
      return client.queues().size() == queues.size() || !server->running();
    });
    if (!ready || !server->running()) {
      why = "cupsd did not come up; its log:\n" + ReadWhole(server->root_ / "log/error_log");
      return nullptr;
    }
    return server;
  }

  ~PrivateCupsd() {
    if (child_) {
      // Asked politely first, so that it ends its job processes; then for good.
      kill(child_->pid(), SIGTERM);
      platform::Result<std::optional<platform::ExitStatus>> ended = child_->wait(test_support::kGenerousDeadline);
      if (!ended || !*ended) child_->terminate();
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string socket() const { return (root_ / "cups.sock").string(); }
  fs::path deviceFile(const std::string& queue) const { return root_ / "out" / (queue + ".prn"); }
  fs::path errorLog() const { return root_ / "log/error_log"; }

  bool running() {
    platform::Result<std::optional<platform::ExitStatus>> ended = child_->wait(std::chrono::milliseconds(0));
    return ended && !*ended;
  }

 private:
  PrivateCupsd() = default;

  bool configure(const std::vector<TestQueue>& queues, std::string& why) {
    // Under /tmp rather than the test's own folder: as root, cupsd runs the job's
    // processes as the lp user, who must be able to reach the folder.
    char pattern[] = "/tmp/tessaro-cupsd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      why = "no temporary folder for cupsd";
      return false;
    }
    root_ = pattern;
    fs::permissions(root_, fs::perms(0755));
    for (const char* folder : {"etc", "etc/ppd", "spool", "cache", "state", "tmp", "log", "out", "bin", "bin/daemon",
                               "bin/filter", "bin/backend", "bin/monitor"})
      fs::create_directory(root_ / folder);
    const std::string r = root_.string();
    WriteWhole(root_ / "etc/cupsd.conf",
               "Listen " + socket() +
                   "\n"
                   "LogLevel debug\n"
                   "Browsing No\n"
                   "WebInterface No\n"
                   "DefaultAuthType None\n"
                   "<Policy default>\n"
                   "  <Limit All>\n"
                   "    Order deny,allow\n"
                   "  </Limit>\n"
                   "</Policy>\n");
    WriteWhole(root_ / "etc/cups-files.conf", "ServerRoot " + r + "/etc\nServerBin " + r + "/bin\nRequestRoot " + r +
                                                  "/spool\nCacheDir " + r + "/cache\nStateDir " + r +
                                                  "/state\nTempDir " + r + "/tmp\nErrorLog " + r +
                                                  "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                                                  "/log/page_log\nPrintcap " + r + "/state/printcap\nFileDevice Yes\n");
    // cupsd starts the job's processes through its helper.
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", root_ / "bin/daemon/cups-exec");
    // Raw data needs no filter, and for a file device cupsd then runs no process at all,
    // so the queues name a port monitor that passes the job's bytes on unchanged.
    WriteWhole(root_ / "bin/monitor/passthrough",
               "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat -- \"$6\"; fi\nexec cat\n", fs::perms(0755));

    std::string printers;
    for (const TestQueue& queue : queues) {
      printers += "<Printer " + queue.name + ">\nInfo " + queue.name + "\nDeviceURI file://" +
                  deviceFile(queue.name).string() + "\nState " + (queue.stopped ? "Stopped" : "Idle") +
                  "\nAccepting Yes\nShared No\nPortMonitor passthrough\n</Printer>\n";
      WriteWhole(root_ / "etc/ppd" / (queue.name + ".ppd"), MinimalPpd(queue.makeAndModel));
    }
    WriteWhole(root_ / "etc/printers.conf", printers, fs::perms(0600));
    return true;
  }

  static std::string MinimalPpd(const std::string& makeAndModel) {
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
           "*Product: \"(Test)\"\n*ModelName: \"" +
           makeAndModel + "\"\n*ShortNickName: \"" + makeAndModel + "\"\n*NickName: \"" + makeAndModel +
           "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
           "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
           "*TTRasterizer: Type42\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
           "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n*PageRegion A4/A4: \"\"\n"
           "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
           "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
  }

  fs::path root_;
  std::optional<platform::ChildProcess> child_;
};

// The job's state as the scheduler reports it, asked directly rather than through the
// code under test.
int JobState(const std::string& socket, int job) {
  http_t* http = httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                              nullptr);
  if (http == nullptr) return 0;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const int value = state != nullptr ? ippGetInteger(state, 0) : 0;
  ippDelete(response);
  httpClose(http);
  return value;
}

class CupsSpoolerTest : public testing::Test {
 protected:
  void startScheduler(const std::vector<TestQueue>& queues) {
    std::string why;
    cupsd_ = PrivateCupsd::start(queues, why);
    if (cupsd_ == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;
    spooler_.emplace(cupsd_->socket());
  }

  spooler::SpoolerJobOptions fastPolls() const {
    spooler::SpoolerJobOptions options;
    options.pollInterval = std::chrono::milliseconds(100);
    options.maxPolls = 600;  // a minute
    options.lowerPriority = false;
    return options;
  }

  std::unique_ptr<PrivateCupsd> cupsd_;
  std::optional<spooler::CupsSpooler> spooler_;
};

TEST_F(CupsSpoolerTest, AJobsBytesArriveUnchangedAtTheDevice) {
  startScheduler({{"Office", "HP LaserJet 4250"}, {"Proof", std::string(kModel) + " raw"}});
  if (IsSkipped()) return;

  // Every byte value, and more than one buffer of the connection.
  Bytes data(300000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);

  spooler::SpoolerJob job(*spooler_, fastPolls());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kModel, error), 1) << error;
  for (std::size_t offset = 0; offset < data.size(); offset += 7000) {
    const std::size_t count = std::min<std::size_t>(7000, data.size() - offset);
    ASSERT_EQ(job.WriteSpooler(std::span(data).subspan(offset, count)), 0);
  }
  job.CloseSpoolerJob();

  Entry entry{};
  EXPECT_EQ(job.WaitSpoolerJob(kModel, entry, nullptr), 1) << ReadWhole(cupsd_->errorLog());
  EXPECT_EQ(platform::loadLE<std::int32_t>(entry, 188), 100);
  EXPECT_EQ(platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth), "Waiting...");
  EXPECT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_COMPLETED);

  const std::string printed = ReadWhole(cupsd_->deviceFile("Proof"));
  EXPECT_EQ(printed.size(), data.size());
  EXPECT_TRUE(printed == std::string(data.begin(), data.end()));
  EXPECT_FALSE(fs::exists(cupsd_->deviceFile("Office")));

  // A model no queue was set up for.
  spooler::SpoolerJob other(*spooler_, fastPolls());
  EXPECT_EQ(other.OpenSpoolerJob("EPSON Stylus Pro 7600", error), 0);
  EXPECT_EQ(error, "Printer not found!");
}

TEST_F(CupsSpoolerTest, ADeleteRequestCancelsTheSpooledJob) {
  // The queue is stopped, so the job waits in the spooler until it is cancelled.
  startScheduler({{"Proof", kModel, true}});
  if (IsSkipped()) return;

  spooler::SpoolerJob job(*spooler_, fastPolls());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kModel, error), 1) << error;
  ASSERT_EQ(job.WriteSpooler(Bytes(5000, 0x55)), 0);
  job.CloseSpoolerJob();
  ASSERT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_PENDING);

  Entry entry{};
  entry[180] = kQueueDeleteRequested;
  EXPECT_EQ(job.WaitSpoolerJob(kModel, entry, nullptr), 1);
  EXPECT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_CANCELED);
  EXPECT_FALSE(fs::exists(cupsd_->deviceFile("Proof")));
}

}  // namespace
