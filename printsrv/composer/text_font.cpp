#include "printsrv/composer/text_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <string>

namespace composer {
namespace {

using platform::Error;

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i`, advancing `i`; U+FFFD for a byte that starts no valid sequence.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3, value = lead & 0x07;
  } else {
    return kReplacement;
  }
  if (i + static_cast<std::size_t>(length) > text.size()) return kReplacement;
  for (int k = 0; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    value = (value << 6) | (next & 0x3F);
    ++i;
  }
  return value;
}

// Glyphs are hinted for and rendered to one bit a pixel.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

std::string freetypeError(std::string_view what, FT_Error error) {
  return std::string(what) + " (FreeType error " + std::to_string(error) + ")";
}

}  // namespace

BitImage::BitImage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      rowBytes_((static_cast<std::size_t>(width_) + 7) / 8),
      bits_(rowBytes_ * static_cast<std::size_t>(height_), 0) {}

std::size_t BitImage::count() const {
  std::size_t total = 0;
  for (std::uint8_t byte : bits_) total += static_cast<std::size_t>(std::popcount(byte));
  return total;
}

platform::Result<std::unique_ptr<TextFont>> TextFont::Open(std::string_view path) {
  std::unique_ptr<TextFont> font(new TextFont);
  if (FT_Error error = FT_Init_FreeType(&font->library_); error != 0) {
    font->library_ = nullptr;
    return Error{freetypeError("The font engine cannot start", error)};
  }
  const std::string file(path);
  if (FT_Error error = FT_New_Face(font->library_, file.c_str(), 0, &font->face_); error != 0) {
    font->face_ = nullptr;
    return Error{"Font \"Liberation Sans\" not found: " + file + " (install the package fonts-liberation)"};
  }
  if (!FT_IS_SCALABLE(font->face_) || font->face_->ascender - font->face_->descender <= 0) {
    return Error{"The font file " + file + " is not a usable outline font"};
  }
  return font;
}

TextFont::~TextFont() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

platform::Result<int> TextFont::SetSize(int cellHeight, double widthScale) {
  const double units = face_->units_per_EM;
  const double cell = static_cast<double>(face_->ascender - face_->descender);
  const double em = cellHeight * units / cell;
  const auto height = static_cast<FT_F26Dot6>(std::max(1.0, std::round(em * 64)));
  const auto width = static_cast<FT_F26Dot6>(std::max(1.0, std::round(em * widthScale * 64)));
  if (FT_Error error = FT_Set_Char_Size(face_, width, height, 72, 72); error != 0) {
    return Error{freetypeError("The text size " + std::to_string(cellHeight) + " cannot be set", error)};
  }
  return static_cast<int>(std::lround(face_->ascender * em / units));
}

platform::Result<int> TextFont::Measure(std::string_view text, int cellHeight, double widthScale) {
  platform::Result<int> ascent = SetSize(cellHeight, widthScale);
  if (!ascent) return Error{ascent.error()};
  FT_Pos pen = 0;
  for (std::size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, nextCodePoint(text, i));
    if (FT_Load_Glyph(face_, glyph, kLoadFlags) != 0) continue;
    pen += face_->glyph->advance.x;
  }
  return static_cast<int>(std::min<FT_Pos>((pen + 32) >> 6, INT_MAX));
}

platform::Result<BitImage> TextFont::Render(std::string_view text, int cellHeight, double widthScale, int boxWidth,
                                            page_script::Alignment alignment) {
  platform::Result<int> extent = Measure(text, cellHeight, widthScale);
  if (!extent) return Error{extent.error()};
  platform::Result<int> ascent = SetSize(cellHeight, widthScale);
  if (!ascent) return Error{ascent.error()};

  BitImage image(boxWidth, cellHeight);
  int start = 0;
  if (alignment == page_script::Alignment::kCenter) start = (boxWidth - *extent) / 2;
  if (alignment == page_script::Alignment::kRight) start = boxWidth - *extent;
  FT_Pos pen = static_cast<FT_Pos>(start) * 64;
  for (std::size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, nextCodePoint(text, i));
    if (FT_Load_Glyph(face_, glyph, kLoadFlags | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
    const int top = *ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = top + static_cast<int>(row);
      if (y < 0 || y >= image.height()) continue;
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = left + static_cast<int>(column);
        if (x < 0 || x >= image.width()) continue;
        const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((source[column >> 3] >> (7 - (column & 7))) & 1) != 0
                                                                : source[column] >= 128;
        if (on) image.set(x, y);
      }
    }
    pen += slot->advance.x;
  }
  return image;
}

}  // namespace composer
