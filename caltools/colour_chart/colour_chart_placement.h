#pragma once
// The "Load Color chart" dialog without its widgets: a range of a colour chart's pages
// placed on the page layout, one chart object per page, with the chip size, spacing and
// codes chosen here. The caller has padded the chart with empty patches to whole pages.

#include <string>
#include <string_view>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "caltools/layout_full.h"
#include "foundation/colour/colour_chart_file.h"

class LayoutView;

inline constexpr std::string_view kChartWithoutChips = "The color chart has no rows or columns of chips.";

class ColorChart {
 public:
  // Chart objects keep their page in a byte.
  static constexpr int kMaxPages = 256;

  struct Values {
    int chipWidth = 0, chipHeight = 0;  // millimetres
    int firstPage = 0, lastPage = 0;    // page list indices
    int spacingIndex = 0;               // "0" .. "15" mm
    int fontIndex = 0;                  // "3" .. "7"
    int printEveryIndex = 0;            // "1" .. "12"
    bool codeInside = true;
    bool printCodes = true;
  };

  // The view, the services and the chart outlive the dialog; `path` names every placed
  // object.
  ColorChart(LayoutView& view, caltools::DialogServices& services, ColorChartFile& chart, std::string path);

  // Opening: a chart without columns or rows is refused with a message (false). Otherwise
  // the values come from the chart (a chip size of 0 is the chart size shared out, and is
  // written into the chart record) and the sizes are computed.
  bool Open();
  // Recomputes the page size, whether OK may run and the total length on the layout.
  void Recalc();
  // Places the pages first, first + every, ... up to the last one; stops with a message
  // when the layout is full. The number of pages placed.
  int OnOk();

  Values values;
  const std::vector<std::string>& pageItems() const { return pageItems_; }
  int pageWidth() const { return pageWidth_; }
  int pageHeight() const { return pageHeight_; }
  const std::string& totalText() const { return totalText_; }
  bool okEnabled() const { return okEnabled_; }
  // The font list and "Code inside the chip" count only while codes are printed.
  bool codeSettingsEnabled() const { return values.printCodes; }

 private:
  LayoutView& view_;
  caltools::DialogServices& services_;
  ColorChartFile& chart_;
  std::string path_;
  std::vector<std::string> pageItems_;
  int pageWidth_ = 0, pageHeight_ = 0;
  std::string totalText_;
  bool okEnabled_ = false;
};
