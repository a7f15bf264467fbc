/*
 * Maps menu command ids to option bits and applies them to the page's selected objects. ItemBit is
 * the one table from command to bit, and IsOptionCommand, OptionCommandState and RunOptionSwitch
 * all read it, so a new switch command needs a case there. The change helpers walk every page
 * object, touch only the selected ones, and then place each selected object again with the given
 * edition. Chip position and code type are stored as one bit each and turned into list indices by
 * scanning fixed bit tables in list order.
 */
#include "app/options/option_bits.h"

#include <array>

#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

using namespace object_options;
using namespace option_command;

// The order is the chip dialog's list order: a bit's index here is its list index.
constexpr std::array<int, 4> kPositionBits = {kBandLeft, kBandRight, kBandTop, kBandBottom};
// These are the nine code-type bits in list order. The last two do not follow the first seven, so
// the list index cannot be found by shifting; type 7, for example, is 0x80000.
constexpr std::array<int, 9> kCodeTypeBits = {0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x80000, 0x100000};

// The bit whose state a command's item shows, 0 for none.
int ItemBit(int commandId) {
  // Three commands show the bands bit and two the remarks bit. kRemarksText and kMirrorX map to 0
  // and are handled apart by the callers.
  switch (commandId) {
    case kColorChips:
    case kChipProperties:
    case kPrintColorChips: return kBands;
    case kChipsLeft: return kBandLeft;
    case kChipsRight: return kBandRight;
    case kChipsTop: return kBandTop;
    case kChipsBottom: return kBandBottom;
    case kChipCodes: return kBandCodes;
    case kRemarksLine:
    case kPrintRemarks: return kRemarks;
    default: return 0;
  }
}

template <typename Change>
void ForEachSelected(LayoutView& page, Change change) {
  // ObjectCount is read on each pass, and the change is applied in place to each selected object.
  for (int index = 0; index < page.ObjectCount(); ++index) {
    LayoutObject* object = page.Object(index);
    if (object->selected) change(*object);
  }
}

}  // namespace

int ChipPositionIndex(int options) {
  // The first set bit in table order wins, so options holding both the left and top bits give
  // index 0.
  for (std::size_t index = 0; index < kPositionBits.size(); ++index)
    if (options & kPositionBits[index]) return static_cast<int>(index);
  return -1;
}

int ChipPositionBit(int index) {
  // An index outside 0..3 gives 0, which sets no position bit.
  return index >= 0 && index < static_cast<int>(kPositionBits.size()) ? kPositionBits[static_cast<std::size_t>(index)]
                                                                       : 0;
}

int CodeTypeIndex(int options) {
  for (std::size_t index = 0; index < kCodeTypeBits.size(); ++index)
    if (options & kCodeTypeBits[index]) return static_cast<int>(index);
  return -1;
}

int CodeTypeBit(int type) {
  return type >= 0 && type < static_cast<int>(kCodeTypeBits.size()) ? kCodeTypeBits[static_cast<std::size_t>(type)]
                                                                     : 0;
}

bool IsOptionCommand(int commandId) {
  // The mirror and remarks-text commands have no item bit but still count as option commands.
  return ItemBit(commandId) != 0 || commandId == kRemarksText || commandId == kMirrorX;
}

OptionItemState OptionCommandState(const LayoutView& page, int commandId) {
  // Mirror is a page-wide switch, so it is shown from page.Options whatever is selected.
  if (commandId == kMirrorX) return {true, (page.Options & kMirror) != 0};
  if (commandId == kRemarksText) return {true, false};
  const int bit = ItemBit(commandId);
  const LayoutObject* selected = page.SelectedObject();
  // With no selection the item shows the page default of the bit.
  if (selected == nullptr) return {true, (page.Options & bit) != 0};
  if (selected->kind != ObjectKind::kImage) return {false, false};
  // A position is allowed with the bands.
  const int allowedBit = (bit & kChipPositionMask) ? kBands : bit;
  return {(selected->allowedOptions & allowedBit) != 0, (selected->options & bit) != 0};
}

void PlaceSelectedAgain(LayoutView& page, int edition) {
  ForEachSelected(page, [&](LayoutObject& object) { object.SetPlacement(nullptr, page, edition); });
}

void ToggleOption(LayoutView& page, int bit, int edition) {
  const LayoutObject* current = page.SelectedObject();
  if (current == nullptr) return;
  // The new state comes from the current object alone, so a mixed selection ends up uniform. If
  // the current object has the bit clear, every selected object gets it set.
  const bool switchOn = (current->options & bit) == 0;
  // The bit is first cleared and then set back only when switching on; all other bits are kept.
  ForEachSelected(page, [&](LayoutObject& object) { object.options = (object.options & ~bit) | (switchOn ? bit : 0); });
  PlaceSelectedAgain(page, edition);
}

void SetOptionBits(LayoutView& page, int clearMask, int setBits, int edition) {
  // For example, with clearMask kChipPositionMask and setBits kBands | kBandLeft, any earlier
  // position bit is dropped, left and bands are set, and every other bit is kept.
  ForEachSelected(page, [&](LayoutObject& object) { object.options = setBits | (object.options & ~clearMask); });
  PlaceSelectedAgain(page, edition);
}

bool RunOptionSwitch(LayoutView& page, int commandId, int edition) {
  switch (commandId) {
    case kColorChips: ToggleOption(page, kBands, edition); return true;
    case kChipCodes: ToggleOption(page, kBandCodes, edition); return true;
    case kRemarksLine: ToggleOption(page, kRemarks, edition); return true;
    case kChipsLeft:
    case kChipsRight:
    case kChipsTop:
    case kChipsBottom:
      // A position also switches the chips on.
      SetOptionBits(page, kChipPositionMask, kBands | ItemBit(commandId), edition);
      return true;
    // Mirror flips only the page bit; no object is placed again here.
    case kMirrorX: page.Options ^= kMirror; return true;
    default: return false;
  }
}
