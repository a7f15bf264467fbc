// A printer-driver plug-in that stands in for a device in the tests of both hosts. It
// keeps a record of every call it gets, with the records and lines it was handed, and
// takes its scripted answers from the environment, so that a host running in another
// process (the print server) can be tested end to end as well:
//
//   TESSARO_TEST_DRIVER_LOG            file the calls are appended to, one line each:
//                                      plug-in file, export name and arguments, separated
//                                      by tabs; byte blocks as hexadecimal text
//   TESSARO_TEST_DRIVER_DEVMODE_LEN    the length GetDevmodeLen answers
//   TESSARO_TEST_DRIVER_VALIDATE       what ValidateDevmode answers (default 1)
//   TESSARO_TEST_DRIVER_DIALOG_RESULT  what SetDevmode answers (default 1)
//   TESSARO_TEST_DRIVER_DIALOG_NAME    a calibration name SetDevmode writes into the record
//   TESSARO_TEST_DRIVER_DIALOG_FLAGS   bits SetDevmode adds to the record's flags word
//   TESSARO_TEST_DRIVER_NOT_READY      how many GetPrinterStatus calls answer "not ready"
//   TESSARO_TEST_DRIVER_STATUS_TEXT    the status text they write (through the plug-ins'
//                                      shared writer), "Test printer not ready" when unset
//   TESSARO_TEST_DRIVER_NOT_READY_STATUS  the status byte they write, 4 (not ready) when
//                                      unset; 1 is a printer that refused the job
//   TESSARO_TEST_DRIVER_FAIL_AT_LINE   the SendPrinterLine call (from 1) that fails
//   TESSARO_TEST_DRIVER_FAIL_AT_END    set: EndPrinterPage fails, as when what a plug-in
//                                      held back until the page's end did not go out;
//                                      its value is the error text
//   TESSARO_TEST_DRIVER_REPEAT_LINE    the line index (from 0) asked for twice
//   TESSARO_TEST_DRIVER_PORT_FILE      a file each line's bytes are appended to, as to a
//                                      port file: a write that fails (a full disk) fails
//                                      the line with the system's reason
//   TESSARO_TEST_DRIVER_END_REQUEST    "<status>:<queue file>": as the page ends, before
//                                      the plug-in calls back, the status byte is written
//                                      into the queue's head record, as the workstation
//                                      asks to suspend (1) or delete (3) a printing job
//   TESSARO_TEST_DRIVER_LATE_REQUEST   "<status>:<queue file>": written as END_REQUEST is,
//                                      but after the callback answered, before the page's
//                                      end returns: a second request of the operator that
//                                      comes while the server acts on the first
//   TESSARO_TEST_DRIVER_END_CANCELS    set: a request the callback answers as the page ends
//                                      cancels what the printer has not taken, and
//                                      EndPrinterPage answers 1, as a plug-in whose printer
//                                      had not taken the whole page
//
// Built in three variants from this file (TEST_DRIVER_VARIANT): 1 every export; 2 only
// the exports every plug-in must have; 3 lacking GetDevmodeLen and SendPrinterLine.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/shared/entry_status.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"

#ifndef TEST_DRIVER_VARIANT
#error "TEST_DRIVER_VARIANT must be 1, 2 or 3"
#endif

#define TEST_DRIVER_OPTIONAL_EXPORTS (TEST_DRIVER_VARIANT != 2)
#define TEST_DRIVER_LENGTH_AND_LINE (TEST_DRIVER_VARIANT != 3)

