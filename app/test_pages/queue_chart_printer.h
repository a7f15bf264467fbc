#pragma once
// The colour chart manager's printer in the workstation: the chart pages become one
// ordinary job of the printer's queue (logged like any print the operator keeps), with
// the calibration's settings record in normal mode. Failures are told to the operator.

#include "app/test_pages/page_jobs.h"
#include "app/test_pages/test_pages.h"
#include "caltools/chart_manager/chart_printer.h"

namespace chart_manager {

inline constexpr const char* kChartJobDescription = "SPOT Color Charts";

class QueueChartPrinter : public ChartPrinter {
 public:
  // Everything given outlives the printer; `layoutWidthMm` is the page model's width.
  QueueChartPrinter(test_pages::TestPagePrinter& printer, test_pages::PageJobs& jobs, test_pages::TestPagesHost& host,
                    int layoutWidthMm)
      : printer_(printer), jobs_(jobs), host_(host), layoutWidthMm_(layoutWidthMm) {}

  int LayoutWidthMm() const override { return layoutWidthMm_; }
  bool QueueChartPages(const std::string& calibrationName, const std::string& layout) override;

 private:
  test_pages::TestPagePrinter& printer_;
  test_pages::PageJobs& jobs_;
  test_pages::TestPagesHost& host_;
  int layoutWidthMm_;
};

}  // namespace chart_manager
