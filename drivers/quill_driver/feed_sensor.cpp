/*
 * Turns the feed sensor's settings and serial records into masks of the raster. Start runs Read on
 * its own thread, which frames records with NextRecord, decodes them with ParseSensorRecord and
 * stores flags and line positions in the ring under ringMutex_. Mask, on the printing thread,
 * blanks each row by the entry at entryCounter_ and steps on once the printed lines pass the next
 * entry's position.
 */
#include "drivers/quill_driver/feed_sensor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "foundation/log/debug_log.h"
#include "platform/port_devices.h"

namespace quill {
namespace {

constexpr char kStx = 0x02;
constexpr char kCr = 0x0D;
constexpr std::size_t kFlagsStart = 18;
constexpr std::size_t kCountStart = 5;
constexpr auto kReadSlice = std::chrono::milliseconds(100);
// What a sensor's settings can be; a value beyond (a damaged file, "inf") keeps the
// default, so that no line count derived from it overflows.
constexpr double kMaxSensorMm = 10'000;
constexpr double kMaxEncoderResolution = 1'000'000;  // pulses per millimetre

// Skips leading blanks and parses the number found there, ignoring what follows; no number, or one
// out of range, gives the fallback: " 12.5 mm" gives 12.5.
double RealAfter(std::string_view value, double fallback) {
  double parsed = 0;
  const char* first = value.data();
  while (first != value.data() + value.size() && (*first == ' ' || *first == '\t')) ++first;
  auto [end, error] = std::from_chars(first, value.data() + value.size(), parsed);
  (void)end;
  return error == std::errc() ? parsed : fallback;
}

int IntAfter(std::string_view value, int fallback) {
  int parsed = 0;
  const char* first = value.data();
  while (first != value.data() + value.size() && (*first == ' ' || *first == '\t')) ++first;
  auto [end, error] = std::from_chars(first, value.data() + value.size(), parsed);
  (void)end;
  return error == std::errc() ? parsed : fallback;
}

platform::Result<int> SensorPortNumber(std::string_view value) {
  platform::Result<int> port = platform::ParsePortNumber("COM", value);
  if (!port) return platform::Error{"COM_PORT_NUMBER: " + port.error()};
  return port;
}

}  // namespace

FeedSensorSettings ParseFeedSensorSettings(std::string_view text) {
  FeedSensorSettings settings;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view value = line.substr(equals + 1);
    // Keys are tried in this order, on either side of the '='; a repeated key keeps the last value
    // accepted.
    if (line.find("SENSOR_DISTANCE") != std::string_view::npos) {
      const double distance = RealAfter(value, settings.sensorDistanceMm);
      if (distance >= 0 && distance <= kMaxSensorMm) settings.sensorDistanceMm = distance;
    } else if (line.find("ENCODER_RESOLUTION") != std::string_view::npos) {
      const double resolution = RealAfter(value, settings.encoderResolution);
      if (resolution > 0 && resolution <= kMaxEncoderResolution) settings.encoderResolution = resolution;
    } else if (line.find("MARGIN_RIGHT") != std::string_view::npos) {
      const int margin = IntAfter(value, settings.marginRightMm);
      if (margin >= 0 && margin <= kMaxSensorMm) settings.marginRightMm = margin;
    }
    else if (line.find("COM_PORT_NUMBER") != std::string_view::npos)
      settings.comPort = SensorPortNumber(value);
  }
  return settings;
}

SensorReading ParseSensorRecord(std::string_view record) {
  SensorReading reading;
  // The count ends at the first non-digit; with no digits it stays 0.
  if (record.size() > kCountStart) {
    std::string_view digits = record.substr(kCountStart);
    std::from_chars(digits.data(), digits.data() + digits.size(), reading.encoderCount);
  }
  // Records of 18 characters or fewer carry no flags, so the line is blanked.
  if (record.size() <= kFlagsStart) return reading;
  const bool forward = record.size() > 1 && record[1] == 'A';
  // Example: a 1,100-character record has 1,082 flag characters, of which 1,024 are taken; read
  // backward, flag 0 is the last character.
  const std::size_t count = std::min<std::size_t>(record.size() - kFlagsStart, kSensorFlags);
  for (std::size_t i = 0; i < count; ++i) {
    const char flag = forward ? record[kFlagsStart + i] : record[record.size() - 1 - i];
    reading.flags[i] = flag == '1' ? 1 : 0;
    if (flag == '1') reading.present = true;
  }
  return reading;
}

