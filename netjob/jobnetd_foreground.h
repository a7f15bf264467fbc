#pragma once
// jobnetd without a display: the receiver serves jobs into the destination folder until
// SIGTERM or SIGINT, telling its status changes on standard error and in the debug log.
// Where no destination was ever chosen it takes DefaultDestination().

#include <filesystem>
#include <optional>
#include <string>

namespace netjob {

inline constexpr int kExitNoDestination = 2;
inline constexpr int kExitNoListener = 3;

struct ForegroundOptions {
  std::optional<std::string> destination;  // --dest: an existing absolute folder, stored as DestDir
  std::filesystem::path programFolder;
};

// The exit code: 0 after a signal (or at once when another instance runs), 2 when the
// destination given, or the default one, is no usable folder, 3 when the listening socket
// cannot be opened.
int RunForeground(const ForegroundOptions& options);

}  // namespace netjob
