#pragma once
// The text record of an isolated text object: the text, its height, angle, alignment,
// font and colour. Texts keep the limits of the stored record (999 bytes of text, 63 of
// font name, 15 of alignment word), cut at a character boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout/text_measurer.h"

struct TextObjectData {
  static constexpr std::size_t kMaxTextLength = 999;
  static constexpr std::size_t kMaxFontLength = 63;
  static constexpr std::size_t kMaxAlignmentLength = 15;

  int angle = 0;  // degrees, 0..359
  int size = 5;   // text height in millimetres
  std::string text = "Empty text";
  std::string font = "Arial";
  std::string alignment = "LEFT";  // "LEFT", "CENTER" or "RIGHT"
  std::int32_t colour = 0;         // red in the low byte, then green, then blue

  // Always replaces size and colour; replaces text, alignment and font when given; the
  // angle only when it lies in 0..359. Then the stored text is measured at the stored size
  // and its width and height (whole millimetres) go to the outputs that are given; without
  // a measurer the outputs are left as they are.
  void Set(const char* newText, int newSize, int newAngle, const char* newAlignment, std::int32_t newColour,
           const char* newFont, text_measure::Measurer* measurer = nullptr, int* width = nullptr, int* height = nullptr);
};