FeedSensor::FeedSensor(const FeedSensorSettings& settings, const SensorPage& page)
    : settings_(settings), page_(page), ring_(kRingEntries) {
  // Example: 720 dpi and 323 mm give 9,155 lines, plus 90 for a pass value of 180.
  distanceLines_ = static_cast<int>(std::trunc(page.verticalDpi * settings.sensorDistanceMm / 25.4)) + page.passValue / 2;
  marginUnits_ = static_cast<int>(std::trunc(settings.marginRightMm * 720 / 25.4));
  // The first reading goes to entry 1 with this same position; seeding it keeps Mask on the empty
  // entry 0, blanking every line, until more than distanceLines_ lines are sent, even before any
  // reading arrives.
  ring_[1].position = distanceLines_;
}

FeedSensor::~FeedSensor() { Stop(); }

void FeedSensor::Start(SensorByteSource source) {
  if (!source) return;
  if (settings_.comPort) LogPrintf("COM Port %d opened\r\n", *settings_.comPort);
  LogPrintf("SENSOR_DISTANCE    %8.2f (linee )\r\n", static_cast<double>(distanceLines_));
  // Logged back after truncation: 20 mm, stored as 566 units, logs as 19.
  LogPrintf("MARGIN_RIGHT       %d (mm)\r\n", static_cast<int>(marginUnits_ * 25.4 / 720));
  LogPrintf("ENCODER_RESOLUTION %8.2f (impulsi al mm)\r\n", settings_.encoderResolution);
  LogPrintf("\r\nInizializzazione completata\r\n");
  // The previous reader must have been joined by Stop, as assigning over a joinable std::thread
  // calls std::terminate.
  stop_ = false;
  reader_ = std::thread([this, source = std::move(source)] { Read(source); });
}

void FeedSensor::Stop() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

std::optional<std::string> FeedSensor::NextRecord(const SensorByteSource& source) {
  std::string record;
  bool inRecord = false;
  // Bytes before an STX are skipped, and an STX inside a record starts it over.
  while (!stop_) {
    platform::Result<std::optional<std::uint8_t>> next = source(kReadSlice);
    if (!next) {
      LogPrintf("Feed sensor: %s\r\n", next.error().c_str());
      return std::nullopt;
    }
    if (!*next) continue;  // no character: look at the stop request again
    const char c = static_cast<char>(**next);
    if (c == kStx) {
      inRecord = true;
      record.clear();
    } else if (!inRecord) {
      continue;
    } else if (c == kCr) {
      return record;
    } else if (record.size() == kMaxSensorRecord) {
      // Longer than any record: dropped, and the next STX starts over.
      inRecord = false;
    } else {
      record.push_back(c);
    }
  }
  return std::nullopt;
}

void FeedSensor::Read(SensorByteSource source) {
  // The first reading's line count is the zero from which positions count.
  std::optional<double> yOffset;
  // Entries wrap every 512 readings and the reader never waits for Mask, so older readings are
  // overwritten.
  for (long long i = 1; !stop_; ++i) {
    const std::optional<std::string> record = NextRecord(source);
    if (!record) break;
    const SensorReading reading = ParseSensorRecord(*record);
    // Example: 1,266,890 counts at 1,266.89 pulses a millimetre are 1,000 mm, 28,346 lines at 720
    // dpi.
    const double lines =
        std::trunc(static_cast<double>(reading.encoderCount) * page_.verticalDpi / (settings_.encoderResolution * 25.4));
    if (!yOffset) {
      yOffset = lines;
      LogPrintf("__ Y offset = %.0f\r\n", *yOffset);
    }
    // A count the printed lines cannot reach (a damaged record) stands beyond them.
    const double position = std::trunc(lines - *yOffset + distanceLines_);
    std::lock_guard lock(ringMutex_);
    Entry& entry = ring_[static_cast<std::size_t>(i % kRingEntries)];
    entry.present = reading.present;
    entry.flags = reading.flags;
    entry.position = static_cast<std::int32_t>(std::clamp<double>(position, INT32_MIN, INT32_MAX));
    ++readings_;
  }
}

