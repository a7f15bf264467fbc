#pragma once
// The colour chip settings of the "Print color chips" dialog: filled from the current
// object, or from the page's defaults for new images when nothing is selected, and stored
// back on OK into every selected object (or the defaults). The fields keep the dialog's
// list indices; the option bits they stand for are in option_bits.h.

#include <optional>
#include <string>
#include <string_view>

class LayoutObject;
class LayoutView;

struct ChipSettings {
  static constexpr double kMaxChipSize = 100000;  // millimetres
  static constexpr int kSmallestCodeHeight = 3;   // millimetres; the list offers 3..7
  static constexpr std::size_t kMaxTitleBytes = 49;

  bool chipsOn = false;
  double chipWidth = 0, chipHeight = 0;  // millimetres
  bool codesOn = false;
  int position = 0;    // 0 left, 1 right, 2 top, 3 bottom
  int codeFormat = 0;  // 0 "RGB" .. 8 "LCh"
  int codeHeight = 0;  // index: 0 is 3 mm .. 4 is 7 mm
  bool repeat = false;
  bool layerNumbers = false;
  bool outOfGamutNotSigned = false;
  std::string title;
};

// The dialog's caption: "<image file name> color chip options" (the name after the path's
// last "/" or "\"), or "Default color chip options" without an object; at most 49 bytes,
// cut at a character boundary.
std::string ChipDialogTitle(const LayoutObject* object);

// The settings of the current object, or of the defaults when none is selected.
ChipSettings ReadChipSettings(const LayoutView& page);

// A chip size outside 0..100000 mm: the range message; nothing otherwise.
std::optional<std::string> CheckChipSettings(const ChipSettings& settings);

// OK: the chip bits, the position, the code type, the sizes, the code height and the three
// flags go into every selected object, which is placed again; with nothing selected into
// the page's defaults. Remark and other bits stay.
void StoreChipSettings(LayoutView& page, const ChipSettings& settings, int edition);
