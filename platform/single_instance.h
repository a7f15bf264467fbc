#pragma once
// Keeps one instance of a program (or of any named activity) per user: the holder of a
// name keeps an exclusive flock on <tempFolder()>/<name>.lock. The kernel drops the lock
// when the holder ends, however it ends, so a crash never leaves the name taken.
//
// The lock file is close-on-exec, so programs started by the holder do not keep the name
// after the holder is gone. The file itself stays; removing it would let a newcomer lock
// a fresh file while an old holder still locks the removed one.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance() { release(); }
  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this object now holds `name`, false when another holder (in this or another
  // process) has it. An error for a name that is not a single file name (empty, ".", "..",
  // or holding a separator), when the object already holds a name, or when the lock file
  // cannot be opened.
  Result<bool> tryAcquire(std::string_view name);

  // Gives the name up; nothing happens when none is held.
  void release();

  bool holds() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
