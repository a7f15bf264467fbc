#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of the
// settings record, the separation, the printer's port, the double-buffered output and,
// for the "RB" models, the feed sensor. The exports work on the process's instance
// (ProcessQuillPlugin); tests make their own with a simulated printer.
//
// Everything runs on the print server's thread; the port's write of one buffer and the
// feed sensor's reader are the only work beside it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "drivers/quill_driver/feed_sensor.h"
#include "drivers/usb_port/usb_channels.h"
#include "drivers/usb_port/usb_port.h"
#include "foundation/records/color_sep_data.h"

namespace quill {

// The backend of a model's data and status ports.
using PortBackendFactory = std::function<std::unique_ptr<usbport::UsbPortBackend>(const std::string& model)>;

struct QuillEnvironment {
  // Made at each GetPrinterStatus until the printer is ready; empty: the port the settings
  // name for the model (usbport::usbPortBackendOfModel).
  PortBackendFactory portBackend;
  UsbPortTimings usb;
  // Where the feed sensor's settings file is; empty: the program folder.
  std::filesystem::path sensorSettingsFolder;
  // Opens the feed sensor's port; empty: the serial port the settings name.
  std::function<platform::Result<SensorByteSource>(int comPort)> sensorPort;
};

class QuillPlugin {
 public:
  explicit QuillPlugin(QuillEnvironment environment = {});
  ~QuillPlugin();
  QuillPlugin(const QuillPlugin&) = delete;
  QuillPlugin& operator=(const QuillPlugin&) = delete;

  // Starts a job with a copy of the 244-byte record; the separation must stay valid until
  // EndPrinterPage. A record that cannot be printed refuses the job before the printer is
  // asked anything.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  // 1 when the printer is ready and its data port open (or at once for a refused job);
  // otherwise 0 with the status text and status 4 in `entry`.
  int GetPrinterStatus(std::uint8_t* entry);
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 when the job cannot go on (GetExtendedError says why).
  int SendPrinterLine(const std::uint8_t* row);
  // The line the print server goes on with, minus 1.
  int GetLineNumber() const;
  // Ends the job on the printer, sends what is buffered and closes the ports. 0 when the
  // printer took the whole job; 1 when a write failed (GetExtendedError says why).
  int EndPrinterPage();
  int AbortPrinterJob() { return 0; }
  // The error text into `text` (CopyExtendedError); 1 after a failure, else 0.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

 private:
  struct Job;
  Job& job();
  platform::Status StartPage(Job& job, int width, int height, std::uint8_t* statistics);
  void Fail(Job& job, std::string_view text);
  void Release(Job& job);

  QuillEnvironment environment_;
  std::unique_ptr<Job> job_;
};

QuillPlugin& ProcessQuillPlugin();

}  // namespace quill
