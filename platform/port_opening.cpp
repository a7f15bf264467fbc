/*
 * Prepares a just-opened port according to the kind of file behind the descriptor. A regular file
 * is emptied for a new job or positioned at its end when opened mid-page. A FIFO opened for a job
 * has leftover bytes taken back. Anything else is left as it is. Only a failure on a regular file
 * is an error, and the FIFO's outcome comes back as a log line.
 */
#include "platform/port_opening.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fifo_drain.h"
#include "platform/system_error_text.h"

namespace platform {
namespace {

Error PortError(std::string_view port, const char* what, int error) {
  return Error{std::string(port) + ": " + systemError(std::string("cannot ") + what, error)};
}

}  // namespace

Result<std::string> ReadyOpenedPort(int fd, PortOpening opening, std::string_view port) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return PortError(port, "examine the port", errno);
  if (S_ISREG(info.st_mode)) {
    if (opening == PortOpening::kMidPage) {
      if (::lseek(fd, 0, SEEK_END) < 0) return PortError(port, "go on at the end of the file", errno);
    } else if (::ftruncate(fd, 0) != 0) {
      return PortError(port, "empty the file of the job before", errno);
    }
    return std::string();
  }
  // Devices, sockets and FIFOs reopened mid-page need nothing done, so there is nothing to log.
  if (!S_ISFIFO(info.st_mode) || opening == PortOpening::kMidPage) return std::string();
  const Result<std::size_t> takenBack = TakeBackFifo(fd);
  if (!takenBack) {
    // Failing to take bytes back still succeeds, so the job goes ahead and the log line carries
    // the warning.
    return std::string(port) + ": " + takenBack.error() +
           "; what a writer before left unread may still reach the printer";
  }
  // An empty FIFO needs no log line.
  if (*takenBack == 0) return std::string();
  return std::string(port) + ": " + std::to_string(*takenBack) + " bytes a writer before left unread were taken back";
}

}  // namespace platform
