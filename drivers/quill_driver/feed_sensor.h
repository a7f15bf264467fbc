#pragma once
// The feed sensor of the "RB" models: a sensor on a serial port reports, as the medium
// moves, its encoder position and a row of presence flags across the width. The plug-in
// blanks the raster where the sensor saw nothing, counts the lines of the object under
// the sensor, and through the line number it gives the print server restarts the page at
// its first row for every object, sending blank lines between objects.
//
// A reader thread fills a ring of sensor readings; the print server's thread masks each
// line with the reading whose position the printed lines have reached. The ring is shared
// under a lock, and the reader is stopped and joined at the end of the page.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/serial_port.h"

namespace quill {

inline constexpr char kFeedSensorSettingsFile[] = "Mimaki-JV4.RB.ini";

struct FeedSensorSettings {
  double sensorDistanceMm = 323.0;   // SENSOR_DISTANCE: from the sensor to the print line
  double encoderResolution = 1266.89;  // ENCODER_RESOLUTION: pulses per millimetre
  int marginRightMm = 20;            // MARGIN_RIGHT: the sensor's first column from the raster's first pixel
  // COM_PORT_NUMBER, or why the value written there names no port.
  platform::Result<int> comPort = 1;
};

// The settings file's lines: a line with "=" sets the first key it names (anywhere in the
// line) to the value after the first "="; other lines and unknown keys are passed over,
// and so are values no sensor has (negative, not a number, distances and margins beyond
// 10 m, resolutions beyond a million pulses a millimetre). A port number that is not a
// whole number from COM1 to COM256 is kept as its refusal, with the reason, so that the
// sensor's port is not opened rather than another port guessed at.
FeedSensorSettings ParseFeedSensorSettings(std::string_view text);

inline constexpr int kSensorFlags = 1024;
inline constexpr std::size_t kMaxSensorRecord = 2047;

// One reading: the encoder count (the decimal number from character 5) and the presence
// flags from character 18 on, forward when character 1 is 'A', else backward from the
// last character.
struct SensorReading {
  long long encoderCount = 0;
  bool present = false;
  std::array<std::uint8_t, kSensorFlags> flags{};
};
SensorReading ParseSensorRecord(std::string_view record);

// Where the sensor's records come from: the next byte, or nothing within the time-out.
// An error ends the reader.
using SensorByteSource = std::function<platform::Result<std::optional<std::uint8_t>>(std::chrono::milliseconds)>;

struct SensorPage {
  int verticalDpi = 0;
  int horizontalDpi = 0;
  int passValue = 0;  // lines the medium moves per pass
  int width = 0;      // pixels
  int height = 0;     // lines of the page
  int bytesPerPixel = 1;
};

class FeedSensor {
 public:
  static constexpr int kRingEntries = 512;

  FeedSensor(const FeedSensorSettings& settings, const SensorPage& page);
  ~FeedSensor();
  FeedSensor(const FeedSensor&) = delete;
  FeedSensor& operator=(const FeedSensor&) = delete;

  // Starts the reader on `source`; without one (the port did not open) no reading ever
  // comes and every line is blank.
  void Start(SensorByteSource source);
  // Stops the reader and waits for it (it notices within one read time-out).
  void Stop();

  // Masks one composed row of page.width x page.bytesPerPixel bytes in place;
  // `linesSent` counts the lines printed so far.
  void Mask(std::span<std::uint8_t> row, int linesSent);
  // The row the print server goes on with, minus 1: the object's lines so far, wrapping at
  // the page height.
  int LineNumber() const;

  int distanceLines() const { return distanceLines_; }
  // Readings the reader has put into the ring so far.
  long long readings() const { return readings_.load(); }

 private:
  struct Entry {
    std::int32_t position = 0;
    bool present = false;
    std::array<std::uint8_t, kSensorFlags> flags{};
  };

  void Read(SensorByteSource source);
  // The next record after STX up to CR; nothing once a stop is asked or the source fails.
  std::optional<std::string> NextRecord(const SensorByteSource& source);

  FeedSensorSettings settings_;
  SensorPage page_;
  int distanceLines_ = 0;
  int marginUnits_ = 0;  // 1/720 inch

  mutable std::mutex ringMutex_;
  std::vector<Entry> ring_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> readings_{0};
  std::thread reader_;

  // The printing side's counters.
  long long entryCounter_ = 0;
  long long lastLogged_ = -1;
  int imageLines_ = 0;
  Entry current_;
};

// The serial port of the sensor as a byte source: 38400 baud, reads in slices of 100 ms.
// Refused, with the reason, when `comPort` names no port or the port does not open.
platform::Result<SensorByteSource> OpenSensorPort(int comPort);

}  // namespace quill
