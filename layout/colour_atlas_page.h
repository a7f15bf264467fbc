#pragma once
// One page of the built-in colour atlas: which page it is (kind, page number, up to two
// refinement levels, gamma), the colours of its chips and their code labels. Layout
// objects of the atlas kinds own one; the layout writer prints its chips. The page is
// plain data: drawing it on screen belongs to the views that show it.
//
// A page is named by its code: the kind letter, the page number, optionally up to two
// refinement numbers each behind a ".", and optionally "/" and the gamma x 100
// ("S12", "S12.5", "E300/120").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The five-character code of a colour: r x 65536 + g x 256 + b in base 28, most
// significant digit first, over the digits "0123456789CDEFGHJKLNPQRTUXYW".
std::string EncodeColorCode(int red, int green, int blue);

class ColorAtlasPage {
 public:
  enum Kind : int { kIndex = 0, kStandard = 1, kExtended = 2, kSquare = 3, kSaturation = 4, kLch = 5 };
  static constexpr int kMaxChips = 256;
  static constexpr int kMaxRefinement = 135;
  static constexpr int kMaxGamma100 = 1'000'000;  // the largest gamma x 100 a code may give

  ColorAtlasPage();

  // The chips per side of the page: 16, 8 or 4 (11 on saturation pages). Any other number
  // is refused (false) and the page keeps its own.
  bool SetChipsPerSide(int chips);
  int chipsPerSide() const { return chipsPerSide_; }

  // Parses the code, clamps the page and refinement numbers and the gamma into range and
  // generates the colours. A first letter outside "ISEQXL" keeps the current kind.
  void SetPage(std::string_view code);
  // Recomputes colours and labels of the current page. On a sub-page the colour after
  // the last chip is the main page's base colour when the page is generated for display,
  // else white.
  void Generate(bool forDisplay);

  // The code without gamma: "I%d" for Index pages, else the letter and the numbers joined
  // by "." up to the first zero ("S12", "S12.5").
  std::string GetPageCode() const;
  // gamma x 100 as "%d".
  std::string GetGammaText() const;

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

 private:
  float gamma_ = 1.0f;
  int gamma100_ = 100;
  int chipsPerSide_ = 16;
  std::array<int, 3> numbers_{1, 0, 0};
  Kind kind_ = kStandard;
  std::array<std::uint32_t, kMaxChips> colors_{};
  std::array<std::string, kMaxChips> labels_;
};
