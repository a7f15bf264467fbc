#pragma once
// A CUPS scheduler of the test's own: it listens on a private socket with a private
// configuration in a folder under /tmp, its queues write into files of that folder, and
// it is ended (and its folder removed) when the object goes, also when a test fails
// half-way. Where cupsd cannot run, start() says why, and the test skips with it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace test_support {

// A queue of the private scheduler: its printer model comes from a minimal PPD (a queue
// without one always says "Local Raw Printer"), its device is a file.
struct TestQueue {
  std::string name;
  std::string makeAndModel;
  bool stopped = false;  // a stopped queue keeps its jobs waiting
};

class PrivateCupsd {
 public:
  // Null with the reason in `why` when the scheduler cannot run here.
  static std::unique_ptr<PrivateCupsd> start(const std::vector<TestQueue>& queues, std::string& why);
  ~PrivateCupsd();

  std::string socket() const { return (root_ / "cups.sock").string(); }
  std::filesystem::path deviceFile(const std::string& queue) const { return root_ / "out" / (queue + ".prn"); }
  std::filesystem::path errorLog() const { return root_ / "log/error_log"; }
  bool running();

 private:
  PrivateCupsd() = default;
  bool configure(const std::vector<TestQueue>& queues, std::string& why);

  std::filesystem::path root_;
  std::optional<platform::ChildProcess> child_;
};

}  // namespace test_support
