#pragma once
// The "Ink consumption information" window without its widgets: the texts, shares and
// patterns of its eight ink rows and two summary lines, for a logged job or for the job
// that prints, and the "Initializing ..." animation shown until the first fill.

#include <array>
#include <cstdint>
#include <string>

struct LoggedJobInk;
struct CurrentJobInk;

inline constexpr int kInkUsageRows = 8;
inline constexpr int kInkPatternCount = 15;

struct InkUsageRow {
  std::string name;
  std::string amount;  // "12.50 ml"
  int percent = 0;     // the channel's share of the total
  int inkId = 1;       // chooses the bar's pattern

  bool operator==(const InkUsageRow&) const = default;
};

struct InkUsageView {
  std::array<InkUsageRow, kInkUsageRows> rows;
  std::string total;    // first summary line
  std::string average;  // second summary line

  bool operator==(const InkUsageView&) const = default;
};

// A logged job: its channels' millilitres, shown in head order.
InkUsageView LoggedJobInkView(const LoggedJobInk& ink);
// The job that prints: millilitres from its dot counters and drop sizes.
InkUsageView CurrentJobInkView(const CurrentJobInk& ink);

// The bar pattern (0 to 14) of an ink.
int InkPatternIndex(int inkId);

// The green summary box's "Initializing ..." text while the window waits for its first
// fill: one more dot each tick, starting again once the text grew past 38 characters.
class InkUsageAnimation {
 public:
  // The text to draw now; advances to the next one. Empty once stopped.
  std::string tick();
  void stop() { dots_ = 0; }
  bool running() const { return dots_ != 0; }

 private:
  int dots_ = 1;
};
