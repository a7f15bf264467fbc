#pragma once
// Where the colour chart manager prints: the workstation's layout page and its queue. The
// manager writes the chart pages as layout lines; the printer queues them as one job with
// the calibration's settings.

#include <string>

namespace chart_manager {

class ChartPrinter {
 public:
  virtual ~ChartPrinter() = default;
  // The layout page's width in whole millimetres: the chart pages are placed side by side
  // across it.
  virtual int LayoutWidthMm() const = 0;
  // Queues the layout lines as one job of the calibration; false when nothing was queued
  // (the printer has told the operator why).
  virtual bool QueueChartPages(const std::string& calibrationName, const std::string& layout) = 0;
};

}  // namespace chart_manager
