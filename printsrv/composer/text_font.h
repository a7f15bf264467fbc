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
#include <vector>

#include "layout/page_script.h"
#include "platform/result.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace composer {

inline constexpr std::string_view kTextFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// One bit a pixel, rows top first, the most significant bit of a byte the leftmost pixel.
class BitImage {
 public:
  BitImage() = default;
  BitImage(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t rowBytes() const { return rowBytes_; }
  std::size_t byteSize() const { return bits_.size(); }

  bool get(int x, int y) const {
    return (bits_[static_cast<std::size_t>(y) * rowBytes_ + static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void set(int x, int y) {
    bits_[static_cast<std::size_t>(y) * rowBytes_ + static_cast<std::size_t>(x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  // The number of set pixels.
  std::size_t count() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t rowBytes_ = 0;
  std::vector<std::uint8_t> bits_;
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

  // The text drawn in a box `boxWidth` x `cellHeight` pixels, placed at the box's left
  // edge, centred or at its right edge; what falls outside the box is cut.
  platform::Result<BitImage> Render(std::string_view text, int cellHeight, double widthScale, int boxWidth,
                                    page_script::Alignment alignment);

 private:
  TextFont() = default;
  // Sets the size and returns the ascent in pixels.
  platform::Result<int> SetSize(int cellHeight, double widthScale);

  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace composer
