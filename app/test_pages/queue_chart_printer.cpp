#include "app/test_pages/queue_chart_printer.h"

#include "foundation/records/driver_devmode.h"

namespace chart_manager {
namespace {

// A job's layout file is a text file of CR LF lines.
std::string WithCrLf(const std::string& lines) {
  std::string text;
  text.reserve(lines.size() + lines.size() / 16);
  for (char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace

bool QueueChartPrinter::QueueChartPages(const std::string& calibrationName, const std::string& layout) {
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(calibrationName);
  if (!record || record->size() < devmode::kHeadLength) {
    host_.showError("The color charts cannot be printed: the calibration \"" + calibrationName +
                    "\" has no printer settings for this printer.");
    return false;
  }
  // The chips carry channel amounts: printed as they are, in normal mode and without the
  // test pages' flags.
  DevmodeView head(*record);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setFlags(0);
  return jobs_.QueuePage(kChartJobDescription, *record, WithCrLf(layout), test_pages::JobKind::kOrdinary);
}

}  // namespace chart_manager
