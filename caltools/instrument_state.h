#pragma once
// The measuring-instrument layer's one state, shared by its files. Tests reset it between
// cases and inject the clock and the pauses the protocols make.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/serial_port.h"

namespace caltools {

inline constexpr int kSpectroReplySize = 400;

// Where the layer reads the time and waits. The wall clock gives seconds (the age of a
// white calibration); `sleep` makes the pauses an instrument needs between commands.
struct SpectroClock {
  std::function<std::int64_t()> nowSeconds;
  std::function<void(std::chrono::milliseconds)> sleep;
};
SpectroClock SystemSpectroClock();

struct SpectroWhite {
  bool on = false;
  float Y = 0, x = 0, y = 0, L = 0, a = 0, b = 0;  // the captured white reference
  float kY = 1, kL = 1;                            // derived when switched on
};

struct SpectroReading {
  float X = 0, Y = 0, Z = 0, x = 0, y = 0, L = 0, a = 0, b = 0;
  std::array<float, 36> raw{};  // a library instrument's last emission spectrum
};

struct SpectroTransport {
  std::optional<platform::SerialPort> port;
  int normalTimeoutMs = 500;
  int longTimeoutMs = 3000;
  int appliedTimeoutMs = 500;
  int commandDelayMs = 0;
  std::array<char, kSpectroReplySize> reply{};
};

struct SpectroState {
  int kind = -1;
  int mode = -1;        // no caller passes -1, so the first open always counts as a new mode
  int openMarker = 0;   // 0 closed, the port's descriptor for a serial kind
  bool trace = false;
  int readingsLeft = 0;
  int readingsPerCalibration = 81;
  std::int64_t calibrationTime = 0;
  bool zeroCalibrated = false;
  int lastError = 0;
  SpectroTransport transport;
  SpectroReading reading;
  SpectroWhite white;
  SpectroClock clock = SystemSpectroClock();
};

// The layer's state. Valid for the life of the process.
SpectroState& spectroState();

// Closes any open port and returns every value to its start, the clock to the system's.
void ResetSpectroState();
void SetSpectroClock(SpectroClock clock);

}  // namespace caltools
