/*
 * Generates and lays out the pages of a colour atlas of six kinds, each page a set of packed
 * colours and labels. SetPage parses a code into kind, page number, two refinement levels and
 * gamma, then generate fills the colours. Draw turns the colours into chip rectangles and records
 * the clickable ones. Click moves between a page and its refinements, Scroll moves between pages,
 * and SetTarget with BlinkTick flashes a searched chip.
 */
#include "layout/colour_atlas_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "foundation/colour/colour_space.h"
#include "layout/layout_file_syntax.h"

namespace {

// The letter at position k is the letter of kind k; SetPage matches a code's first letter against
// it without regard to case.
constexpr std::string_view kKindLetters = "ISEQXL";
// Pages per kind in the same order; page numbers are clamped to 1 through these.
constexpr int kPageCounts[] = {7, 72, 1530, 360, 14, 360};
// Twenty-eight digits for the base-28 colour codes.
constexpr std::string_view kCodeDigits = "0123456789CDEFGHJKLNPQRTUXYW";

struct Rgb {
  int r = 0, g = 0, b = 0;
};

std::uint32_t packed(const Rgb& c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b) << 16;
}

// The six sectors of the hue wheel, f running 0..255 through a sector.
Rgb hueWheel(int sector, int f) {
  // Sector 1 with f 128 gives {127, 255, 0}: red falls while green stays full.
  switch (sector) {
    case 0: return {255, f, 0};
    case 1: return {255 - f, 255, 0};
    case 2: return {0, 255, f};
    case 3: return {0, 255 - f, 255};
    case 4: return {f, 0, 255};
    default: return {255, 0, 255 - f};
  }
}

// T[v] = 255 (v / 255)^gamma, the identity for a gamma of 1.
class GammaTable {
 public:
  explicit GammaTable(float gamma) {
    for (int v = 0; v < 256; ++v) {
      if (gamma == 1.0f) {
        table_[v] = v;
      } else {
        const double mapped = 255.0 * std::pow(v / 255.0, static_cast<double>(gamma));
        // Gamma 2 maps 128 to 255 x 0.502^2 = 64.25, stored as 64.
        table_[v] = static_cast<int>(std::clamp(mapped, 0.0, 255.0));
      }
    }
  }
  int operator()(double v) const { return table_[std::clamp(static_cast<int>(v), 0, 255)]; }

 private:
  std::array<int, 256> table_{};
};

// count entries from `from` to `to`; the inner ones through the gamma table.
std::vector<Rgb> ramp(const Rgb& from, const Rgb& to, int count, const GammaTable& table) {
  std::vector<Rgb> entries(static_cast<std::size_t>(count));
  // The end points are stored as given; only the inner entries go through the table. From black to
  // {255, 0, 0} with count 5 under the identity, the reds are 0, 63, 127, 191, 255.
  entries.front() = from;
  entries.back() = to;
  for (int i = 1; i < count - 1; ++i) {
    auto step = [&](int a, int b) { return table(a + i * static_cast<double>(b - a) / (count - 1)); };
    entries[static_cast<std::size_t>(i)] = {step(from.r, to.r), step(from.g, to.g), step(from.b, to.b)};
  }
  return entries;
}

// The chip triangle of one level: chip 0 the base colour, then rows of n, n-1, ... 2
// chips from the light edge to the dark edge.
std::array<Rgb, ColorAtlasPage::kMaxChips> chipTriangle(const Rgb& base, const std::vector<Rgb>& dark,
                                                        const std::vector<Rgb>& light, int n) {
  std::array<Rgb, ColorAtlasPage::kMaxChips> chips{};
  const GammaTable identity(1.0f);
  std::size_t next = 0;
  chips[next++] = base;
  // Row r takes entry r+1 of both ramps and has n-r chips, so a side of 4 gives 1 + 4 + 3 + 2 = 10
  // chips, n(n+1)/2 in general.
  for (int r = 0; r <= n - 2; ++r) {
    const auto row = static_cast<std::size_t>(r + 1);
    for (const Rgb& c : ramp(light[row], dark[row], n - r, identity)) chips[next++] = c;
  }
  return chips;
}

}  // namespace

std::string EncodeColorCode(int red, int green, int blue) {
  // Red takes the high byte here, the reverse of packed. The largest value, 16777215, is below
  // 28^5 = 17210368, so five digits always suffice; blue 28 alone encodes as "00010".
  unsigned value = (static_cast<unsigned>(red & 0xFF) << 16) | (static_cast<unsigned>(green & 0xFF) << 8) |
                   static_cast<unsigned>(blue & 0xFF);
  std::string code(5, '0');
  for (int i = 4; i >= 0; --i) {
    code[static_cast<std::size_t>(i)] = kCodeDigits[value % 28];
    value /= 28;
  }
  return code;
}

