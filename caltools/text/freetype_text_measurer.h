#pragma once
// The workstation's text measurer: the print server's own font (Liberation Sans, the
// metric twin of "Arial") through FreeType, so that a text object on the page is as large
// as the text the print server draws for it.

#include <memory>
#include <string_view>

#include "layout/text_measurer.h"
#include "platform/result.h"

namespace composer {
class TextFont;
}

class FreeTypeTextMeasurer final : public text_measure::Measurer {
 public:
  // Opens the print server's font; the error names the missing font file and its package.
  static platform::Result<std::unique_ptr<FreeTypeTextMeasurer>> Open();
  ~FreeTypeTextMeasurer() override;

  // The advance of the whole text rounded to whole millimetres; the height is the text's
  // size. A text the font cannot measure counts as 0 mm wide.
  text_measure::Extent MeasureText(std::string_view text, int height) override;

 private:
  explicit FreeTypeTextMeasurer(std::unique_ptr<composer::TextFont> font);
  std::unique_ptr<composer::TextFont> font_;
};
