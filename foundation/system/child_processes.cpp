#include "foundation/system/child_processes.h"

#include <chrono>
#include <string_view>

namespace {

// No caller expects a child to pause for long in the middle of an answer; a bounded wait
// keeps a hung child from hanging its parent.
constexpr std::chrono::milliseconds kReadTimeout{60'000};

}  // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  platform::Result<ChildProcess> started =
      ChildProcess::start(program, arguments, platform::ChildOptions{.pipeInput = true, .pipeOutput = true});
  if (!started) return nullptr;
  return std::make_unique<ChildProcess>(std::move(started).value());
}

std::size_t ReadChildProcess(ChildProcess& process, void* buffer, std::size_t n) {
  if (n == 0) return 0;
  platform::Result<std::size_t> received = process.read(static_cast<char*>(buffer), n, kReadTimeout);
  return received && received.value() == n ? n : 0;
}

std::size_t WriteChildProcess(ChildProcess& process, const void* buffer, std::size_t n) {
  platform::Result<std::size_t> written = process.write(std::string_view(static_cast<const char*>(buffer), n));
  return written ? written.value() : 0;
}

void CloseChildProcess(ChildProcess& process) {
  process.closeInput();
  process.closeOutput();
  process.terminate();
}
