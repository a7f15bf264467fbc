/*
 * Converts between the remark text and bits stored on objects or as page defaults and the
 * RemarkSettings the dialog edits. SplitRemark and RemarkWithPrefix turn the prefixed stored text
 * into a height choice and text and back. StoredOptions folds the on, above and below switches
 * into the options bits. Reading takes the current object or the page defaults. Storing writes the
 * same prefixed text, cut to the remark length limit, into every selected object or into the
 * defaults.
 */
#include "app/options/remark_options.h"

#include <algorithm>
#include <cstdio>

#include "app/options/option_bits.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"

namespace {

using namespace object_options;

constexpr std::string_view kAllSettingsCode = "$S";
// These are the codes that "$S" expands to, as listed in the dialog.
constexpr std::string_view kAllSettings = "$d.$m.$y - $t - $n\r\n$C - $M - $o";
constexpr std::string_view kTransparencySetting = "\r\n$T";

// Characters, not bytes, of UTF-8 text.
std::size_t CharacterCount(std::string_view text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
  // such as "ä" counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int StoredOptions(int options, const RemarkSettings& settings) {
  // All three remark bits are cleared first, so an earlier above or below bit never stays set
  // beside the new one.
  options &= ~(kRemarks | kRemarksAbove | kRemarksBelow);
  // A ticked box with empty text stores the remark bit off.
  if (settings.remarksOn && !settings.text.empty()) options |= kRemarks;
  if (settings.position == 0) options |= kRemarksAbove;
  // A position other than 0 or 1 leaves both position bits clear.
  if (settings.position == 1) options |= kRemarksBelow;
  return options;
}

}  // namespace

std::string RemarkWithPrefix(int heightChoice, std::string_view text) {
  char prefix[16];
  // For example, choice 3 gives height 10 and the prefix "#10#", and choice 0 gives "#04#".
  std::snprintf(prefix, sizeof prefix, "#%2.2d#", 2 * heightChoice + 4);
  return prefix + std::string(text);
}

RemarkSettings SplitRemark(std::string_view stored) {
  RemarkSettings settings;
  // Integer division then clamping: a height of 11 gives (11 - 4) / 2 = 3 (10 mm), 30 gives 13 and
  // is clamped to 8, and 2 gives -1 and is clamped to 0.
  settings.heightChoice = std::clamp((RemarkTextHeight(stored) - 4) / 2, 0, RemarkSettings::kHeightChoices - 1);
  settings.text = RemarkLines(stored);
  return settings;
}

std::string ExpandAllSettingsCode(std::string_view text, bool calibrationHasTransparency) {
  // Only the first "$S" is expanded; any later one stays as typed.
  const std::size_t at = text.find(kAllSettingsCode);
  if (at == std::string_view::npos) return std::string(text);
  std::string expanded(text.substr(0, at));
  expanded += kAllSettings;
  if (calibrationHasTransparency) expanded += kTransparencySetting;
  expanded += text.substr(at + kAllSettingsCode.size());
  // The limit counts the characters of the whole expanded text. Over 255, the typed text comes
  // back unchanged, "$S" included.
  return CharacterCount(expanded) <= kMaxExpandedRemark ? expanded : std::string(text);
}

bool ReplaceCommas(RemarkSettings& settings) {
  // A remark that is off, or a text without a comma, is left unchanged and gives false.
  if (!settings.remarksOn || settings.text.find(',') == std::string::npos) return false;
  std::replace(settings.text.begin(), settings.text.end(), ',', '.');
  return true;
}

RemarkSettings ReadRemarkSettings(const LayoutView& page) {
  const LayoutObject* object = page.SelectedObject();
  const int options = object != nullptr ? object->options : page.Options;
  RemarkSettings settings = SplitRemark(object != nullptr ? object->remarks : page.DefaultRemarks);
  // When neither the above nor the below bit is set, position keeps the struct default 1 (below).
  settings.remarksOn = (options & kRemarks) != 0;
  if (options & kRemarksAbove) {
    settings.position = 0;
  } else if (options & kRemarksBelow) {
    settings.position = 1;
  }
  return settings;
}

void StoreRemarkSettings(LayoutView& page, const RemarkSettings& settings, int edition) {
  // The cut is made at a character boundary, so a UTF-8 character is never split at the length
  // limit.
  std::string stored(
      platform::cutAtCharBoundary(RemarkWithPrefix(settings.heightChoice, settings.text), LayoutObject::kMaxRemarkLength));
  // With nothing selected only the defaults change and no object is placed again.
  if (page.SelectedObject() == nullptr) {
    page.Options = StoredOptions(page.Options, settings);
    page.DefaultRemarks = std::move(stored);
    return;
  }
  for (int index = 0; index < page.ObjectCount(); ++index) {
    LayoutObject& object = *page.Object(index);
    if (!object.selected) continue;
    object.options = StoredOptions(object.options, settings);
    object.remarks = stored;
  }
  PlaceSelectedAgain(page, edition);
}
