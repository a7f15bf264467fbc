/*
 * Holds the window's status under one lock, each call taking or giving it whole.
 */
#include "netjob/receiver_status.h"

#include "platform/byte_order.h"

namespace netjob {

void ReceiverStatus::Set(std::int8_t code, std::string_view text) {
  std::lock_guard lock(mutex_);
  // While the stored code is kError, "Disk full" followed by "Waiting" gives "Disk full -
  // Waiting", cut at a character boundary to kStatusTextLength bytes.
  std::string joined = status_.code == kError ? status_.text + " - " + std::string(text) : std::string(text);
  status_.text = std::string(platform::cutAtCharBoundary(joined, kStatusTextLength));
  status_.code = code;
}

void ReceiverStatus::SetProgress(std::int32_t percent) {
  std::lock_guard lock(mutex_);
  status_.progress = percent;
}

StatusSnapshot ReceiverStatus::Get() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace netjob