ColorAtlasPage::ColorAtlasPage() = default;

char ColorAtlasPage::KindLetter(Kind kind) { return kKindLetters[static_cast<std::size_t>(kind)]; }

int ColorAtlasPage::PageCount(Kind kind) { return kPageCounts[kind]; }

void ColorAtlasPage::SetPageNumber(int page) { numbers_[0] = std::clamp(page, 1, kPageCounts[kind_]); }

void ColorAtlasPage::SetGamma(float gamma) { gamma_ = gamma; }

bool ColorAtlasPage::SetChipsPerSide(int chips) {
  if (chips != 4 && chips != 8 && chips != 11 && chips != 16) return false;
  chipsPerSide_ = chips;
  return true;
}

const std::string& ColorAtlasPage::label(int index) const {
  static const std::string none;
  return index >= 0 && index < kMaxChips ? labels_[static_cast<std::size_t>(index)] : none;
}

void ColorAtlasPage::SetPage(std::string_view code) {
  const std::size_t slash = code.find('/');
  if (slash != std::string_view::npos) {
    // Held in range so that gamma x 100 always fits the integer of the gamma text.
    const std::int64_t gamma100 = layout_file::leadingInteger(code.substr(slash + 1));
    // The digits after the slash are hundredths: "/150" gives gamma 1.5.
    gamma_ = static_cast<float>(std::clamp<std::int64_t>(gamma100, -kMaxGamma100, kMaxGamma100)) / 100.0f;
  }
  if (!code.empty()) {
    // An unknown first letter keeps the current kind, but the character is still skipped below.
    const std::size_t letter = kKindLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))));
    if (letter != std::string_view::npos) kind_ = static_cast<Kind>(letter);
  }
  std::array<std::int64_t, 3> read{0, 0, 0};
  // The body runs from the second character up to the slash: "X12.3.5/150" gives "12.3.5".
  std::string_view body = code.empty() ? code : code.substr(1, slash == std::string_view::npos ? slash : slash - 1);
  read[0] = layout_file::leadingInteger(body);
  // Up to two dot-separated refinement numbers follow the page; missing ones stay 0.
  for (std::size_t level = 1; level < 3; ++level) {
    const std::size_t dot = body.find('.');
    if (dot == std::string_view::npos) break;
    body.remove_prefix(dot + 1);
    read[level] = layout_file::leadingInteger(body);
  }
  // A Standard code without a page number becomes Index page 1.
  if (kind_ == kStandard && read[0] == 0) {
    kind_ = kIndex;
    read = {1, 0, 0};
  }
  numbers_[0] = static_cast<int>(std::clamp<std::int64_t>(read[0], 1, kPageCounts[kind_]));
  for (std::size_t level = 1; level < 3; ++level) {
    // A refinement of 0 means the level is unused.
    numbers_[level] = static_cast<int>(std::clamp<std::int64_t>(read[level], 0, kMaxRefinement));
  }
  // The gamma text is kept in rounded hundredths, 1.5 giving 150.
  gamma100_ = static_cast<int>(std::trunc(gamma_ * 100.0f + 0.5f));
  Generate(false);
}

void ColorAtlasPage::Generate(bool forDisplay) { generate(forDisplay, true); }

void ColorAtlasPage::GenerateColours(bool forDisplay) { generate(forDisplay, false); }

