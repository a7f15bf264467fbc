/*
 * Runs a cupsd of the test's own. start() checks for the binary and has configure() lay out a
 * private tree under /tmp with cupsd.conf, cups-files.conf, one PPD and printers.conf entry per
 * queue, and a passthrough port monitor. It then starts cupsd in the foreground on those files and
 * waits until a CUPS client on the private socket lists every queue. Each failure leaves a reason
 * in `why` and returns null, and the destructor stops the process and removes the tree.
 */
#include "tests/support/private_cupsd.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "foundation/spooler/cups_spooler.h"
#include "tests/support/file_contents.h"
#include "tests/support/wait_for.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

void WriteWhole(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

std::string MinimalPpd(const std::string& makeAndModel) {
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

}  // namespace

std::unique_ptr<PrivateCupsd> PrivateCupsd::start(const std::vector<TestQueue>& queues, std::string& why) {
  std::string cupsd = "/usr/sbin/cupsd";
  // This check comes before any folder is made, so a missing cupsd leaves nothing to clean up.
  if (access(cupsd.c_str(), X_OK) != 0) {
    why = "cupsd is not installed (Debian package cups-daemon)";
    return nullptr;
  }
  auto server = std::unique_ptr<PrivateCupsd>(new PrivateCupsd());
  // Returning null here destroys the object, and its destructor removes whatever folder
  // configure() made.
  if (!server->configure(queues, why)) return nullptr;
  // -f keeps cupsd in the foreground, so the child process is the scheduler itself. -c and -s
  // point it at the private cupsd.conf and cups-files.conf.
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
  // The wait also ends once cupsd has exited, so a scheduler that dies at start does not hold the
  // test until the deadline.
  const bool ready = test_support::WaitFor([&] {
    return client.queues().size() == queues.size() || !server->running();
  });
  // Both checks are needed. A timeout leaves `ready` false, and a cupsd that exited ends the wait
  // with `ready` true. The error log under the private root tells which happened.
  if (!ready || !server->running()) {
    why = "cupsd did not come up; its log:\n" + test_support::FileContents(server->root_ / "log/error_log");
    return nullptr;
  }
  return server;
}

PrivateCupsd::~PrivateCupsd() {
  if (child_) {
    // Asked politely first, so that it ends its job processes; then for good.
    kill(child_->pid(), SIGTERM);
    // After SIGTERM, cupsd gets up to the generous deadline to exit. A failed wait, or one that
    // finds it still running, leads to terminate().
    platform::Result<std::optional<platform::ExitStatus>> ended = child_->wait(test_support::kGenerousDeadline);
    if (!ended || !*ended) child_->terminate();
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ignored);
}

bool PrivateCupsd::running() {
  // A zero-length wait only polls. No exit status yet means the process is still up, and a failed
  // wait counts as not running.
  platform::Result<std::optional<platform::ExitStatus>> ended = child_->wait(std::chrono::milliseconds(0));
  return ended && !*ended;
}

bool PrivateCupsd::configure(const std::vector<TestQueue>& queues, std::string& why) {
  // Under /tmp rather than the test's own folder: as root, cupsd runs the job's
  // processes as the lp user, who must be able to reach the folder.
  char pattern[] = "/tmp/tessaro-cupsd-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the new folder's name.
  if (mkdtemp(pattern) == nullptr) {
    why = "no temporary folder for cupsd";
    return false;
  }
  root_ = pattern;
  // mkdtemp creates the folder for its owner alone; 0755 lets the lp user reach into it.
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

  // Each queue's device is its file in the root's out folder, as deviceFile() names it. A stopped
  // queue is written as Stopped so its jobs wait.
  std::string printers;
  for (const TestQueue& queue : queues) {
    // The passthrough script given as PortMonitor cats the job file named in its sixth argument,
    // or standard input when there is none.
    printers += "<Printer " + queue.name + ">\nInfo " + queue.name + "\nDeviceURI file://" +
                deviceFile(queue.name).string() + "\nState " + (queue.stopped ? "Stopped" : "Idle") +
                "\nAccepting Yes\nShared No\nPortMonitor passthrough\n</Printer>\n";
    // The PPD file carries the queue's name, which is how cupsd pairs it with the printer entry.
    WriteWhole(root_ / "etc/ppd" / (queue.name + ".ppd"), MinimalPpd(queue.makeAndModel));
  }
  // printers.conf is written last, readable by its owner only.
  WriteWhole(root_ / "etc/printers.conf", printers, fs::perms(0600));
  return true;
}

}  // namespace test_support
