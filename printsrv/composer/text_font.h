#pragma once
// The font the print server draws texts with: Liberation Sans (Debian's fonts-liberation),
// the metric twin of the "Arial" the pages were laid out with, rendered by FreeType
// without anti-aliasing, since a printed dot is either there or not.
//
// Sizes follow the original font calls: a text `cellHeight` pixels high is a font whose
// ascent plus descent is that many pixels, its top at row 0 and its baseline at the
// ascent; `widthScale` stretches the glyphs along the line (the ratio of the resolutions
// along and across the text, so that letters keep their shape on a page whose dots are
// not square).

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/page_script.h"
#include "platform/result.h"
#include "printsrv/composer/bit_image.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace composer {

inline constexpr std::string_view kTextFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// A text as its glyphs: the pixels of each glyph it uses, once, and where each of its
// glyphs stands. A text costs its glyphs, never the box it stands in.
struct GlyphRun {
  struct Placed {
    std::size_t glyph = 0;  // into `glyphs`
    int left = 0, top = 0;  // the glyph's first pixel, from the box's top-left corner
  };
  std::vector<BitImage> glyphs;
  std::vector<Placed> placed;

  std::size_t glyphBytes() const;
};

class TextFont {
 public:
  // Opens the font file; the error names the file and the package that brings it.
  static platform::Result<std::unique_ptr<TextFont>> Open(std::string_view path = kTextFontPath);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // The advance of the whole text in pixels (UTF-8; an invalid byte draws as U+FFFD).
  platform::Result<int> Measure(std::string_view text, int cellHeight, double widthScale);

  // The glyphs of the text that reach into a box `boxWidth` x `cellHeight` pixels, the
  // text placed at the box's left edge, centred or at its right edge; a glyph may reach
  // beyond the box (the box cuts it when printed). Refused before any glyph is rendered
  // when the glyphs that reach into the box would take more than `maxDrawBytes` bytes at
  // one bit a pixel: many glyphs on one spot (marks that do not advance) cost that much
  // however small the box.
  platform::Result<GlyphRun> Render(std::string_view text, int cellHeight, double widthScale, int boxWidth,
                                    page_script::Alignment alignment, std::size_t maxDrawBytes);

 private:
  // A glyph's advance (26.6 pixels) and the box its pixels lie in, in whole pixels from
  // the pen on the baseline, y upwards.
  struct GlyphBox {
    long advance = 0;
    int left = 0, right = 0, bottom = 0, top = 0;
  };
  struct PlacedGlyph {
    unsigned glyph = 0;
    long pen = 0;  // 26.6 pixels from the text's start
  };

  TextFont() = default;
  // Sets the size and returns the ascent in pixels; another size forgets the glyph boxes.
  platform::Result<int> SetSize(int cellHeight, double widthScale);
  // The glyphs of the text where they stand, and the advance of the whole text (26.6).
  // Each glyph is loaded once a size; glyphs that do not load are left out.
  std::vector<PlacedGlyph> Place(std::string_view text, long& advance);

  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  int sizeHeight_ = 0;
  double sizeScale_ = 0;
  std::unordered_map<unsigned, GlyphBox> boxes_;  // of the glyphs loaded at this size
};

}  // namespace composer
