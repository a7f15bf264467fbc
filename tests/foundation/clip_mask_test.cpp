/*
 * Checks the clip-mask operations on RGBA pictures drawn from character grids. MagicWandClear
 * zeroes the alpha of pixels connected to a seed whose colour is close enough,
 * ClearBackgroundAtCorners runs that fill from the four corners in a fixed order, and ErodeMask
 * peels opaque edge pixels pass by pass. Picture keeps its pixels with a padded row stride and
 * hands out a MaskImage view of its own bytes. After each call the tests compare the alpha
 * pattern, check that the padding is untouched and, for the wand, that no colour byte changed. One
 * ClipMaskWorkspace is reused across cases of different sizes.
 */
#include "foundation/masks/clip_mask.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using MaskRows = std::vector<std::string>;
using Rgb = std::array<std::uint8_t, 3>;

// Every byte starts as this value; a padding byte that no longer holds it shows a write beyond a
// row's width * 4 pixel bytes.
constexpr std::uint8_t kPadding = 0xEE;
constexpr std::ptrdiff_t kPaddingBytes = 8;  // after every row, so a row that runs over shows

// A small picture drawn from strings, one character a pixel, with padding after every row
// that no function may touch.
class Picture {
 public:
  // Lower-case letters are opaque pixels of the palette's colour; the same letter in upper
  // case is a transparent pixel of that colour.
  static Picture FromColours(const MaskRows& rows, const std::map<char, Rgb>& palette) {
    // Width comes from the first row, so every row must be as long; every pixel is then set,
    // leaving only the padding at kPadding.
    Picture picture(rows);
    for (int y = 0; y < picture.height_; ++y)
      for (int x = 0; x < picture.width_; ++x) {
        const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        // Cast to unsigned char because the <cctype> functions accept only EOF or values of
        // unsigned char.
        const bool opaque = std::islower(static_cast<unsigned char>(c)) != 0;
        // at() throws on a letter missing from the palette, so a mistyped table cell fails the
        // test at once.
        const Rgb& rgb = palette.at(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        picture.set(x, y, rgb, opaque ? 0xFF : 0);
      }
    return picture;
  }

  // '#' is opaque, '.' transparent; the colour bytes vary so that a cleared row shows.
  static Picture FromOpacity(const MaskRows& rows) {
    Picture picture(rows);
    for (int y = 0; y < picture.height_; ++y)
      for (int x = 0; x < picture.width_; ++x) {
        const bool opaque = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
        // Pixel (2, 1), for example, gets colour 12, 21, 30.
        const Rgb rgb = {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 30};
        picture.set(x, y, rgb, opaque ? 0xFF : 0);
      }
    return picture;
  }

  // The view points into bytes_ with a stride of rowBytes(), 36 for a width of 7, so it holds only
  // while this Picture lives and bytes_ is not reallocated.
  MaskImage image() { return {bytes_.data(), width_, height_, rowBytes()}; }

  MaskRows opacity() const {
    MaskRows rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      // Any nonzero alpha reads as '#'; only alpha 0 counts as cleared.
      for (int x = 0; x < width_; ++x) row += pixel(x, y)[3] != 0 ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  // Offset y * rowBytes + 4x: in a picture 5 wide, pixel (2, 1) starts at 28 + 8 = 36.
  const std::uint8_t* pixel(int x, int y) const { return bytes_.data() + y * rowBytes() + x * 4; }

  bool paddingIntact() const {
    // Scans bytes width * 4 through rowBytes() - 1 of each row, the kPaddingBytes that follow the
    // last pixel.
    for (int y = 0; y < height_; ++y)
      for (std::ptrdiff_t i = width_ * 4; i < rowBytes(); ++i)
        if (bytes_[static_cast<std::size_t>(y * rowBytes() + i)] != kPadding) return false;
    return true;
  }

  // Whether every pixel keeps its colour bytes from `before`: the wand changes only alpha.
  bool sameColours(const Picture& before) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        for (int b = 0; b < 3; ++b)
          if (pixel(x, y)[b] != before.pixel(x, y)[b]) return false;
    return true;
  }

 private:
  // A picture of no rows gets width 0 and no bytes; otherwise every byte starts as padding until
  // the factories set each pixel.
  explicit Picture(const MaskRows& rows)
      : width_(rows.empty() ? 0 : static_cast<int>(rows[0].size())), height_(static_cast<int>(rows.size())) {
    bytes_.assign(static_cast<std::size_t>(height_ * rowBytes()), kPadding);
  }
  // Four bytes per pixel, in R, G, B, alpha order as set() writes them, then the padding.
  std::ptrdiff_t rowBytes() const { return width_ * 4 + kPaddingBytes; }
  void set(int x, int y, const Rgb& rgb, std::uint8_t alpha) {
    std::uint8_t* p = bytes_.data() + y * rowBytes() + x * 4;
    p[0] = rgb[0];
    p[1] = rgb[1];
    p[2] = rgb[2];
    p[3] = alpha;
  }

  int width_;
  int height_;
  std::vector<std::uint8_t> bytes_;
};

Rgb Grey(int level) {
  const auto v = static_cast<std::uint8_t>(level);
  return {v, v, v};
}

// Colours for the wand tables. Greys n apart differ by 3n: a, x and b are near their
// neighbours (24) while a and b are not (48).
const std::map<char, Rgb> kPalette = {
    {'w', {255, 255, 255}}, {'r', {220, 20, 30}}, {'a', Grey(0)},   {'x', Grey(8)},
    {'b', Grey(16)},        {'p', Grey(20)},      {'k', Grey(100)}, {'t', Grey(200)},
};

// --- The wand from one seed ---------------------------------------------------------------

struct WandCase {
  const char* name;
  MaskRows picture;
  // The seed is at (column, row); expected is the opacity grid after the call, in the form
  // Picture::opacity gives.
  int column, row;
  MaskRows expected;
};

TEST(MagicWand, ClearsWhatIsConnectedToTheSeed) {
  const WandCase cases[] = {
      {"a disc on a background keeps the hole that does not touch the background",
       {"wwwwwww", "wwrrrww", "wrrwrrw", "wwrrrww", "wwwwwww"},
       0,
       0,
       {".......", "..###..", ".#####.", "..###..", "......."}},
      {"areas touching only at a corner are connected",
       {"wwrrr", "rrwrr", "rrrwr", "rrrrr"},
       0,
       0,
       {"..###", "##.##", "###.#", "#####"}},
      {"a seed inside the picture fills only its own area",
       {"wwwwwww", "wwrrrww", "wrrwrrw", "wwrrrww", "wwwwwww"},
       3,
       2,
       {"#######", "#######", "###.###", "#######", "#######"}},
      {"a transparent pixel stops the fill", {"aaAaa"}, 0, 0, {"...##"}},
      {"a transparent seed fills to its right but not to its left", {"aaAaa"}, 2, 0, {"##..."}},
      {"a transparent seed fills the rows above and below", {"bab", "bAb", "bab"}, 1, 1, {"#.#", "#.#", "#.#"}},
      {"a one-pixel picture", {"a"}, 0, 0, {"."}},
      {"a seed right of the picture does nothing", {"aa"}, 2, 0, {"##"}},
      {"a seed left of the picture does nothing", {"aa"}, -1, 0, {"##"}},
      {"a seed above the picture does nothing", {"aa"}, 0, -1, {"##"}},
      {"a seed below the picture does nothing", {"aa"}, 0, 1, {"##"}},
  };
  // Each case starts from a fresh picture but the same workspace, so nothing an earlier case left
  // in it may change the result.
  ClipMaskWorkspace work;
  for (const WandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture = Picture::FromColours(c.picture, kPalette);
    // Copied before the call so sameColours can compare the RGB bytes afterwards.
    const Picture before = picture;
    MagicWandClear(picture.image(), c.column, c.row, work);
    EXPECT_EQ(picture.opacity(), c.expected);
    EXPECT_TRUE(picture.sameColours(before)) << "the wand changes only the alpha";
    EXPECT_TRUE(picture.paddingIntact());
  }
}

TEST(MagicWand, TakesPixelsUpToADistanceOf31FromTheSeedColour) {
  struct Case {
    Rgb other;
    bool cleared;
  };
  const Rgb seed = {100, 100, 100};
  // The cases place the limit on the sum of absolute channel differences: 10 + 10 + 10 = 30 and 31
  // + 0 + 0 = 31 are taken, 11 + 11 + 11 = 33 and 10 + 11 + 11 = 32 are not.
  const Case cases[] = {
      {{100, 100, 100}, true}, {{110, 110, 110}, true},  {{111, 111, 111}, false}, {{131, 100, 100}, true},
      {{132, 100, 100}, false}, {{100, 69, 100}, true},  {{100, 100, 68}, false},  {{110, 89, 110}, true},
      {{110, 89, 111}, false},  {{0, 0, 0}, false},
  };
  ClipMaskWorkspace work;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.other[0]} << "," << int{c.other[1]} << "," << int{c.other[2]});
    // The seed s at column 0 is always cleared, so only column 1 decides between ".." and ".#".
    Picture picture = Picture::FromColours({"so"}, {{'s', seed}, {'o', c.other}});
    MagicWandClear(picture.image(), 0, 0, work);
    EXPECT_EQ(picture.opacity(), MaskRows{c.cleared ? ".." : ".#"});
  }
}

