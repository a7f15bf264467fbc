// The feed sensor of the "RB" models: its settings file, its records, and how its
// readings mask the lines and steer the line number, fed through a pseudo-terminal as a
// real sensor's port would be.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/quill_driver/feed_sensor.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "drivers/usb_port/usb_printer_simulator.h"
#include "foundation/records/queue_entry.h"
#include "platform/unique_fd.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::string_view_literals;
using quill::FeedSensor;
using quill::SensorPage;

TEST(FeedSensor, SettingsFileTakesTheKeysItNames) {
  const quill::FeedSensorSettings settings = quill::ParseFeedSensorSettings(
      "; sensor\r\nSENSOR_DISTANCE = 300.5\r\nMARGIN_RIGHT=12\r\nno equals here\r\nCOM_PORT_NUMBER=3\n");
  EXPECT_DOUBLE_EQ(settings.sensorDistanceMm, 300.5);
  EXPECT_EQ(settings.marginRightMm, 12);
  ASSERT_TRUE(settings.comPort.ok()) << settings.comPort.error();
  EXPECT_EQ(*settings.comPort, 3);
  EXPECT_DOUBLE_EQ(settings.encoderResolution, 1266.89);  // the default stays
}

TEST(FeedSensor, SettingsNoSensorHasKeepTheirDefaults) {
  const quill::FeedSensorSettings defaults;
  for (const char* line : {"SENSOR_DISTANCE=inf", "SENSOR_DISTANCE=-3", "SENSOR_DISTANCE=1e300", "ENCODER_RESOLUTION=0",
                           "ENCODER_RESOLUTION=nan", "ENCODER_RESOLUTION=-1266", "MARGIN_RIGHT=-1",
                           "MARGIN_RIGHT=2000000000"}) {
    const quill::FeedSensorSettings settings = quill::ParseFeedSensorSettings(line);
    EXPECT_EQ(settings.sensorDistanceMm, defaults.sensorDistanceMm) << line;
    EXPECT_EQ(settings.encoderResolution, defaults.encoderResolution) << line;
    EXPECT_EQ(settings.marginRightMm, defaults.marginRightMm) << line;
  }
}

// The values COM_PORT_NUMBER may hold: a whole number from 1 to 256 names the sensor's
// port; anything else is refused with the reason and names no port at all. The refusal
// quotes control characters escaped, so that a log cut at a NUL never shows a port.
struct PortNumberCase {
  std::string_view value;
  int port;             // 0: refused
  const char* written;  // as the refusal quotes it
};
const PortNumberCase kPortNumberCases[] = {
    {"2", 2, ""},
    {"256", 256, ""},
    {" 7 \r", 7, ""},  // blanks, and the CR of a file written on Windows
    {"+4", 4, ""},
    {"0", 0, "0"},
    {"257", 0, "257"},
    {"-1", 0, "-1"},
    {"-2147483648", 0, "-2147483648"},
    {"abc", 0, "abc"},
    {"2.5", 0, "2.5"},
    {"3 ; the sensor", 0, "3 ; the sensor"},
    {"2147483649", 0, "2147483649"},                  // past the int range
    {"99999999999999999999999", 0, "99999999999999999999999"},  // past any integer
    {"", 0, ""},
    {"  \r", 0, ""},
    {"3\0x"sv, 0, "3\\x00x"},      // not COM3
    {"3\\x00x", 0, "3\\\\x00x"},  // typed as it is, told from the NUL above
};

std::string Refusal(const char* written) {
  return std::string("COM_PORT_NUMBER: COM") + written + " names no port: they go from COM1 to COM256";
}

