// The feed sensor's settings file ("Mimaki-JV4.RB.ini" beside the print server): the input is
// the file. Every value taken is one a sensor can have, and the port is a port from COM1 to
// COM256 or refused with the reason, never a number that no port has; the reason holds no
// control character, so no log or queue record cuts it short.

#include <algorithm>
#include <cctype>
#include <string>

#include "drivers/quill_driver/feed_sensor.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quill::FeedSensorSettings settings = quill::ParseFeedSensorSettings(fuzz::asText(data, size));
  fuzz::expect(settings.sensorDistanceMm >= 0 && settings.sensorDistanceMm <= 10'000, "a sensor distance past 10 m");
  fuzz::expect(settings.encoderResolution > 0 && settings.encoderResolution <= 1'000'000,
               "an encoder resolution no sensor has");
  fuzz::expect(settings.marginRightMm >= 0 && settings.marginRightMm <= 10'000, "a margin past 10 m");
  if (settings.comPort) {
    fuzz::expect(*settings.comPort >= 1 && *settings.comPort <= 256, "a port number that names no port");
  } else {
    const std::string& why = settings.comPort.error();
    fuzz::expect(why.starts_with("COM_PORT_NUMBER: COM") && why.ends_with(" names no port: they go from COM1 to COM256"),
                 "a port refused without its reason");
    const auto control = [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; };
    fuzz::expect(std::none_of(why.begin(), why.end(), control), "a refusal with a control character in it");
  }
  return 0;
}
