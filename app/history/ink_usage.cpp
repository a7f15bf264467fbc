/*
 * Turns a job's ink records into the ink window's text rows and summary. Logged jobs carry ready
 * amounts per channel, ordered through their head order. Current jobs derive amounts from dot
 * counts times drop sizes. Both fill kInkUsageRows rows, mark rows past the job's channels "Not
 * used", and share fillSummary for the total.
 */
#include "app/history/ink_usage.h"

#include <algorithm>
#include <cstdio>

#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"
#include "foundation/inks/ink_table.h"
#include "platform/text_numbers.h"

namespace {

constexpr double kSmallestAmount = 0.01;  // millilitres that count as ink used

std::string inkName(int inkId) {
  const InkTableRow* ink = FindInk(inkId);
  return ink != nullptr ? std::string(ink->name) : std::string();
}

int percentOf(double amount, double total) {
  // Rounds to the nearest percent: 1.5 of 4 gives 37.5 + 0.5, which truncates to 38. A zero total
  // gives 0.
  return total == 0 ? 0 : static_cast<int>(100 * amount / total + 0.5);
}

std::string printfText(const char* format, double a, double b = 0) {
  // snprintf cuts the result to 95 characters plus the terminator.
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

void fillSummary(InkUsageView& view, double total) {
  // Below 0.01 ml the job counts as using no ink, and both lines get placeholders.
  if (total < kSmallestAmount) {
    view.total = "No ink used!";
    view.average = "-";
    return;
  }
  view.total = printfText("Total used ink: %.1f ml ", total);
}

}  // namespace

int InkPatternIndex(int inkId) {
  // Ids 1 to 12 map to indexes 0 to 11, 19 maps to 14 and 22 to 13, and any other id falls back to
  // 11.
  if (inkId >= 1 && inkId <= 12) return inkId - 1;
  if (inkId == 19) return 14;
  if (inkId == 22) return 13;
  return 11;
}

InkUsageView LoggedJobInkView(const LoggedJobInk& ink) {
  InkUsageView view;
  // The channel count is held to 0 to 16, the most the loops below index.
  const int channels = std::clamp(ink.inkCount, 0, 16);
  double total = 0;
  for (int channel = 0; channel < channels; ++channel)
    if (ink.inkUse[channel] >= kSmallestAmount) total += ink.inkUse[channel];
  for (int row = 0; row < kInkUsageRows; ++row) {
    if (row >= channels) {
      view.rows[row] = {"Not used", "0.0 ml", 0, 1};
      continue;
    }
    // A head order entry naming no channel of the job is not followed.
    const int channel = ink.headOrder[row] < channels ? ink.headOrder[row] : row;
    const double amount = ink.inkUse[channel];
    const int id = ink.inkIds[channel];
    view.rows[row] = {inkName(id), amount < kSmallestAmount ? "0.0 ml" : printfText("%.2f ml", amount),
                      percentOf(amount, total), id};
  }
  fillSummary(view, total);
  if (total >= kSmallestAmount && ink.height != 0)
    view.average = printfText("Average: %5.2f ml/m (%5.2f ml/m²) ", total / (ink.height / 1000.0),
                              total / (static_cast<double>(ink.width) * ink.height / 1000000));
  return view;
}

InkUsageView CurrentJobInkView(const CurrentJobInk& ink) {
  InkUsageView view;
  const int channels = std::clamp(ink.inkCount, 0, DotStatistics::kChannels);
  const int levels = ink.statistics.levels();
  std::array<double, DotStatistics::kChannels> amounts{};
  double total = 0;
  for (int channel = 0; channel < channels; ++channel) {
    for (int level = 1; level <= levels; ++level)
      amounts[channel] += static_cast<double>(ink.statistics.dotCounts[channel][level]) *
                          ink.statistics.dropSizes[level] / 1e9;
    total += amounts[channel];
  }
  for (int row = 0; row < kInkUsageRows; ++row) {
    if (row >= channels) {
      view.rows[row] = {"Not used", "0.0 ml", 0, 1};
      continue;
    }
    view.rows[row] = {inkName(ink.inkIds[row]), printfText("%5.2f ml", amounts[row]), percentOf(amounts[row], total),
                      ink.inkIds[row]};
  }
  fillSummary(view, total);
  if (total >= kSmallestAmount)
    view.average = printfText("Average: %5.2f ml/m", ink.metres != 0 ? total / ink.metres : 0.0);
  return view;
}

std::string InkUsageAnimation::tick() {
  // dots_ at 0 means the animation is off and no text is shown.
  if (dots_ == 0) return {};
  std::string text = "Initializing " + std::string(dots_, '.');
  ++dots_;
  // "Initializing " is 13 characters, so the text with 26 dots is 39 long. That text is still
  // returned, and the next tick starts again at one dot.
  if (text.size() > 38) dots_ = 1;
  return text;
}