TEST(MagicWand, FillsAnAreaOfMoreRunsThanTheStackFirstHolds) {
  // The first row is one run; the second has a run in every other column, each pushed
  // while the first row is scanned: 20000 points at once.
  constexpr int kWidth = 40000;
  std::string comb(kWidth, 'a');
  // Odd columns become k, grey 100 against the grey 0 of a, far beyond the wand's reach, so each
  // even column of the second row is a separate one-pixel run below an a.
  for (int x = 1; x < kWidth; x += 2) comb[static_cast<std::size_t>(x)] = 'k';
  Picture picture = Picture::FromColours({std::string(kWidth, 'a'), comb}, kPalette);

  ClipMaskWorkspace work;
  MagicWandClear(picture.image(), 0, 0, work);

  std::string combLeft(kWidth, '.');
  for (int x = 1; x < kWidth; x += 2) combLeft[static_cast<std::size_t>(x)] = '#';
  // Compared with == so that a failure does not print two 40000-character rows.
  EXPECT_TRUE(picture.opacity() == (MaskRows{std::string(kWidth, '.'), combLeft}));
  EXPECT_TRUE(picture.paddingIntact());
}

// --- The background from the four corners -------------------------------------------------

TEST(ClipMaskBackground, ClearsFromTheCornersTopLeftTopRightBottomRightBottomLeft) {
  // ClearBackgroundAtCorners takes no seed; the column and row fields are unused here and left at
  // 0.
  const WandCase cases[] = {
      {"each corner clears its own colour, the picture stays",
       {"ttwww", "trrrw", "arrrb", "aabbb"},
       0,
       0,
       {".....", ".###.", ".###.", "....."}},
      // The bottom row drifts from a (bottom-left) through x to b (bottom-right); p, near
      // b only, is reached from the bottom-right through x. Run from the bottom-left first,
      // that fill would take x away and leave p standing.
      {"the bottom-right corner fills before the bottom-left",
       {"tttttt", "kpkkkk", "aaxbbb"},
       0,
       0,
       {"......", "#.####", "......"}},
      {"a one-pixel picture", {"a"}, 0, 0, {"."}},
      {"a one-pixel-wide picture", {"a", "k", "a"}, 0, 0, {".", "#", "."}},
      {"a picture of one colour", {"kkk", "kkk"}, 0, 0, {"...", "..."}},
  };
  ClipMaskWorkspace work;
  for (const WandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture = Picture::FromColours(c.picture, kPalette);
    ClearBackgroundAtCorners(picture.image(), work);
    EXPECT_EQ(picture.opacity(), c.expected);
    EXPECT_TRUE(picture.paddingIntact());
  }
}