void ColorAtlasPage::generate(bool forDisplay, bool withLabels) {
  // Everything is cleared first, so entries past a kind's chip count read 0 and have empty labels.
  colors_.fill(0);
  for (std::string& text : labels_) text.clear();
  const int p = numbers_[0];
  const int n = chipsPerSide_;
  const GammaTable table(gamma_);

  switch (kind_) {
    case kIndex:
      for (int i = 0; i < 256; ++i) {
        // Page 1 is a grey ramp. Page p from 2 on spreads hue sector p-2 over the 256 chips, and
        // its labels continue the count: page 3, chip 10 is {245, 255, 0}, labelled "0-522".
        colors_[static_cast<std::size_t>(i)] = packed(p == 1 ? Rgb{i, i, i} : hueWheel(p - 2, i));
        if (withLabels) labels_[static_cast<std::size_t>(i)] = "0-" + std::to_string(p == 1 ? i : i + (p - 1) * 256);
      }
      return;

    case kSaturation: {
      // Page 1 gives amplitude 48 over base 16. By page 7 the amplitude reaches 240; later pages
      // raise the base instead, reaching 240 at page 14.
      const int amp = std::min(240, p * 224 / 7 + 16);
      const int base = std::max(16, (p - 7) * 224 / 7 + 16);
      for (int i = 0; i <= 120; ++i) {
        // The 121 chips run through the hue cycle in spans of 20 chips, and every channel ramps
        // up, holds and ramps down. Chip 0 on page 7 is {16, 16, 255} after clamping.
        const int red = i < 20 ? amp * i / 20 : i < 60 ? amp : i < 80 ? (80 - i) * amp / 20 : 0;
        const int green = i >= 40 && i < 60 ? (i - 40) * amp / 20 : i >= 60 && i < 100 ? amp
                          : i >= 100        ? (120 - i) * amp / 20
                                            : 0;
        const int blue = i < 20 ? amp : i < 40 ? (40 - i) * amp / 20 : i < 80 ? 0 : i < 100 ? (i - 80) * amp / 20 : amp;
        colors_[static_cast<std::size_t>(i)] =
            packed({std::min(255, red + base), std::min(255, green + base), std::min(255, blue + base)});
      }
      return;
    }

    case kSquare:
    case kLch: {
      float hr = 0, hg = 0, hb = 0;
      // Row t starts at the hue scaled by t/(n-1), from full hue in the first row to black in the
      // last. Each chip steps toward white by an nth of the gap, so the last chip stops one step
      // short of white.
      HSVToRGB(static_cast<float>(p) / 360.0f, 1.0f, 1.0f, hr, hg, hb);
      std::size_t next = 0;
      for (int t = n - 1; t >= 0; --t) {
        const float sr = std::trunc(255.0f * hr * static_cast<float>(t) / static_cast<float>(n - 1));
        const float sg = std::trunc(255.0f * hg * static_cast<float>(t) / static_cast<float>(n - 1));
        const float sb = std::trunc(255.0f * hb * static_cast<float>(t) / static_cast<float>(n - 1));
        const float dr = (255.0f - sr) / static_cast<float>(n), dg = (255.0f - sg) / static_cast<float>(n),
                    db = (255.0f - sb) / static_cast<float>(n);
        for (int j = 0; j < n; ++j) {
          const auto fj = static_cast<float>(j);
          colors_[next++] = packed({table(sr + fj * dr), table(sg + fj * dg), table(sb + fj * db)});
        }
      }
      return;
    }

    case kStandard:
    case kExtended: {
      Rgb base;
      if (kind_ == kStandard) {
        float r = 0, g = 0, b = 0;
        HSVToRGB(static_cast<float>(p) / 72.0f, 1.0f, 1.0f, r, g, b);
        // The page's hue as p/72, at full saturation and value.
        base = {static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f)};
      } else {
        // Page p-1 splits into a hue sector and a position: page 300 gives sector 1, position 43,
        // {212, 255, 0}.
        base = hueWheel((p - 1) / 256, (p - 1) % 256);
      }
      const Rgb mainBase = base;
      // Ramps from black and from white to the base, n+1 entries each, through the page's gamma;
      // the triangle reads entries 1 to n-1.
      std::vector<Rgb> dark = ramp({0, 0, 0}, base, n + 1, table);
      std::vector<Rgb> light = ramp({255, 255, 255}, base, n + 1, table);
      std::string prefix = std::to_string(p);
      // Each nonzero level takes chip m of the current triangle as the new base and narrows the
      // ramps to base plus or minus w: 192 at level 1, 128 at level 2. A zero level 1 stops before
      // level 2.
      for (int level = 1; level <= 2 && numbers_[static_cast<std::size_t>(level)] != 0; ++level) {
        const int m = numbers_[static_cast<std::size_t>(level)];
        base = chipTriangle(base, dark, light, n)[static_cast<std::size_t>(m)];
        const int w = 256 - 64 * level;
        const Rgb darkEnd{std::max(0, base.r - w), std::max(0, base.g - w), std::max(0, base.b - w)};
        const Rgb lightEnd{std::min(255, base.r + w), std::min(255, base.g + w), std::min(255, base.b + w)};
        dark = ramp(darkEnd, base, n + 1, table);
        light = ramp(lightEnd, base, n + 1, table);
        prefix += "." + std::to_string(m);
      }
      prefix += kind_ == kStandard ? "-" : "+";
      // Labels read like "12.3-5/150": page, levels, a mark of the kind, chip number, and the
      // gamma only when it is not 1.
      const std::string gammaSuffix = gamma_ != 1.0f ? "/" + std::to_string(gamma100_) : "";
      const auto chips = chipTriangle(base, dark, light, n);
      const int count = n * (n + 1) / 2;
      for (int i = 0; i < count; ++i) {
        colors_[static_cast<std::size_t>(i)] = packed(chips[static_cast<std::size_t>(i)]);
        if (withLabels) labels_[static_cast<std::size_t>(i)] = prefix + std::to_string(i) + gammaSuffix;
      }
      const bool subPage = numbers_[1] != 0;
      // The entry after the triangle fills the extra square: the first-level base on a refined
      // page drawn for display, otherwise white.
      colors_[static_cast<std::size_t>(count)] = packed(subPage && forDisplay ? mainBase : Rgb{255, 255, 255});
      return;
    }
  }
}

