#pragma once
// The text of a failed system call: what was being done and the system's reason.

#include <cstring>
#include <string>

namespace platform {

inline std::string systemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace platform