TEST(ClipMaskBackground, LeavesPicturesWithoutPixelsAlone) {
  std::vector<std::uint8_t> bytes(64, kPadding);
  // Null pixels, a zero or negative width or height, and a stride of 7, below the 8 bytes two
  // pixels need, each make the image unusable; all three operations must return without touching a
  // byte.
  const MaskImage unusable[] = {
      {nullptr, 2, 2, 8},       {bytes.data(), 0, 2, 8},  {bytes.data(), 2, 0, 8},
      {bytes.data(), -1, 2, 8}, {bytes.data(), 2, -3, 8}, {bytes.data(), 2, 2, 7},
  };
  ClipMaskWorkspace work;
  for (const MaskImage& image : unusable) {
    ClearBackgroundAtCorners(image, work);
    MagicWandClear(image, 0, 0, work);
    ErodeMask(image, 3, work);
  }
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(64, kPadding));
}

// --- Erosion ------------------------------------------------------------------------------

TEST(ErodeMask, PeelsEdgePixelsOnePerPass) {
  struct Case {
    const char* name;
    MaskRows picture;
    int level;
    MaskRows expected;
  };
  const MaskRows block = {"........", "........", ".#####..", ".#####..", ".#####..",
                      ".#####..", ".#####..", "........"};
  const MaskRows full = {"####", "####", "####", "####"};
  const MaskRows line = {".......", ".......", ".#####.", ".......", "......."};
  // Levels 0 and 1 leave the mask as it is and level n peels n - 1 layers, as the block cases
  // show: the 5 x 5 block becomes 3 x 3 at level 2 and one pixel at level 3. The other cases pin
  // down which pixels count as edges: one with no opaque neighbour, only diagonal ones, or only
  // west and east ones stays, while one with west and south ones goes.
  const Case cases[] = {
      {"level 0 changes nothing", full, 0, full},
      {"level 1 changes nothing", full, 1, full},
      {"level 2 peels one layer off a block", block, 2,
       {"........", "........", "........", "..###...", "..###...", "..###...", "........", "........"}},
      {"level 3 peels two", block, 3,
       {"........", "........", "........", "........", "...#....", "........", "........", "........"}},
      {"a pixel without neighbours stays", block, 4,
       {"........", "........", "........", "........", "...#....", "........", "........", "........"}},
      // Row 2 still sees rows 1 and 3 opaque: the decisions use the pass's starting state,
      // and the last row is cleared only after them.
      {"the first and last rows go; the rest decides on the opacity before the pass", full, 2,
       {"....", "....", ".##.", "...."}},
      {"a line with neighbours only west and east stays", line, 3, line},
      {"a corner with neighbours west and south goes",
       {"......", ".###..", "...#..", "...#..", "......"}, 2,
       {"......", ".##...", "...#..", "...#..", "......"}},
      {"a diagonal line stays", {".....", ".#...", "..#..", "...#.", "....."}, 2,
       {".....", ".#...", "..#..", "...#.", "....."}},
      {"the edge of a hole is peeled", {".......", ".#####.", ".##.##.", ".#####.", ".#####.", "......."}, 2,
       {".......", "...#...", "..#.#..", "..###..", ".......", "......."}},
      {"a picture one row high goes", {"####"}, 2, {"...."}},
      {"a transparent picture stays transparent", {"...", "..."}, 5, {"...", "..."}},
  };
  ClipMaskWorkspace work;  // shared, so pictures of other widths follow one another
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture = Picture::FromOpacity(c.picture);
    ErodeMask(picture.image(), c.level, work);
    EXPECT_EQ(picture.opacity(), c.expected);
    EXPECT_TRUE(picture.paddingIntact());
  }
}

TEST(ErodeMask, ZeroesTheFirstAndLastRowsWholeAndOnlyTheAlphaElsewhere) {
  // Four rows of three after one pass: the same outcome as the "full" case of the table above.
  Picture picture = Picture::FromOpacity({"###", "###", "###", "###"});
  const Picture before = picture;
  ClipMaskWorkspace work;
  ErodeMask(picture.image(), 2, work);

  // Rows 0 and 3 must be zero in all four bytes, not just alpha.
  for (const int y : {0, 3})
    for (int x = 0; x < 3; ++x)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(picture.pixel(x, y)[b], 0) << "row " << y << " column " << x;
  // Inner rows keep R, G and B even where their alpha was cleared.
  for (const int y : {1, 2})
    for (int x = 0; x < 3; ++x)
      for (int b = 0; b < 3; ++b) EXPECT_EQ(picture.pixel(x, y)[b], before.pixel(x, y)[b]);
  EXPECT_EQ(picture.opacity(), (MaskRows{"...", "...", ".#.", "..."}));
}

}  // namespace