std::string ColorAtlasPage::GetPageCode() const {
  if (kind_ == kIndex) return "I" + std::to_string(numbers_[0]);
  std::string code(1, kKindLetters[static_cast<std::size_t>(kind_)]);
  code += std::to_string(numbers_[0]);
  for (std::size_t level = 1; level < 3 && numbers_[level] != 0; ++level) code += "." + std::to_string(numbers_[level]);
  return code;
}

std::string ColorAtlasPage::GetGammaText() const { return std::to_string(gamma100_); }

std::string ColorAtlasPage::GetInfoText() const {
  if (kind_ != kStandard && kind_ != kExtended && kind_ != kSquare) return {};
  // Chip 0 is the base colour of the page or refinement.
  const std::uint32_t c = colors_[0];
  std::string text = "RGB " + std::to_string(c & 0xFF) + " " + std::to_string((c >> 8) & 0xFF) + " " +
                     std::to_string((c >> 16) & 0xFF);
  if (kind_ == kStandard) {
    // The Extended and Square pages of about the same hue.
    const int page = numbers_[0];
    // Page 4 gives trunc(3 x 21.33 + 0.5) + 22 = 86 and 4 x 5 = 20, so " - E86 Q20".
    const int extended = static_cast<int>(std::trunc((page - 1) * 21.33 + 0.5)) + 22;
    text += " - E" + std::to_string(extended) + " Q" + std::to_string(page * 5);
  }
  return text;
}

namespace {

// A grid of rows x columns cells over the area, filled row by row from colour 0 on.
void gridChips(AtlasDrawing& drawing, const std::array<std::uint32_t, ColorAtlasPage::kMaxChips>& colors, int rows,
               int columns, double cellWidth, double cellHeight) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Cell edges are truncated products, with right and bottom inclusive. With width 255 on a
      // 16-column grid each cell is 16 wide, cell 1 spanning 16 to 31.
      const AtlasRect rect{static_cast<int>(j * cellWidth), static_cast<int>(i * cellHeight),
                           static_cast<int>((j + 1) * cellWidth - 1), static_cast<int>((i + 1) * cellHeight - 1)};
      drawing.chips.push_back({rect, colors[static_cast<std::size_t>(i * columns + j)]});
    }
  }
}

}  // namespace

