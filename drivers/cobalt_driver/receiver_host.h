#pragma once
// The host of the network job receiver each model sends to, kept as the model's 64-byte
// port settings. An empty host means the receiver on this computer, which the plug-in
// starts itself.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace cobalt {

inline constexpr std::size_t kHostFieldSize = 64;

// The stored host; empty when none (or none of the field's size) is stored.
std::string ReadReceiverHost(std::string_view model);
// As ReadReceiverHost, for a job: a settings file that is there but cannot be read is its
// reason, naming the file, never this computer's receiver, which the file may not name.
platform::Result<std::string> ReadReceiverHostOrError(std::string_view model);
// Stores `host` cut to 63 bytes at a character boundary.
platform::Status StoreReceiverHost(std::string_view model, std::string_view host);

// The port dialog as plain logic: it shows the stored host, takes the edited text on OK,
// and stores the host after OK and after Cancel alike (then unchanged).
class ReceiverHostSetup {
 public:
  explicit ReceiverHostSetup(std::string model) : model_(std::move(model)), host_(ReadReceiverHost(model_)) {}

  const std::string& host() const { return host_; }
  void Accept(std::string_view edited) { host_ = std::string(edited); }
  platform::Status Store() const { return StoreReceiverHost(model_, host_); }

 private:
  std::string model_;
  std::string host_;
};

}  // namespace cobalt