namespace {

#if TEST_DRIVER_VARIANT == 1
constexpr std::size_t kRecordLength = 252;
constexpr std::size_t kHeadOrderOffset = 156;
const PrinterListEntry kModels[] = {
    {25, {"Test JV-B", "Test JV-A", nullptr}},
    {26, {"test lower", nullptr}},
    {27, {"Test Shared", nullptr}},
    // One byte longer than a settings record's model name field can hold.
    {28, {"Test Model Name Of Thirty-Six Bytes!", nullptr}},
    {0, {nullptr}},
};
constexpr int kDevCaps = 0x206;
#elif TEST_DRIVER_VARIANT == 2
constexpr std::size_t kRecordLength = 200;
constexpr std::size_t kHeadOrderOffset = 152;
const PrinterListEntry kModels[] = {
    {40, {"Test JV-C", "Test Shared", nullptr}},
    {0, {nullptr}},
};
#else
constexpr std::size_t kRecordLength = 252;
constexpr std::size_t kHeadOrderOffset = 156;
const PrinterListEntry kModels[] = {
    {41, {"Test JV-D", "Test Shared", nullptr}},
    {0, {nullptr}},
};
constexpr int kDevCaps = 0x206;
#endif

constexpr int kHeadOrderBytes = 8;
constexpr int kDropLevels = 3;
constexpr int kDropSizes[kDropLevels] = {7, 14, 21};

// The job state, from SetPrinterMode to the end of the process.
struct Job {
  std::vector<std::uint8_t> record;
  const ColorSepData* separation = nullptr;
  int width = 0;
  std::uint8_t* statistics = nullptr;
  int sendCalls = 0;
  int statusCalls = 0;
  int nextLine = 0;
  bool repeated = false;
  int errorFlag = 0;
  std::string errorText;
  UpdateQFunc update = nullptr;
  std::uint8_t* updateEntry = nullptr;
};
Job job;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

// Appends the bytes to the port file: 0, or the system's error number.
int AppendToPort(const char* path, const std::uint8_t* bytes, std::size_t count) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = 0;
  for (std::size_t done = 0; done < count && error == 0;) {
    const ssize_t written = ::write(fd, bytes + done, count - done);
    if (written < 0 && errno != EINTR) error = errno;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  ::close(fd);
  return error;
}

// The workstation's request written into the queue's head record while the page ends
// (TESSARO_TEST_DRIVER_END_REQUEST, _LATE_REQUEST). Without the queue lock: the server's
// write-back that the callback makes next takes it, and finds the request there.
void WriteRequest(const char* variable) {
  const char* request = std::getenv(variable);
  if (request == nullptr) return;
  const char* path = std::strchr(request, ':');
  if (path == nullptr) return;
  const std::uint8_t status = static_cast<std::uint8_t>(std::atoi(request));
  const int fd = ::open(path + 1, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  constexpr off_t kStatusOffset = 180;
  (void)::pwrite(fd, &status, 1, kStatusOffset);
  ::close(fd);
}

std::string OwnFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFileName), &info) == 0 || info.dli_fname == nullptr) return "?";
  return std::string(platform::fileNameOf(info.dli_fname));
}

void Record(std::string_view call, std::initializer_list<std::string> args = {}) {
  const char* path = std::getenv("TESSARO_TEST_DRIVER_LOG");
  if (path == nullptr || *path == '\0') return;
  std::string line = OwnFileName() + "\t" + std::string(call);
  for (const std::string& arg : args) line += "\t" + arg;
  line += "\n";
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fputs(line.c_str(), file);
    std::fclose(file);
  }
}

std::size_t RecordLength() {
  return static_cast<std::size_t>(EnvInt("TESSARO_TEST_DRIVER_DEVMODE_LEN", static_cast<int>(kRecordLength)));
}

// A NUL-terminated text in a field of `width` bytes, the rest zero-filled.
void StoreText(std::uint8_t* bytes, std::size_t width, std::string_view text) {
  std::size_t count = std::min(text.size(), width - 1);
  std::memcpy(bytes, text.data(), count);
  std::memset(bytes + count, 0, width - count);
}

std::int32_t GroupOf(std::string_view model) {
  for (const PrinterListEntry* entry = kModels; entry->modelGroup != 0; ++entry)
    for (const char* name : entry->modelNames) {
      if (name == nullptr) break;
      if (model == name) return entry->modelGroup;
    }
  return 0;
}

std::span<std::uint8_t> Span(std::uint8_t* bytes, std::size_t count) { return {bytes, count}; }

}  // namespace

extern "C" {

const PrinterListEntry* PrinterList = kModels;

#if TEST_DRIVER_LENGTH_AND_LINE
int GetDevmodeLen(void) { return static_cast<int>(RecordLength()); }
#endif

void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  auto bytes = Span(record, RecordLength());
  std::fill(bytes.begin(), bytes.end(), 0);
  StoreText(record, devmode::kModelNameWidth, model);
  DevmodeView head(bytes);
  bool known = GroupOf(model) != 0;
  platform::storeLE<std::uint8_t>(bytes, devmode::kSubTypeOffset, 3);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, known && TEST_DRIVER_VARIANT != 2 ? 1600 : 0);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, 3000);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, 720);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, 720);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, 2);
  head.setChannelCount(4);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setModelGroup(GroupOf(model));
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, 7);
  for (int i = 0; i < kHeadOrderBytes; ++i) record[kHeadOrderOffset + i] = static_cast<std::uint8_t>(i);
}

