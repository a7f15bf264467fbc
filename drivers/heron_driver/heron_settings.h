#pragma once
// What heron_driver keeps in the settings store besides its record: each model's port
// settings (a 65-byte value under the model's name in the IOSetup key: the printer's host
// name, NUL-terminated, and the port kind) and the two job switches under SOFTWARE\QVR.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace heron {

enum PortKind : int { kParallelPort = 0, kNetworkPort = 1 };
inline constexpr std::size_t kPortSettingsSize = 65;
inline constexpr std::size_t kMaxHostLength = 63;

struct PortSettings {
  std::string host;  // at most 63 bytes; empty for the parallel port
  int kind = kParallelPort;
  bool operator==(const PortSettings&) const = default;
};

std::array<std::uint8_t, kPortSettingsSize> EncodePortSettings(const PortSettings& settings);
// A value of another size reads as the parallel port.
PortSettings DecodePortSettings(std::span<const std::uint8_t> value);

PortSettings ReadPortSettings(std::string_view model);
// As ReadPortSettings, for a job: a settings file that is there but cannot be read is its
// reason, naming the file, never the parallel port the file may not name.
platform::Result<PortSettings> ReadJobPortSettings(std::string_view model);
platform::Status WritePortSettings(std::string_view model, const PortSettings& settings);

// The models that take the raw byte stream on the network instead of an LPD queue.
bool TakesRawNetworkStream(std::string_view model);

// The job switches: PackBits (0 uncompressed, 2 the run-scanning encoder, any other value
// the streaming encoder; default 1) and the sender thread (nonzero: lines are queued to
// it; default 0). A value stored by older versions under its former name is taken and
// stored under the current name.
struct JobSwitches {
  std::uint32_t packBits = 1;
  std::uint32_t multiThread = 0;
};
JobSwitches ReadJobSwitches();

}  // namespace heron
