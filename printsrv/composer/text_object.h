#pragma once
// A text of a layout (TEXT: and ISOLATED_TEXT lines): one line of text in the system's
// font, printed in black over a cleared box, turned by 0, 90, 180 or 270 degrees.
//
// The text is rendered once, when the layout loads, into a bitmap of one bit a pixel that
// already stands the way the page shows it; composing a line only reads it.

#include <string_view>

#include "layout/page_script.h"
#include "platform/result.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/layout_obj.h"
#include "printsrv/composer/text_font.h"

class D_LayoutObj_TEXT final : public D_LayoutObj {
 public:
  // `length` and `height` are the box in the text's own direction: its length along the
  // text (0: as long as the text) and the text's height, in pixels of the page axis each
  // one lies on.
  D_LayoutObj_TEXT(const ObjectContext& context, int left, int top, int length, int height);

  // Draws the text. `angle` is in degrees counterclockwise (90 reads from bottom to top)
  // and is taken to the nearest quarter turn; `ratio` is the x resolution over the y
  // resolution. The box length is rounded up to a multiple of 4; afterwards w and h are
  // the box as it stands on the page (swapped for 90 and 270 degrees).
  platform::Status Render(composer::TextFont& font, std::string_view text, int angle, page_script::Alignment alignment,
                          double ratio);

  const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) override;

  // The bitmap as printed (w x h) and the bytes it keeps.
  const composer::BitImage& bitmap() const { return page_; }
  std::size_t keptBytes() const { return page_.byteSize(); }

  // The quarter turns (0 to 3) an angle in degrees stands for.
  static int QuarterTurns(int angle);

 private:
  ComposerCalibration* calibration_;
  int bytesPerPixel_;
  bool preview_;
  PixelValue ink_{};
  PixelValue background_{};
  composer::BitImage page_;
};
