#pragma once
// The spool command service's settings, under SOFTWARE\QVR\svcnetd: the port it listens
// on (Port, default 51470) and the one IPv4 address it listens on (ListenAddress; empty or
// missing: every address of the machine).

#include <cstdint>
#include <string>

#include "foundation/spool_client/spool_protocol.h"

namespace spoolsvc {

inline constexpr char kSpoolServiceSettingsKey[] = R"(SOFTWARE\QVR\svcnetd)";

struct SpoolServiceSettings {
  std::uint16_t port = spool_protocol::kDefaultPort;
  std::string listenAddress;
};

SpoolServiceSettings ReadSpoolServiceSettings();

}  // namespace spoolsvc
