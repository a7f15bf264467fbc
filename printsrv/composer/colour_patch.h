#pragma once
// A colour patch: a rectangle of one colour, from the COLOR: lines of test pages, colour
// charts and colour bands. A patch whose Lab colour lay outside the calibration's gamut
// carries a warning triangle in its lower left corner, in black ink on light colours and
// in white ink on dark ones.

#include <array>
#include <cstdint>
#include <span>

#include "printsrv/composer/layout_obj.h"

// The most bytes of one composed pixel (16 ink channels).
inline constexpr int kMaxPixelBytes = 16;
using PixelValue = std::array<std::uint8_t, kMaxPixelBytes>;

// Where and in what colours the warning triangle of a patch is drawn: its left edge
// `marginX` pixels from the patch's left edge and its bottom `marginY` lines above the
// patch's bottom (1 mm each), each cell of the symbol `cellWidth` x `cellHeight` pixels.
struct WarningMarkStyle {
  static constexpr int kColumns = 56;
  static constexpr int kRows = 44;

  int marginX = 0;
  int marginY = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  PixelValue white{};
  PixelValue black{};

  // The geometry at a resolution (dots per inch), with the pixel values of white and black.
  static WarningMarkStyle At(double xResolution, double yResolution, const PixelValue& white, const PixelValue& black);
  // True for a set cell of the symbol (row 0 at the top).
  static bool IsSymbolCell(int row, int column);
};

class D_LayoutObj_COLOR final : public D_LayoutObj {
 public:
  // Keeps the calibration, the pixel format and a copy of the mark style.
  D_LayoutObj_COLOR(const ObjectContext& context, const WarningMarkStyle& mark, int left, int top, int width,
                    int height);

  // The first channel-count bytes of `values` are the patch's ink values.
  void SetInks(std::span<const std::uint8_t> values);
  void SetRgb(int red, int green, int blue);
  // Through the calibration's ICC transform.
  void SetRgbProfile(int red, int green, int blue);
  // Marks the patch when the colour lay outside the gamut, unless `markSwitch` is nonzero.
  void SetLab(float L, float a, float b, int markSwitch);

  const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) override;

  const PixelValue& colour() const { return colour_; }
  bool marked() const { return marked_; }
  bool blackSymbol() const { return blackSymbol_; }

 private:
  ComposerCalibration* calibration_;
  int bytesPerPixel_;
  bool preview_;
  WarningMarkStyle mark_;
  PixelValue colour_{};  // until a colour is set: the background
  bool marked_ = false;
  bool blackSymbol_ = false;  // light colours (L > 50) carry a black symbol, dark ones a white one
};
