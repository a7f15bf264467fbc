/*
 * Translates between the chip fields stored on a LayoutObject or on the page's defaults and the
 * dialog's ChipSettings. Fill builds settings from either source, and StoredOptions writes the
 * chip bits back while leaving every other bit as it was. ReadChipSettings chooses the source by
 * the current selection. StoreChipSettings writes to every object flagged selected and then places
 * them again, or writes to the defaults when nothing is current. The expected order is Read,
 * dialog, CheckChipSettings, then Store.
 */
#include "app/options/chip_options.h"

#include "app/options/field_checks.h"
#include "app/options/option_bits.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"

namespace {

using namespace object_options;

// Every bit the dialog owns; StoredOptions clears exactly these before setting the new ones.
constexpr int kChipBits = kBands | kChipPositionMask | kBandCodes | kCodeTypeMask;

// The code height's list index of a height in millimetres; the dialog's first entry for a
// height the list does not offer.
int CodeHeightIndex(int millimetres) {
  // For example, 5 mm gives index 2; 2 mm (index -1) and 9 mm (index 6) fall outside 0..4 and show
  // as the first entry, 3 mm.
  const int index = millimetres - ChipSettings::kSmallestCodeHeight;
  return index >= 0 && index <= 4 ? index : 0;
}

// The bits, values and title the dialog shows, from one set of options and values.
ChipSettings Fill(int options, double width, double height, int codeHeight, bool repeat, bool layers,
                  bool notSigned) {
  ChipSettings settings;
  settings.chipsOn = (options & kBands) != 0;
  settings.codesOn = (options & kBandCodes) != 0;
  // A negative index is raised to 0 by max, so the list shows its first entry ("Left").
  settings.position = std::max(0, ChipPositionIndex(options));
  settings.codeFormat = std::max(0, CodeTypeIndex(options));
  settings.chipWidth = width;
  settings.chipHeight = height;
  settings.codeHeight = CodeHeightIndex(codeHeight);
  settings.repeat = repeat;
  settings.layerNumbers = layers;
  settings.outOfGamutNotSigned = notSigned;
  return settings;
}

int StoredOptions(int options, const ChipSettings& settings) {
  // Clearing first keeps an old position or code type bit from combining with the new one.
  options &= ~kChipBits;
  if (settings.chipsOn) options |= kBands;
  if (settings.codesOn) options |= kBandCodes;
  // The position and code type bits are written even when chips or codes are off, so the choice is
  // kept for later.
  return options | ChipPositionBit(settings.position) | CodeTypeBit(settings.codeFormat);
}

}  // namespace

std::string ChipDialogTitle(const LayoutObject* object) {
  if (object == nullptr) return "Default color chip options";
  const std::string_view path = object->imagePath;
  // Both separators count, so a path such as dir\sub/a.tif gives "a.tif"; a path with neither is
  // used whole.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::string title = std::string(name) + " color chip options";
  // Cut to 49 bytes at a character boundary, so a multi-byte character is never split.
  return std::string(platform::cutAtCharBoundary(title, ChipSettings::kMaxTitleBytes));
}

ChipSettings ReadChipSettings(const LayoutView& page) {
  const LayoutObject* object = page.SelectedObject();
  ChipSettings settings =
      object != nullptr
          ? Fill(object->options, object->bandWidth, object->bandHeight, object->labelSize, object->bandRepeat != 0,
                 object->bandLayerNumbers != 0, object->bandOogNotSigned != 0)
          : Fill(page.Options, page.BlockWidth, page.BlockHeight, page.RemarkFontSize, page.RepeatFlag != 0,
                 page.LayerNumbers != 0, page.OogNoSigned != 0);
  settings.title = ChipDialogTitle(object);
  return settings;
}

std::optional<std::string> CheckChipSettings(const ChipSettings& settings) {
  // Width is tested first; either size outside 0..100000 gives the same message, and 0 itself is
  // accepted.
  for (double size : {settings.chipWidth, settings.chipHeight})
    if (!InRange(size, 0, ChipSettings::kMaxChipSize)) return NumberRangeMessage(0, ChipSettings::kMaxChipSize);
  return std::nullopt;
}

void StoreChipSettings(LayoutView& page, const ChipSettings& settings, int edition) {
  // Index back to millimetres: index 2 gives 5 mm.
  const int codeHeight = settings.codeHeight + ChipSettings::kSmallestCodeHeight;
  if (page.SelectedObject() == nullptr) {
    page.Options = StoredOptions(page.Options, settings);
    page.BlockWidth = settings.chipWidth;
    page.BlockHeight = settings.chipHeight;
    page.RemarkFontSize = codeHeight;
    page.RepeatFlag = settings.repeat;
    page.LayerNumbers = settings.layerNumbers;
    page.OogNoSigned = settings.outOfGamutNotSigned;
    return;
  }
  // Walks every object and writes to those flagged selected, which can be more than the one
  // ReadChipSettings showed.
  for (int index = 0; index < page.ObjectCount(); ++index) {
    LayoutObject& object = *page.Object(index);
    if (!object.selected) continue;
    object.options = StoredOptions(object.options, settings);
    object.bandWidth = settings.chipWidth;
    object.bandHeight = settings.chipHeight;
    object.labelSize = codeHeight;
    object.bandRepeat = settings.repeat;
    object.bandLayerNumbers = settings.layerNumbers;
    object.bandOogNotSigned = settings.outOfGamutNotSigned;
  }
  // Runs once, after all selected objects hold the new chip values.
  PlaceSelectedAgain(page, edition);
}
