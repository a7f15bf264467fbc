/*
 * Opens a pseudo-terminal pair. The controller comes from posix_openpt, is granted, unlocked and
 * named, and the far end is then opened by that name and switched to raw mode. Each step's failure
 * returns an error, and any descriptors already opened are closed by their UniqueFd as the
 * function returns.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace platform {

Result<PseudoTerminal> PseudoTerminal::open() {
  // O_NOCTTY keeps the pair from becoming this process's controlling terminal, and O_NONBLOCK
  // makes the controller non-blocking.
  UniqueFd controller(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!controller) return Error{std::string("cannot open a pseudo-terminal: ") + std::strerror(errno)};
  if (::grantpt(controller.get()) != 0 || ::unlockpt(controller.get()) != 0)
    return Error{std::string("cannot unlock the pseudo-terminal: ") + std::strerror(errno)};
  // ptsname_r fails rather than truncating when the name does not fit in these 128 bytes.
  char name[128] = {};
  if (::ptsname_r(controller.get(), name, sizeof name) != 0)
    return Error{std::string("cannot name the pseudo-terminal: ") + std::strerror(errno)};

  UniqueFd line(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!line) return Error{std::string("cannot open ") + name + ": " + std::strerror(errno)};
  termios settings{};
  // Unlike the errors above, these two messages carry no errno text.
  if (::tcgetattr(line.get(), &settings) != 0) return Error{std::string("cannot read the line settings of ") + name};
  ::cfmakeraw(&settings);
  if (::tcsetattr(line.get(), TCSANOW, &settings) != 0)
    return Error{std::string("cannot set the line settings of ") + name};
  return PseudoTerminal(std::move(controller), std::move(line), name);
}

}  // namespace platform
