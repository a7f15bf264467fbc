/*
 * Turns UTF-8 text into positioned one-bit glyphs with FreeType, sized so that the font's ascent
 * plus descent fills a given pixel height. SetSize must run before Place, since Place fills the
 * cache of glyph boxes for the current size. Measure sizes the font and sums the advances. Render
 * also uses the cached boxes to pick the glyphs that reach into the box and to check their drawing
 * cost before rendering any glyph. It then renders each distinct glyph once and records every
 * occurrence's pixel position from the box's top-left corner.
 */
#include "printsrv/composer/text_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "printsrv/composer/composer_queue_texts.h"

namespace composer {
namespace {

using platform::Error;

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i`, advancing `i`; U+FFFD for a byte that starts no valid sequence.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  // Continuation bytes are not checked for overlong forms or surrogates; only their top two bits
  // are tested.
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
  // A sequence cut off by the end of the text yields U+FFFD, with `i` left just past the lead
  // byte.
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


}  // namespace

platform::Result<std::unique_ptr<TextFont>> TextFont::Open(std::string_view path) {
  std::unique_ptr<TextFont> font(new TextFont);
  // A failed init leaves the pointer null so the destructor does not release it.
  if (FT_Error error = FT_Init_FreeType(&font->library_); error != 0) {
    font->library_ = nullptr;
    return Error{FillQueueText(kFontEngineText, {std::to_string(error)})};
  }
  const std::string file(path);
  if (FT_Error error = FT_New_Face(font->library_, file.c_str(), 0, &font->face_); error != 0) {
    font->face_ = nullptr;
    return Error{FillQueueText(kFontMissingText, {file})};
  }
  // A zero or negative ascent-minus-descent is refused because SetSize divides by it.
  if (!FT_IS_SCALABLE(font->face_) || font->face_->ascender - font->face_->descender <= 0) {
    return Error{FillQueueText(kFontUnusableText, {file})};
  }
  return font;
}

TextFont::~TextFont() {
  // The face is released before the library that owns it.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

platform::Result<int> TextFont::SetSize(int cellHeight, double widthScale) {
  const double units = face_->units_per_EM;
  const double cell = static_cast<double>(face_->ascender - face_->descender);
  // Example: 1000 units per em and a cell of 1200 units, asked for 60 pixels, give an em of 50
  // pixels, which is 3200 in 26.6.
  const double em = cellHeight * units / cell;
  const auto height = static_cast<FT_F26Dot6>(std::max(1.0, std::round(em * 64)));
  const auto width = static_cast<FT_F26Dot6>(std::max(1.0, std::round(em * widthScale * 64)));
  if (FT_Error error = FT_Set_Char_Size(face_, width, height, 72, 72); error != 0) {
    // A failed size drops the cache and zeroes the remembered height, so no stale boxes survive.
    boxes_.clear();
    sizeHeight_ = 0;
    return Error{FillQueueText(kTextSizeText, {std::to_string(cellHeight), std::to_string(error)})};
  }
  // The cache is kept across calls at the same size and cleared only when the size changes.
  if (cellHeight != sizeHeight_ || widthScale != sizeScale_) {
    boxes_.clear();
    sizeHeight_ = cellHeight;
    sizeScale_ = widthScale;
  }
  // With the example above and an ascender of 900 units, the ascent is 45 pixels.
  return static_cast<int>(std::lround(face_->ascender * em / units));
}

std::vector<TextFont::PlacedGlyph> TextFont::Place(std::string_view text, long& advance) {
  std::vector<PlacedGlyph> placed;
  FT_Pos pen = 0;
  for (std::size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, nextCodePoint(text, i));
    auto known = boxes_.find(glyph);
    if (known == boxes_.end()) {
      // A glyph that fails to load is left out and does not advance the pen, so every glyph Place
      // returns has a box in the cache.
      if (FT_Load_Glyph(face_, glyph, kLoadFlags) != 0) continue;
      // The pixels lie within the hinted outline's box, rounded outwards.
      const FT_Glyph_Metrics& m = face_->glyph->metrics;
      GlyphBox box;
      box.advance = face_->glyph->advance.x;
      box.left = static_cast<int>(std::floor(m.horiBearingX / 64.0));
      box.right = static_cast<int>(std::ceil((m.horiBearingX + m.width) / 64.0));
      box.top = static_cast<int>(std::ceil(m.horiBearingY / 64.0));
      box.bottom = static_cast<int>(std::floor((m.horiBearingY - m.height) / 64.0));
      known = boxes_.emplace(glyph, box).first;
    }
    placed.push_back({glyph, pen});
    pen += known->second.advance;
  }
  advance = pen;
  return placed;
}

platform::Result<int> TextFont::Measure(std::string_view text, int cellHeight, double widthScale) {
  platform::Result<int> ascent = SetSize(cellHeight, widthScale);
  if (!ascent) return Error{ascent.error()};
  long advance = 0;
  Place(text, advance);
  // Adding 32 and shifting by 6 rounds 26.6 to the nearest pixel: 3200 becomes 50.
  return static_cast<int>(std::min<FT_Pos>((advance + 32) >> 6, INT_MAX));
}

std::size_t GlyphRun::glyphBytes() const {
  std::size_t bytes = 0;
  for (const BitImage& glyph : glyphs) bytes += glyph.byteSize();
  return bytes;
}

platform::Result<GlyphRun> TextFont::Render(std::string_view text, int cellHeight, double widthScale, int boxWidth,
                                            page_script::Alignment alignment, std::size_t maxDrawBytes) {
  platform::Result<int> ascent = SetSize(cellHeight, widthScale);
  if (!ascent) return Error{ascent.error()};
  long advance = 0;
  const std::vector<PlacedGlyph> glyphs = Place(text, advance);
  const long long extent = std::min<FT_Pos>((advance + 32) >> 6, INT_MAX);
  long long start = 0;
  // Example: in a 100-pixel box, a 50-pixel text starts at 25 when centred and at 50 when
  // right-aligned; a text wider than the box starts at a negative column.
  if (alignment == page_script::Alignment::kCenter) start = (boxWidth - extent) / 2;
  if (alignment == page_script::Alignment::kRight) start = boxWidth - extent;

  // The glyphs that reach into the box and what drawing them costs, known before the first
  // is rendered. The rendered pixels may stand a pixel beyond the outline's box.
  constexpr int kMargin = 2;
  struct Visible {
    FT_UInt glyph;
    long long pen;  // the pen's column
  };
  std::vector<Visible> visible;
  std::size_t drawBytes = 0;
  for (const PlacedGlyph& placed : glyphs) {
    // at() cannot throw here, because Place cached a box for each glyph it placed at this size.
    const GlyphBox& box = boxes_.at(placed.glyph);
    const long long pen = start + ((placed.pen + 32) >> 6);
    if (pen + box.right + kMargin <= 0 || pen + box.left - kMargin >= boxWidth) continue;
    // The glyph's rows run from ascent minus top to ascent minus bottom, counted downwards from
    // the box's top; glyphs entirely above or below the cell are dropped.
    if (*ascent - box.top - kMargin >= cellHeight || *ascent - box.bottom + kMargin <= 0) continue;
    const auto rows = static_cast<std::size_t>(box.top - box.bottom + 2 * kMargin);
    const auto columns = static_cast<std::size_t>(box.right - box.left + 2 * kMargin);
    // The cost is counted for each visible occurrence, even though a repeated glyph is rendered
    // only once.
    drawBytes += rows * ((columns + 7) / 8);
    if (drawBytes > maxDrawBytes) {
      return Error{"its glyphs would take more than " + std::to_string(maxDrawBytes) + " bytes"};
    }
    visible.push_back({placed.glyph, pen});
  }

  // Each glyph is rendered once, one bit a pixel, wherever it stands.
  struct Rendered {
    std::size_t index = 0;  // into the run's glyphs
    int left = 0, top = 0;  // from the pen on the baseline, y upwards
  };
  // An empty entry marks a glyph that failed to render, so it is neither retried nor placed.
  std::unordered_map<FT_UInt, std::optional<Rendered>> rendered;
  GlyphRun run;
  for (const Visible& glyph : visible) {
    auto found = rendered.find(glyph.glyph);
    if (found == rendered.end()) {
      std::optional<Rendered> made;
      if (FT_Load_Glyph(face_, glyph.glyph, kLoadFlags | FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        BitImage pixels(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
        for (unsigned row = 0; row < bitmap.rows; ++row) {
          const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
          if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            const std::span<std::uint8_t> target = pixels.row(static_cast<int>(row));
            // Only the bytes of the target row are copied, so any padding in a wider FreeType
            // pitch is ignored.
            std::copy_n(source, target.size(), target.begin());
            if (const unsigned used = bitmap.width % 8; used != 0)
              target.back() &= static_cast<std::uint8_t>(0xFF00 >> used);
            continue;
          }
          // Any other pixel mode is read as one grey byte per pixel, and 128 or more counts as
          // ink.
          for (unsigned column = 0; column < bitmap.width; ++column)
            if (source[column] >= 128) pixels.set(static_cast<int>(column), static_cast<int>(row));
        }
        made = Rendered{run.glyphs.size(), slot->bitmap_left, slot->bitmap_top};
        run.glyphs.push_back(std::move(pixels));
      }
      found = rendered.emplace(glyph.glyph, made).first;
    }
    if (!found->second) continue;
    const Rendered& made = *found->second;
    // bitmap_top counts upwards from the baseline, so the ascent minus it gives the row from the
    // box's top.
    run.placed.push_back({made.index, static_cast<int>(glyph.pen + made.left), *ascent - made.top});
  }
  return run;
}

}  // namespace composer
