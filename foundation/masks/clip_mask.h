#pragma once
// The clip mask of a picture: the magic wand that makes the background around a picture
// transparent, and the erosion that pulls the opaque area back from its edges so that a
// white underlay printed beneath it does not show. The workstation runs them on an image's
// preview and the print server on the copy it prints from; both call these functions, so
// the mask on screen is the mask on the print.
//
// Pixels are 4 bytes with the alpha in the fourth byte; a pixel is opaque when its alpha is
// not 0. The first three bytes are the colour in either order (RGBA in the print server, a
// 32-bit value with the alpha in its high byte in the preview): the colour distance below
// is the same for both orders. Nothing here reads or writes files or allocates per row.

#include <cstddef>
#include <cstdint>
#include <vector>

// A caller-owned picture the mask functions work on in place. The pixels stay the
// caller's; the functions only keep the pointer while they run.
struct MaskImage {
  std::uint8_t* pixels = nullptr;  // row 0 first
  int width = 0;
  int height = 0;
  std::ptrdiff_t rowBytes = 0;  // from the start of one row to the next, at least width x 4

  // A picture without pixels, with a side of 0 or less, or with rows shorter than their
  // pixels is left alone by every function.
  bool usable() const {
    return pixels != nullptr && width > 0 && height > 0 && rowBytes >= std::ptrdiff_t{width} * 4;
  }
  std::uint8_t* row(int y) const { return pixels + y * rowBytes; }
};

// The work buffers of the wand and the erosion: the fill's point stack and the erosion's
// row copies. One workspace serves one thread; keeping it across pictures saves growing the
// buffers again. The functions below use nothing else, so threads with their own
// workspaces may work on different pictures at once.
class ClipMaskWorkspace {
 public:
  struct Point {
    std::int32_t row;
    std::int32_t column;
  };

 private:
  friend void MagicWandClear(MaskImage, int, int, ClipMaskWorkspace&);
  friend void ErodeMask(MaskImage, int, ClipMaskWorkspace&);

  std::vector<Point> stack_;
  std::vector<std::uint8_t> rowAlpha_;  // three rows of opacity flags, each with a transparent column at both ends
};

// The largest colour distance (|dR| + |dG| + |dB|) at which a pixel still counts as the
// seed's colour.
inline constexpr int kWandTolerance = 31;

// Clears the alpha of every opaque pixel that has nearly the seed's colour (distance up to
// kWandTolerance) and is connected to the seed, through such pixels, across sides or
// corners. Only the alpha bytes change. Already transparent pixels stop the fill. A seed
// that is already transparent does not match itself: the fill then starts from the matching
// pixels right of it on its row and next to it on the rows above and below. A seed outside
// the picture does nothing.
void MagicWandClear(MaskImage image, int column, int row, ClipMaskWorkspace& work);

// The "Create mask" background removal: the wand from the four corners, in the order
// top-left, top-right, bottom-right, bottom-left. The order matters where the background's
// colour drifts: a corner's fill runs only through pixels that earlier fills left opaque.
void ClearBackgroundAtCorners(MaskImage image, ClipMaskWorkspace& work);

// Erodes the opaque area with level `level`: level - 1 passes, none for a level of 1 or
// less. A pass first sets the whole first row (all four bytes of every pixel) to 0, then
// decides for every opaque pixel from the opacity of its eight neighbours at the start of
// the pass (outside the picture counts as transparent) whether it becomes transparent (only
// its alpha is cleared), and at its end sets the whole last row to 0.
void ErodeMask(MaskImage image, int level, ClipMaskWorkspace& work);
