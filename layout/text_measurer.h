#pragma once
// How the page measures a text object's text: the extent of the whole text in the "Arial"
// font, whose cell (ascent plus descent) is as high as the text's size, in whole
// millimetres. The workstation measures with the print server's font, so a text takes on
// screen the room it takes on the print; tests give their own measurer.

#include <string_view>

namespace text_measure {

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

class Measurer {
 public:
  virtual ~Measurer() = default;
  // `height` in millimetres, 0 or more.
  virtual Extent MeasureText(std::string_view text, int height) = 0;
};

}  // namespace text_measure
