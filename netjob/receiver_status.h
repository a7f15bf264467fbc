#pragma once
// What the receiver shows its window: a status text, a code (0 waiting, 2 receiving, -1
// error, -2 job aborted) and the job's progress. The receiver's thread writes it and the
// window's reads it, each whole under one lock. After an error the next texts are added
// behind " - ", so the window keeps showing what went wrong until the next job starts.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace netjob {

inline constexpr std::size_t kStatusTextLength = 199;

enum StatusCode : std::int8_t { kWaiting = 0, kReceiving = 2, kError = -1, kAborted = -2 };

struct StatusSnapshot {
  std::int8_t code = kWaiting;
  std::string text;
  std::int32_t progress = 0;
};

class ReceiverStatus {
 public:
  void Set(std::int8_t code, std::string_view text);
  void SetProgress(std::int32_t percent);
  StatusSnapshot Get() const;

 private:
  mutable std::mutex mutex_;
  StatusSnapshot status_;
};

}  // namespace netjob