AtlasDrawing ColorAtlasPage::Draw(int width, int height, bool ownWindow, bool forceErase) {
  if (ownWindow) {
    // Only a draw into the own window regenerates for display and rebuilds the clickable
    // rectangles; other draws keep the last recorded ones.
    Generate(true);
    chipRects_.clear();
  }
  AtlasDrawing drawing;
  drawing.erase = forceErase;
  markRect_.reset();
  const int W = width, H = height, n = chipsPerSide_;

  switch (kind_) {
    case kIndex: gridChips(drawing, colors_, 16, 16, (W + 1) / 16.0, (H + 1) / 16.0); break;
    case kSaturation: gridChips(drawing, colors_, 11, 11, (W + 1) / 11.0, (H + 1) / 11.0); break;
    case kSquare:
    case kLch: {
      const float side = static_cast<float>(n);
      gridChips(drawing, colors_, n, n, static_cast<float>(W + 1) / side, static_cast<float>(H + 1) / side);
      break;
    }
    case kStandard:
    case kExtended: {
      // Columns of n, n-1, ... 2 chips, each centred vertically, taking the chips from 1 on.
      const int cw = (W + 1) / (n - 1), ch = (H + 1) / n;
      const int count = n * (n + 1) / 2;
      std::vector<AtlasRect> triangle;
      int next = 1;
      for (int k = 0; k <= n - 2; ++k) {
        const int yoff = (H - (n - k) * ch) / 2;
        for (int i = 0; i < n - k; ++i) {
          const AtlasRect rect{k * cw, i * ch + yoff, (k + 1) * cw - 1, (i + 1) * ch - 1 + yoff};
          drawing.chips.push_back({rect, colors_[static_cast<std::size_t>(next++)]});
          triangle.push_back(rect);
        }
      }
      // The two larger squares are two cells wide on a 16-chip page and keep their share of
      // the page on pages of fewer chips.
      const double s = n / 16.0 * 2;
      const int squareLeft = static_cast<int>(W - s * cw);
      const int top = (H - n * ch) / 2;
      // The extra square hangs from the top of the tallest column; chip 0's square sits in the
      // bottom-right corner.
      const AtlasRect extra{squareLeft, top, W, static_cast<int>(s * ch) + top};
      const AtlasRect base{squareLeft, static_cast<int>(H - s * ch), W, H};
      drawing.chips.push_back({extra, colors_[static_cast<std::size_t>(count)]});
      drawing.chips.push_back({base, colors_[0]});
      if (ownWindow) {
        triangle.push_back(extra);
        // The recorded rectangles are the triangle chips in colour order from chip 1, then the
        // extra square, so a 1-based hit number equals the chip's colour index.
        if (triangle.size() > static_cast<std::size_t>(kMaxRecordedRects)) triangle.resize(kMaxRecordedRects);
        chipRects_ = triangle;
      }

      // The marked chip of a colour search: a triangle chip, chip 0 or the extra square.
      if (numbers_[1] == 0 && numbers_[0] == targetPage_) {
        if (targetChip_ == 0) {
          markRect_ = base;
        } else if (targetChip_ > 0 && targetChip_ < count) {
          markRect_ = triangle[static_cast<std::size_t>(targetChip_ - 1)];
        } else if (targetChip_ == count) {
          markRect_ = extra;
        }
      }
      drawing.mark = markRect_;
      break;
    }
  }
  // Scroll and BlinkTick compare against this to tell whether the shown page is current.
  lastDrawnPage_ = numbers_[0];
  return drawing;
}

bool ColorAtlasPage::Click(int x, int y) {
  int hit = 0;  // chips count from 1
  for (std::size_t i = 0; i < chipRects_.size(); ++i) {
    if (chipRects_[i].contains(x, y)) {
      hit = static_cast<int>(i) + 1;
      break;
    }
  }
  if (hit == 0) return false;
  const int topRightSquare = rectCount();
  // On an unrefined page a triangle chip becomes level 1, so hit 5 on page 12 gives 12.5, and the
  // extra square does nothing. On a refined page only the square answers, by going back.
  if (numbers_[1] == 0) {
    if (hit == topRightSquare) return false;
    numbers_[1] = hit;
    numbers_[2] = 0;
  } else if (hit == topRightSquare) {
    // Back one level: a second-level page goes back to its first-level page.
    (numbers_[2] != 0 ? numbers_[2] : numbers_[1]) = 0;
  } else {
    return false;
  }
  Generate(true);
  return true;
}

bool ColorAtlasPage::Scroll(AtlasScroll action, int thumbPage) {
  const int count = kPageCounts[kind_];
  int page = numbers_[0];
  switch (action) {
    case AtlasScroll::kLineUp:
    // Line and page steps both move one page; out-of-range targets are clamped.
    case AtlasScroll::kPageUp: --page; break;
    case AtlasScroll::kLineDown:
    case AtlasScroll::kPageDown: ++page; break;
    case AtlasScroll::kThumbPosition:
    case AtlasScroll::kThumbTrack: page = thumbPage; break;
    case AtlasScroll::kTop: page = 1; break;
    case AtlasScroll::kBottom: page = count; break;
  }
  numbers_[0] = std::clamp(page, 1, count);
  // True when the page differs from the one last drawn, that is, when a redraw is due.
  return numbers_[0] != lastDrawnPage_;
}

void ColorAtlasPage::SetTarget(int page, int chip) {
  targetPage_ = page;
  targetChip_ = chip;
  blinkCount_ = 0;
}

std::optional<AtlasBlink> ColorAtlasPage::BlinkTick() {
  // Blinks only while a mark exists and both the drawn and the current page are the target's
  // unrefined page.
  if (!markRect_ || numbers_[1] != 0 || numbers_[0] != targetPage_ || lastDrawnPage_ != targetPage_) return std::nullopt;
  ++blinkCount_;
  // The chip index is held inside the colour array. The flag is false on the first tick after
  // SetTarget and alternates after that.
  return AtlasBlink{*markRect_, colors_[static_cast<std::size_t>(std::clamp(targetChip_, 0, kMaxChips - 1))],
                    blinkCount_ % 2 == 0};
}