TEST(FeedSensor, APortNumberIsAWholeNumberOfAPortOrRefusedWithTheReason) {
  for (const PortNumberCase& c : kPortNumberCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.value << '"');
    const quill::FeedSensorSettings settings =
        quill::ParseFeedSensorSettings("COM_PORT_NUMBER=" + std::string(c.value) + "\nMARGIN_RIGHT=5\n");
    EXPECT_EQ(settings.marginRightMm, 5);
    if (c.port != 0) {
      ASSERT_TRUE(settings.comPort.ok()) << settings.comPort.error();
      EXPECT_EQ(*settings.comPort, c.port);
    } else {
      EXPECT_EQ(settings.comPort.error(), Refusal(c.written));
    }
  }
  // A number given directly is refused as the file's would be.
  const platform::Result<quill::SensorByteSource> source = quill::OpenSensorPort(0);
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error(), Refusal("0"));
}

// A page of an "RB" model reads the settings file beside the program and opens the port it
// names; a value that names no port opens no device at all, rather than the first one.
TEST(FeedSensor, APageOpensOnlyThePortTheSettingsFileNames) {
  for (const PortNumberCase& c : kPortNumberCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.value << '"');
    test_support::ScratchFolder folder;
    folder.writeFile(quill::kFeedSensorSettingsFile,
                     "; sensor\r\nCOM_PORT_NUMBER=" + std::string(c.value) + "\r\n");
    usbport::SimulatedUsbPrinter printer;
    std::vector<int> opened;
    quill::QuillEnvironment environment;
    environment.portBackend = [printer](const std::string&) { return printer.backend(); };
    environment.sensorSettingsFolder = folder.path();
    environment.sensorPort = [&](int comPort) -> platform::Result<quill::SensorByteSource> {
      opened.push_back(comPort);
      return platform::Error{"no sensor in this test"};
    };
    quill::QuillPlugin plugin(environment);
    const quill::RecordBytes record = quill::DefaultRecord("Mimaki JV4-160.RB");
    driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    ASSERT_EQ(plugin.SetPrinterMode(record.data(), separation.data.get()), 0);
    ASSERT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
    ASSERT_EQ(plugin.StartPrinterPage(0, 0, 16, 2, entry.data() + 232), 0);
    plugin.EndPrinterPage();
    EXPECT_EQ(opened, c.port != 0 ? std::vector<int>{c.port} : std::vector<int>{});
  }
}

