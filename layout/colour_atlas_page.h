#pragma once
// One page of the built-in colour atlas: which page it is (kind, page number, up to two
// refinement levels, gamma), the colours of its chips and their code labels. Layout
// objects of the atlas kinds own one; the layout writer prints its chips. The atlas
// dialog browses one: Draw gives the chips' rectangles and colours for the widget to
// paint, and the page keeps what the widget's clicks, scrolling, chip menu and blinking
// marked chip need. No toolkit here.
//
// A page is named by its code: the kind letter, the page number, optionally up to two
// refinement numbers each behind a ".", and optionally "/" and the gamma x 100
// ("S12", "S12.5", "E300/120").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The five-character code of a colour: r x 65536 + g x 256 + b in base 28, most
// significant digit first, over the digits "0123456789CDEFGHJKLNPQRTUXYW".
std::string EncodeColorCode(int red, int green, int blue);

// A chip's rectangle in window pixels as painted: right and bottom are exclusive.
struct AtlasRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const AtlasRect&) const = default;
};

struct AtlasChip {
  AtlasRect rect;
  std::uint32_t colour = 0;  // red in the low byte
  bool operator==(const AtlasChip&) const = default;
};

// What one drawing paints, in order: white over the whole area when `erase`, then the
// chips, then a raised edge around `mark` (the chip marked by a colour search).
struct AtlasDrawing {
  bool erase = false;
  std::vector<AtlasChip> chips;
  std::optional<AtlasRect> mark;
};

// One tick of the marked chip's blinking: refill the rectangle with the colour, and frame
// it with an etched edge when `framed`.
struct AtlasBlink {
  AtlasRect rect;
  std::uint32_t colour = 0;
  bool framed = false;
};

// The scroll bar's requests; the thumb ones carry the page.
enum class AtlasScroll { kLineUp, kLineDown, kPageUp, kPageDown, kThumbPosition, kThumbTrack, kTop, kBottom };

class ColorAtlasPage {
 public:
  enum Kind : int { kIndex = 0, kStandard = 1, kExtended = 2, kSquare = 3, kSaturation = 4, kLch = 5 };
  static constexpr int kMaxChips = 256;
  static constexpr int kMaxRefinement = 135;
  static constexpr int kMaxGamma100 = 1'000'000;  // the largest gamma x 100 a code may give
  static constexpr std::size_t kMaxPrefixLength = 15;
  static constexpr int kMaxRecordedRects = 150;

  // "ISEQXL"[kind] and the kind's page count (7, 72, 1530, 360, 14, 360).
  static char KindLetter(Kind kind);
  static int PageCount(Kind kind);

  ColorAtlasPage();

  // The chips per side of the page: 16, 8 or 4 (11 on saturation pages). Any other number
  // is refused (false) and the page keeps its own.
  bool SetChipsPerSide(int chips);
  int chipsPerSide() const { return chipsPerSide_; }

  // Parses the code, clamps the page and refinement numbers and the gamma into range and
  // generates the colours. A first letter outside "ISEQXL" keeps the current kind.
  void SetPage(std::string_view code);
  // Sets the page number within the current kind (clamped); Generate makes its colours.
  void SetPageNumber(int page);
  int refinement(int level) const { return level == 1 || level == 2 ? numbers_[static_cast<std::size_t>(level)] : 0; }
  void SetGamma(float gamma);
  // Recomputes colours and labels of the current page. On a sub-page the colour after
  // the last chip is the main page's base colour when the page is generated for display,
  // else white.
  void Generate(bool forDisplay);
  // The colours alone, leaving every label empty: for searches over many pages.
  void GenerateColours(bool forDisplay);

  // The code without gamma: "I%d" for Index pages, else the letter and the numbers joined
  // by "." up to the first zero ("S12", "S12.5").
  std::string GetPageCode() const;
  // gamma x 100 as "%d".
  std::string GetGammaText() const;
  // "RGB r g b - E%d Q%d" of chip 0 on Standard pages (with the Extended and Square pages of
  // about the same hue), "RGB r g b" on Extended and Square pages, else empty.
  std::string GetInfoText() const;

  // The chips of the current page laid out in a client area of width x height pixels.
  // Into the page's own window (the atlas dialog's browser) the colours are generated
  // again for display and the Standard and Extended chips' rectangles are recorded for
  // clicks; layout pages draw into their object's window and record nothing.
  AtlasDrawing Draw(int width, int height, bool ownWindow, bool forceErase);
  int rectCount() const { return static_cast<int>(chipRects_.size()); }
  int lastDrawnPage() const { return lastDrawnPage_; }

  // A left click at a point of the own window (after a Draw). On a main page a triangle
  // chip opens its sub-page; on a sub-page only the top-right square acts, going back one
  // level. True when the page changed (the caller draws it again in any case).
  bool Click(int x, int y);
  // The scroll bar moved: the page number follows, clamped to the kind's pages; the
  // refinement numbers stay. True when the page differs from the last drawn one.
  bool Scroll(AtlasScroll action, int thumbPage = 0);
  // The chip-count menu (16, 8 or 4 chips) is offered on main pages only.
  bool OffersChipMenu() const { return numbers_[1] == 0; }

  // The chip marked by a colour search: its index on main page `page` (-1 none).
  void SetTarget(int page, int chip);
  int targetPage() const { return targetPage_; }
  int targetChip() const { return targetChip_; }
  // One tick of the blink timer; nothing unless the marked chip's main page is shown.
  std::optional<AtlasBlink> BlinkTick();

  Kind kind() const { return kind_; }
  int pageNumber() const { return numbers_[0]; }
  float gamma() const { return gamma_; }
  int gamma100() const { return gamma100_; }

  // Chip colours, red in the low byte, then green, then blue.
  std::uint32_t color(int index) const { return index >= 0 && index < kMaxChips ? colors_[index] : 0; }
  // Chip code labels ("12-5", "0-300"); empty for kinds without labels.
  const std::string& label(int index) const;

  // The printed code lines of each chip (0 none or the readout format the layout writes).
  int codeFormat = 0;
  int secondCodeFormat = 0;
  // The code prefix chosen in the atlas dialog (at most 15 bytes), kept for the layout writer.
  std::string codePrefix;

 private:
  float gamma_ = 1.0f;
  int gamma100_ = 100;
  int chipsPerSide_ = 16;
  std::array<int, 3> numbers_{1, 0, 0};
  Kind kind_ = kStandard;
  void generate(bool forDisplay, bool withLabels);

  std::array<std::uint32_t, kMaxChips> colors_{};
  std::array<std::string, kMaxChips> labels_;
  int targetChip_ = 0;
  int targetPage_ = -1;
  int lastDrawnPage_ = 1;
  std::vector<AtlasRect> chipRects_;  // of the last drawing into the own window
  std::optional<AtlasRect> markRect_;
  int blinkCount_ = 0;
};