int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  DevmodeView head(Span(record, RecordLength()));
  std::string names;
  for (int i = 0; list != nullptr && i < listCount; ++i)
    names += (i > 0 ? "|" : "") + ConstDevmodeView(std::span<const std::uint8_t>(list[i].settings)).calibrationName();
  Record("SetDevmode", {std::to_string(head.flags()), head.calibrationName(), std::to_string(listCount), names});
  int result = EnvInt("TESSARO_TEST_DRIVER_DIALOG_RESULT", 1);
  if (result == 0) return 0;  // Cancel leaves the record as it was
  if (const char* name = std::getenv("TESSARO_TEST_DRIVER_DIALOG_NAME")) head.setCalibrationName(name);
  head.setFlags(head.flags() | EnvInt("TESSARO_TEST_DRIVER_DIALOG_FLAGS", 0));
  return result;
}

int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  job.record.assign(record, record + RecordLength());
  job.separation = separation;
  Record("SetPrinterMode", {Hex(record, RecordLength()), std::to_string(separation ? separation->channelCount : -1)});
  return 1;
}

int GetPrinterStatus(std::uint8_t* entry) {
  bool ready = job.statusCalls++ >= EnvInt("TESSARO_TEST_DRIVER_NOT_READY", 0);
  Record("GetPrinterStatus", {std::to_string(ready ? 1 : 0)});
  if (!ready) {
    const char* text = std::getenv("TESSARO_TEST_DRIVER_STATUS_TEXT");
    driver_shared::WriteEntryStatus(entry, text != nullptr ? text : "Test printer not ready",
                                    static_cast<std::uint8_t>(EnvInt("TESSARO_TEST_DRIVER_NOT_READY_STATUS",
                                                                     kQueuePrinterNotReady)));
    return 0;
  }
  if (entry[driverplugin::kEntryStatusOffset] == kQueuePrinterNotReady)
    entry[driverplugin::kEntryStatusOffset] = kQueuePrinting;
  return 1;
}

int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  Record("StartPrinterPage",
         {std::to_string(originX), std::to_string(originY), std::to_string(width), std::to_string(height)});
  job.width = width;
  job.statistics = statistics;
  auto block = Span(statistics, DotStatistics::kSize);
  platform::storeLE<std::int32_t>(block, 0, kDropLevels);
  platform::storeLE<std::int16_t>(block, 4, 0);
  for (int level = 1; level <= kDropLevels; ++level)
    platform::storeLE<std::int16_t>(block, 4 + 2 * level, static_cast<std::int16_t>(kDropSizes[level - 1]));
  return 1;
}

#if TEST_DRIVER_LENGTH_AND_LINE
int SendPrinterLine(const std::uint8_t* row) {
  ++job.sendCalls;
  if (job.errorFlag != 0) return 1;
  if (job.sendCalls == EnvInt("TESSARO_TEST_DRIVER_FAIL_AT_LINE", 0)) {
    job.errorFlag = 1;
    job.errorText = "Test link lost at call " + std::to_string(job.sendCalls);
    Record("SendPrinterLine", {std::to_string(job.nextLine), "failed"});
    return 1;
  }
  int bytesPerPixel = job.separation != nullptr ? job.separation->channelCount : 1;
  const std::size_t lineBytes = std::size_t(job.width) * bytesPerPixel;
  if (const char* port = std::getenv("TESSARO_TEST_DRIVER_PORT_FILE"); port != nullptr && *port != '\0') {
    if (const int error = AppendToPort(port, row, lineBytes); error != 0) {
      job.errorFlag = 1;
      job.errorText = "Cannot write " + std::string(port) + ": " + std::strerror(error);
      Record("SendPrinterLine", {std::to_string(job.nextLine), "failed"});
      return 1;
    }
  }
  Record("SendPrinterLine", {std::to_string(job.nextLine), Hex(row, lineBytes)});
  // Dots per channel: values up to a third of full ink are the small drop, and so on.
  if (job.separation != nullptr && job.statistics != nullptr) {
    auto block = Span(job.statistics, DotStatistics::kSize);
    for (int channel = 0; channel < kColorSepInks; ++channel) {
      int offset = job.separation->inkChannels[channel];
      if (offset < 0 || offset >= bytesPerPixel) continue;
      for (int x = 0; x < job.width; ++x) {
        int value = row[std::size_t(x) * bytesPerPixel + offset];
        if (value == 0) continue;
        int level = value > 170 ? 3 : value > 85 ? 2 : 1;
        std::size_t at = 40 + 128 * std::size_t(channel) + 8 * std::size_t(level);
        platform::storeLE<std::int64_t>(block, at, platform::loadLE<std::int64_t>(block, at) + 1);
      }
    }
  }
  if (job.nextLine == EnvInt("TESSARO_TEST_DRIVER_REPEAT_LINE", -1) && !job.repeated) {
    job.repeated = true;  // ask for the same line again
  } else {
    ++job.nextLine;
  }
  return 0;
}
#endif