TEST(FeedSensor, RecordsGiveTheCountAndTheFlagsInTheirOrder) {
  const std::string head = "0A00012345xxxxxxxx";  // 18 characters before the flags
  quill::SensorReading forward = quill::ParseSensorRecord(head + "1100");
  EXPECT_EQ(forward.encoderCount, 12345);
  EXPECT_TRUE(forward.present);
  EXPECT_EQ(std::vector<int>(forward.flags.begin(), forward.flags.begin() + 4), (std::vector<int>{1, 1, 0, 0}));
  std::string backwardRecord = head + "1100";
  backwardRecord[1] = 'B';
  quill::SensorReading backward = quill::ParseSensorRecord(backwardRecord);
  EXPECT_EQ(std::vector<int>(backward.flags.begin(), backward.flags.begin() + 4), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_FALSE(quill::ParseSensorRecord(head + "0000").present);
}

TEST(FeedSensor, WithoutReadingsEveryLineIsBlankButItsMarkers) {
  FeedSensor sensor({}, SensorPage{720, 720, 90, 10, 4, 2});
  std::vector<std::uint8_t> row(20, 9);
  sensor.Mask(row, 0);
  std::vector<std::uint8_t> expected(20, 0);
  expected[0] = 255;
  expected[18] = 255;  // (width - 1) x 2 bytes, minus 0 lines of an object
  EXPECT_EQ(row, expected);
  EXPECT_EQ(sensor.LineNumber(), -1);
}

// A sensor whose records are written into a pseudo-terminal.
class PtySensor {
 public:
  PtySensor() {
    int master = -1, slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    master_ = platform::UniqueFd(master);
    name_ = ::ttyname(slave);
    ::close(slave);
  }
  const std::string& device() const { return name_; }
  void send(const std::string& record) {
    const std::string framed = "noise\x02" + record + "\r";
    EXPECT_EQ(::write(master_.get(), framed.data(), framed.size()), static_cast<ssize_t>(framed.size()));
  }

 private:
  platform::UniqueFd master_;
  std::string name_;
};

TEST(FeedSensor, ReadingsMaskLinesAndRestartTheObjectAtItsFirstRow) {
  PtySensor pty;
  platform::Result<platform::SerialPort> port = platform::SerialPort::open(pty.device(), 38400);
  ASSERT_TRUE(port.ok()) << port.error();
  auto shared = std::make_shared<platform::SerialPort>(std::move(*port));

  // 720 dpi; the sensor distance of 0 mm leaves only half the pass: 2 lines.
  quill::FeedSensorSettings settings;
  settings.sensorDistanceMm = 0;
  settings.marginRightMm = 0;
  settings.encoderResolution = 720 / 25.4;  // one pulse a line
  constexpr int kWidth = 400, kHeight = 3;
  FeedSensor sensor(settings, SensorPage{720, 720, 4, kWidth, kHeight, 1});
  ASSERT_EQ(sensor.distanceLines(), 2);
  sensor.Start([shared](std::chrono::milliseconds timeout) { return shared->readByte(timeout); });

  // The first record sets the offset; the second is at line 0 with the first quarter inch
  // present; the third, five lines on, sees nothing.
  const std::string head = "0A";
  auto record = [&](int count, const std::string& flags) {
    std::string digits = std::to_string(count);
    return head + std::string(3, '0') + digits + std::string(13 - digits.size(), 'x') + flags;
  };
  pty.send(record(100, "0"));
  pty.send(record(100, "1"));
  pty.send(record(105, "0"));

  ASSERT_TRUE(test_support::WaitFor([&] { return sensor.readings() == 3; }));

  // Entry 0 holds no reading: lines are blank until the printed lines pass the position
  // of the next entry (the sensor distance), and then entry 1, without presence, too.
  std::vector<std::uint8_t> row(kWidth, 200);
  std::vector<int> present;
  for (int linesSent = 0; linesSent < 8; ++linesSent) {
    row.assign(kWidth, 200);
    sensor.Mask(row, linesSent);
    present.push_back(row[1] == 200 ? 1 : 0);
    if (row[1] == 200) {
      // Within the object: the first quarter inch (one flag, 180 pixels) prints.
      EXPECT_EQ(row[179], 200);
      EXPECT_EQ(row[180], 0);
    }
  }
  EXPECT_EQ(present, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1}));
  // Three lines of the object on a page of three: the server goes on with row 0 again.
  EXPECT_EQ(sensor.LineNumber(), -1);
  sensor.Stop();
}

// A damaged record whose count lies beyond any line the printer can reach is never
// reached: the object under the sensor goes on printing instead of ending at once.
TEST(FeedSensor, AReadingBeyondEveryLineIsNeverReached) {
  quill::FeedSensorSettings settings;
  settings.sensorDistanceMm = 0;
  settings.marginRightMm = 0;
  settings.encoderResolution = 720 / 25.4;  // one pulse a line
  FeedSensor sensor(settings, SensorPage{720, 720, 4, 400, 100, 1});
  auto record = [](long long count, char flag) {
    std::string text = "0A000" + std::to_string(count);
    text.resize(18, 'x');
    return "\x02" + text + std::string(1, flag) + "\r";
  };
  const std::string sent = record(100, '0') + record(100, '1') + record(9'000'000'000'000'000'000, '0');
  std::size_t next = 0;
  sensor.Start([&](std::chrono::milliseconds) -> platform::Result<std::optional<std::uint8_t>> {
    if (next < sent.size()) return std::optional<std::uint8_t>(static_cast<std::uint8_t>(sent[next++]));
    return std::optional<std::uint8_t>();
  });
  ASSERT_TRUE(test_support::WaitFor([&] { return sensor.readings() == 3; }));
  std::vector<std::uint8_t> row(400);
  std::vector<int> present;
  for (int linesSent = 0; linesSent < 12; ++linesSent) {
    row.assign(row.size(), 200);
    sensor.Mask(row, linesSent);
    present.push_back(row[1] == 200 ? 1 : 0);
  }
  EXPECT_EQ(present, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
  sensor.Stop();
}

}  // namespace
