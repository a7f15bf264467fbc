// Answers read from USB and serial device ports: the input is one answer, read as the
// answer to the vendor status request (through the USB port layer, in both flavours), as
// usblp's device ID answer with the model it names, and as what the feed sensor's serial
// port sends while the rows of a page are masked. Status codes and head counts are bytes,
// a model is a part of its device ID, and a masked row keeps its size.

#include <algorithm>
#include <future>
#include <vector>

#include "drivers/quill_driver/feed_sensor.h"
#include "drivers/usb_port/usb_answers.h"
#include "drivers/usb_port/usb_flavours.h"
#include "drivers/usb_port/usb_port.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A printer whose status port answers every request with the input.
class AnsweringBackend final : public usbport::UsbPortBackend {
 public:
  explicit AnsweringBackend(std::vector<std::uint8_t> answer) : answer_(std::move(answer)) {}

  std::optional<std::string> findDataInterface(UsbFlavour) override { return std::nullopt; }
  std::optional<std::string> findStatusInterface(UsbFlavour) override { return "status"; }
  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> openData(const std::string&, usbport::UsbOpenMode) override {
    return platform::Error{"no data port"};
  }
  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> openStatus(const std::string&) override {
    return std::unique_ptr<usbport::UsbStatusChannel>(new Channel(answer_));
  }

 private:
  class Channel final : public usbport::UsbStatusChannel {
   public:
    explicit Channel(std::vector<std::uint8_t> answer) : answer_(std::move(answer)) {}
    platform::Result<std::vector<std::uint8_t>> queryStatus(UsbFlavour) override { return answer_; }

   private:
    std::vector<std::uint8_t> answer_;
  };

  std::vector<std::uint8_t> answer_;
};

void readStatusAnswer(const std::vector<std::uint8_t>& answer) {
  for (const UsbFlavour flavour : {UsbFlavour::A, UsbFlavour::C}) {
    UsbPort port(std::make_unique<AnsweringBackend>(answer));
    fuzz::expect(port.OpenStatusPort(flavour) == 1, "the status port does not open");
    std::string text;
    constexpr int kUnset = -7;
    int heads = kUnset;
    const int code = port.QueryPrinterStatus(text, &heads);
    fuzz::expect(code >= 0 && code <= 255 && !text.empty(), "a status code is no byte or has no text");
    const bool reportsHeads = usbport::flavourInfo(flavour).reportsHeadCount;
    fuzz::expect(reportsHeads ? heads >= 0 && heads <= 255 : heads == kUnset, "a head count is no byte");
  }
}

void readDeviceId(std::span<const std::uint8_t> answer) {
  const std::string id = usbport::ReadDeviceIdAnswer(answer);
  fuzz::expect(id.size() + 2 <= std::max<std::size_t>(answer.size(), 2), "a device ID is longer than its answer");
  const std::string_view model = usbport::ModelOfDeviceId(id);
  fuzz::expect(model.empty() || (model.data() >= id.data() && model.data() + model.size() <= id.data() + id.size()),
               "a model is not a part of its device ID");
  (void)usbport::modelBelongsToFlavour(model, UsbFlavour::A);
  (void)usbport::modelBelongsToFlavour(model, UsbFlavour::C);
}

// The sensor sends the input, then its port fails; every row of a short page is masked.
void readSensor(const std::vector<std::uint8_t>& bytes) {
  const quill::SensorPage page{.verticalDpi = 720, .horizontalDpi = 360, .passValue = 8, .width = 300, .height = 40,
                               .bytesPerPixel = 2};
  quill::FeedSensor sensor(quill::FeedSensorSettings{}, page);
  std::promise<void> exhausted;
  std::size_t next = 0;
  sensor.Start([&](std::chrono::milliseconds) -> platform::Result<std::optional<std::uint8_t>> {
    if (next < bytes.size()) return std::optional<std::uint8_t>(bytes[next++]);
    exhausted.set_value();
    return platform::Error{"the port closed"};
  });
  exhausted.get_future().wait();
  sensor.Stop();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(page.width * page.bytesPerPixel), 7);
  for (int line = 0; line < 2 * page.height; ++line) {
    sensor.Mask(row, line * 64);
    fuzz::expect(sensor.LineNumber() >= -1 && sensor.LineNumber() < page.height, "a line number is off the page");
  }
  (void)quill::ParseSensorRecord(fuzz::asText(bytes.data(), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> answer(data, data + size);
  readStatusAnswer(answer);
  readDeviceId(answer);
  readSensor(answer);
  return 0;
}
