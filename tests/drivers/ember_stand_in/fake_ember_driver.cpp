// A stand-in for ember_driver.drv, the MS JP plug-in that is not delivered with the
// system: the three exports the calibration manager's conversion for the MS ZoRur asks of
// it. Its print-mode text begins with the letter of the record's quality byte (offset
// 150), so a test can tell that the text was made from the source calibration's record.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kRecordLength = 252;
constexpr int kQualityOffset = 150;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetDevmodeLen(void) { return kRecordLength; }

__attribute__((visibility("default"))) void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  std::strncpy(reinterpret_cast<char*>(record), model, 35);
  record[kQualityOffset] = 'D';
}

__attribute__((visibility("default"))) void GetPrintingMode(char* text, const std::uint8_t* record, int textSize) {
  std::snprintf(text, static_cast<std::size_t>(textSize), "%c quality", record[kQualityOffset]);
}
}
