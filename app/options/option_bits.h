#pragma once
// The colour chip and remark switches of image objects, and the page's mirror switch:
// the commands that change the `options` bits of the selected objects (or, with nothing
// selected, nothing: the defaults are edited through the dialogs), the enabled and
// checked states of their menu items, and the encodings of the chip position and the
// colour code type that the chip dialog shows as list indices.

#include <optional>

class LayoutView;

// The twelve commands of the Options menu and of an image's context menu.
namespace option_command {
inline constexpr int kColorChips = 32831;
inline constexpr int kChipsLeft = 32825;
inline constexpr int kChipsRight = 32826;
inline constexpr int kChipsTop = 32827;
inline constexpr int kChipsBottom = 32828;
inline constexpr int kChipCodes = 32829;
inline constexpr int kRemarksLine = 32836;
inline constexpr int kChipProperties = 32834;
inline constexpr int kPrintColorChips = 32823;
inline constexpr int kPrintRemarks = 32803;
inline constexpr int kRemarksText = 32837;
inline constexpr int kMirrorX = 32822;
}  // namespace option_command

// The code-type bits 0 to 8 in the order of the chip dialog's list; one is set at a time.
inline constexpr int kCodeTypeMask = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x80000 | 0x100000;
inline constexpr int kChipPositionMask = 0x1E;

// The chip dialog's position list: 0 left, 1 right, 2 top, 3 bottom. A position bit of
// the options gives its index (left wins over right, over top, over bottom); -1 for none.
int ChipPositionIndex(int options);
int ChipPositionBit(int index);
// The code type of the options (the first of the nine bits set), -1 for none; and the bit
// of a type 0..8.
int CodeTypeIndex(int options);
int CodeTypeBit(int type);

struct OptionItemState {
  bool enabled = true;
  bool checked = false;
};

// Whether the command is one of the twelve.
bool IsOptionCommand(int commandId);

// The item state of one of the twelve commands. With nothing selected the item keeps its
// enabling (enabled) and shows the page's default bit; a selected object that is not an
// image disables it; otherwise the image's allowed options enable it (a position needs the
// bands allowed) and its options check it. "Remarks line text..." is always enabled,
// the mirror item shows the page's mirror bit.
OptionItemState OptionCommandState(const LayoutView& page, int commandId);

// Runs a switch command (chips on/off, a position, codes, remarks line, mirror) on the
// selected objects: each one is placed again. False for the dialog commands, which the
// caller opens itself.
bool RunOptionSwitch(LayoutView& page, int commandId, int edition);

// Every selected object takes the opposite of the current object's state of the bit;
// nothing happens without a current object.
void ToggleOption(LayoutView& page, int bit, int edition);
// options = setBits | (options without clearMask), on every selected object.
void SetOptionBits(LayoutView& page, int clearMask, int setBits, int edition);
// Places every selected object again after its options changed.
void PlaceSelectedAgain(LayoutView& page, int edition);