int EndPrinterPage(void) {
  WriteRequest("TESSARO_TEST_DRIVER_END_REQUEST");
  int answer = 0;
  if (job.update != nullptr) {
    StoreText(job.updateEntry + driverplugin::kEntryStatusTextOffset, driverplugin::kEntryStatusTextWidth,
              "Test page ending");
    answer = job.update(1);
    Record("UpdateQFunc", {std::to_string(answer)});
  }
  WriteRequest("TESSARO_TEST_DRIVER_LATE_REQUEST");
  Record("EndPrinterPage");
  if (std::getenv("TESSARO_TEST_DRIVER_END_CANCELS") != nullptr && (answer == 1 || answer == 3)) {
    job.errorFlag = 1;
    job.errorText = "Cancelled";
    return 1;
  }
  if (const char* failure = std::getenv("TESSARO_TEST_DRIVER_FAIL_AT_END")) {
    job.errorFlag = 1;
    job.errorText = failure;
    return 1;
  }
  return 0;
}

int AbortPrinterJob(void) {
  Record("AbortPrinterJob");
  return 1;
}

#if TEST_DRIVER_OPTIONAL_EXPORTS
int ValidateDevmode(std::uint8_t* record, int* length) {
  ConstDevmodeView head(std::span<const std::uint8_t>(record, static_cast<std::size_t>(*length)));
  Record("ValidateDevmode", {std::to_string(*length), std::to_string(head.modelGroup())});
  *length = static_cast<int>(RecordLength());
  return EnvInt("TESSARO_TEST_DRIVER_VALIDATE", 1);
}

int IOPortSetup(const char* model, std::uint8_t* record) {
  Record("IOPortSetup", {model, Hex(record, RecordLength())});
  return 0;
}

int GetDevCaps(const char* model) {
  Record("GetDevCaps", {model});
  return kDevCaps;
}

void GetPrintingMode(char* text, const std::uint8_t* record, int textSize) {
  ConstDevmodeView head(std::span<const std::uint8_t>(record, RecordLength()));
  std::snprintf(text, static_cast<std::size_t>(textSize), "Test mode %dx%d dpi", head.horizontalResolution(),
                head.verticalResolution());
}

int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize) {
  std::copy_n(record + kHeadOrderOffset, std::min(kHeadOrderBytes, orderSize), order);
  return 1;
}

void TestDraw(const char* model) { Record("TestDraw", {model}); }
void Cleaning(const char* model) { Record("Cleaning", {model}); }

void SetJobLenght(int lengthLow, int lengthHigh) {
  Record("SetJobLenght", {std::to_string(lengthLow), std::to_string(lengthHigh)});
}

void SetPreviewMemoryHandle(const std::uint8_t* rgb, int width, int height) {
  Record("SetPreviewMemoryHandle", {std::to_string(width), std::to_string(height),
                                    Hex(rgb, std::size_t(width) * std::size_t(height) * 3)});
}

int SupportSimpleLayout(void) { return 1; }

void SetJobType(int type) { Record("SetJobType", {std::to_string(type)}); }

int GetLineNumber(void) { return job.nextLine - 1; }

void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry) {
  Record("SetUpdateQFunc");
  job.update = callback;
  job.updateEntry = entry;
}

int GetExtendedError(char* text, int textSize) {
  std::size_t count = std::min<std::size_t>(job.errorText.size(), std::size_t(std::max(textSize, 1)) - 1);
  std::memcpy(text, job.errorText.data(), count);
  text[count] = '\0';
  return job.errorFlag;
}

void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  if (job.record.empty()) return;
  int channels = std::min({static_cast<int>(job.record[devmode::kChannelCountOffset]), kHeadOrderBytes, inksSize});
  for (int i = 0; i < channels; ++i)
    inks[i] = job.record[devmode::kInkIdsOffset + job.record[kHeadOrderOffset + i] % devmode::kInkIdSlots];
}
#endif

}  // extern "C"