void FeedSensor::Mask(std::span<std::uint8_t> row, int linesSent) {
  const std::size_t bpp = static_cast<std::size_t>(std::max(page_.bytesPerPixel, 1));
  const int width = std::max(page_.width, 1);
  std::int32_t nextPosition = 0;
  {
    std::lock_guard lock(ringMutex_);
    // Copied under the lock, as the reader may overwrite the ring while the row is masked.
    current_ = ring_[static_cast<std::size_t>(entryCounter_ % kRingEntries)];
    nextPosition = ring_[static_cast<std::size_t>((entryCounter_ + 1) % kRingEntries)].position;
  }
  if (entryCounter_ != lastLogged_) {
    std::string flags(79, '.');
    for (std::size_t i = 0; i < flags.size(); ++i)
      if (current_.flags[i] != 0) flags[i] = 'X';
    LogPrintf("%s\r\n", flags.c_str());
    lastLogged_ = entryCounter_;
  }
  if (!current_.present) {
    if (imageLines_ > 0) LogPrintf("==== Fine immagine ====\r\n");
    // Resetting the count makes LineNumber start over for the next object.
    imageLines_ = 0;
    std::fill(row.begin(), row.end(), 0);
  } else {
    if (imageLines_ == 0) LogPrintf("==== Inizio immagine ====\r\n");
    ++imageLines_;
    const int hdpi = std::max(page_.horizontalDpi, 1);
    // Example: 566 units at 360 dpi give 283 pixels; capping at width - 1 leaves at least one
    // pixel.
    const int margin = std::min(hdpi * marginUnits_ / 720, width - 1);
    auto zeroPixel = [&](int pixel) {
      const std::size_t at = static_cast<std::size_t>(pixel) * bpp;
      if (at + bpp <= row.size()) std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), bpp, 0);
    };
    for (int pixel = 0; pixel < margin; ++pixel) zeroPixel(pixel);
    // One flag covers a quarter inch: 180 pixels at 720 dpi.
    const int step = 720 / hdpi;
    for (int p = 0; margin + p < width; ++p) {
      // Example: at 360 dpi the step is 2, so each flag covers 90 pixels past the margin.
      const int flag = step * p / 180;
      if (flag >= kSensorFlags || current_.flags[static_cast<std::size_t>(flag)] == 0) zeroPixel(margin + p);
    }
  }
  // At most one entry is passed per row, however many positions the printed lines have overtaken.
  if (nextPosition < linesSent) ++entryCounter_;
  // Markers the printer needs to see a line: the first byte and, moving through four
  // places, one near the end.
  if (!row.empty()) row[0] = 255;
  // Example: width 1,000, one byte a pixel, fifth object line: byte 999 - 1 = 998.
  const long long marker = static_cast<long long>(width - 1) * static_cast<long long>(bpp) - imageLines_ % 4;
  if (marker >= 0 && static_cast<std::size_t>(marker) < row.size()) row[static_cast<std::size_t>(marker)] = 255;
}

// Example: with height 1,000 it gives -1 before any object line and 0 after 1,001 lines.
int FeedSensor::LineNumber() const { return (page_.height > 0 ? imageLines_ % page_.height : 0) - 1; }

platform::Result<SensorByteSource> OpenSensorPort(int comPort) {
  constexpr int kSensorBaud = 38400;
  LogPrintf("hCom: COM number %d\r\n", comPort);
  if (platform::Status named = platform::CheckPortNumber("COM", comPort); !named)
    return platform::Error{"COM_PORT_NUMBER: " + named.error()};
  platform::Result<platform::SerialPort> opened =
      platform::SerialPort::open(platform::SerialDevicePath(comPort), kSensorBaud);
  if (!opened) return platform::Error{opened.error()};
  // Through the shared_ptr the lambda stays copyable, as std::function requires, and the port
  // lives as long as any copy of the source.
  auto port = std::make_shared<platform::SerialPort>(std::move(*opened));
  LogPrintf("hCom: 0x%X\r\n", static_cast<unsigned>(port->fd()));
  return SensorByteSource([port](std::chrono::milliseconds timeout) { return port->readByte(timeout); });
}

}  // namespace quill
