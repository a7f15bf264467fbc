#pragma once
// A pseudo-terminal pair standing in for a serial line: a program opens the device of the
// far end as it opens a serial port, and what it writes arrives on `controller()`, where a
// simulated device answers.
//
// The pair keeps a descriptor of the far end open for its whole life, in raw mode: the line
// stays up while the program closes and reopens its port, and nothing the simulated device
// sends before the port is opened is echoed or edited by the line discipline.

#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

class PseudoTerminal {
 public:
  static Result<PseudoTerminal> open();

  // The simulated device's side: read what the program sent, write what it will receive.
  // Non-blocking.
  int controller() const { return controller_.get(); }
  // The device path the program opens (map it as COMn).
  const std::string& devicePath() const { return devicePath_; }

 private:
  PseudoTerminal(UniqueFd controller, UniqueFd line, std::string devicePath)
      : controller_(std::move(controller)), line_(std::move(line)), devicePath_(std::move(devicePath)) {}

  UniqueFd controller_;
  UniqueFd line_;
  std::string devicePath_;
};

}  // namespace platform
