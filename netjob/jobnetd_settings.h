#pragma once
// jobnetd's settings, under Software\Qvr\jobnetd\Settings: the destination folder (DestDir),
// the port it listens on (Port, default 51471) and the pause after an error (ErrorPauseMs,
// default 10000, so that tests can shorten it).

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace netjob {

inline constexpr char kJobnetdSettingsKey[] = R"(Software\Qvr\jobnetd\Settings)";

struct JobnetdSettings {
  std::string destination;
  std::uint16_t port = kDefaultPortValue;
  std::chrono::milliseconds errorPause{10000};

  static constexpr std::uint16_t kDefaultPortValue = 51471;
};

JobnetdSettings ReadJobnetdSettings();
// The destination taken where none was chosen and nobody can be asked (no display):
// <data folder>/NetJobs.
std::string DefaultDestination();
platform::Status StoreDestination(const std::string& folder);

}  // namespace netjob
