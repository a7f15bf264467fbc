#pragma once
// A text of a layout (TEXT: and ISOLATED_TEXT lines): one line of text in the system's
// font, printed in black over a cleared box, turned by 0, 90, 180 or 270 degrees.
//
// The text is rendered once, when the layout loads, as its glyphs: each glyph it uses,
// once, at one bit a pixel and already turned the way the page shows it, and where each
// of its glyphs stands on the page. Composing a line copies the rows of the glyphs that
// cross it. What a text costs to load and to keep follows its glyphs, never its box.

#include <string_view>
#include <vector>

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
  // the box as it stands on the page (swapped for 90 and 270 degrees). Refused, before a
  // glyph is rendered, when the box is larger than a page holds or its glyphs would cost
  // more than a few times the box.
  platform::Status Render(composer::TextFont& font, std::string_view text, int angle, page_script::Alignment alignment,
                          double ratio);

  const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) override;

  // The bytes the text keeps: its glyphs and their places.
  std::size_t keptBytes() const;

  // The quarter turns (0 to 3) an angle in degrees stands for.
  static int QuarterTurns(int angle);

 private:
  // A glyph where it stands on the page, from the box's top-left corner.
  struct Placed {
    int top = 0, left = 0;
    std::size_t glyph = 0;  // into glyphs_
    bool operator<(const Placed& other) const { return top < other.top; }
  };

  ComposerCalibration* calibration_;
  int bytesPerPixel_;
  bool preview_;
  PixelValue ink_{};
  PixelValue background_{};
  std::vector<composer::BitImage> glyphs_;
  std::vector<Placed> placed_;  // by their top rows
  int tallestGlyph_ = 0;
};
