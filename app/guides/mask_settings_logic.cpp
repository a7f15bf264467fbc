/*
 * Applies the mask dialog's edits to a shared MaskGridSettings and runs the gridChanged callback
 * when the page should follow. Fields maps each field index both to its range and to the grid
 * member it writes. Save, Import and Delete refresh the preset list from the preset folder's "msk"
 * files after each attempt, whatever its result. KeyTyped keeps a short window of typed characters
 * and sets a latch that is never cleared.
 */
#include "app/guides/mask_settings_logic.h"

#include <algorithm>

#include "layout/mask_presets.h"
#include "layout/preset_folder.h"

namespace {

constexpr std::string_view kUnlockWord = "tursk";
// Once typed_ reaches this length it is emptied, so stray keys cannot hold off the word for long.
constexpr std::size_t kTypedLength = 8;  // what is typed is forgotten after this many characters

// The grid's member for each field, in the dialog's order.
constexpr std::array<int MaskGridSettings::*, MaskSettingsLogic::kFieldCount> kMembers = {
    &MaskGridSettings::totalWidth, &MaskGridSettings::totalHeight,       &MaskGridSettings::columns,
    &MaskGridSettings::rows,       &MaskGridSettings::cellWidth,         &MaskGridSettings::cellHeight,
    &MaskGridSettings::left,       &MaskGridSettings::top,               &MaskGridSettings::horizontalSpacing,
    &MaskGridSettings::verticalSpacing};

}  // namespace

const std::array<MaskSettingsLogic::FieldSpec, MaskSettingsLogic::kFieldCount>& MaskSettingsLogic::Fields() {
  // The ranges a preset may hold, so that what is set here can always be saved and read back.
  static const std::array<FieldSpec, kFieldCount> fields = {{
      {"Flatbed size X", 0, kMaxMaskLength},
      {"Flatbed size Y", 0, kMaxMaskLength},
      {"Mask X number", 0, kMaxMaskCount},
      {"Mask Y number", 0, kMaxMaskCount},
      {"Mask X size", 0, kMaxMaskLength},
      {"Mask Y size", 0, kMaxMaskLength},
      {"Offset X first Mask", -kMaxMaskLength, kMaxMaskLength},
      {"Offset Y first Mask", -kMaxMaskLength, kMaxMaskLength},
      {"Distance X between Mask", 0, kMaxMaskLength},
      {"Distance Y between Mask", 0, kMaxMaskLength},
  }};
  return fields;
}

MaskSettingsLogic::MaskSettingsLogic(MaskGridSettings& grid, std::string dataFolder,
                                     std::function<void()> gridChanged)
    : grid_(grid), dataFolder_(std::move(dataFolder)), gridChanged_(std::move(gridChanged)) {
  RefreshPresets();
}

// at() throws std::out_of_range for an index outside 0 to kFieldCount - 1.
int MaskSettingsLogic::field(int index) const { return grid_.*kMembers.at(static_cast<std::size_t>(index)); }

void MaskSettingsLogic::SetField(int index, int value) {
  const FieldSpec& spec = Fields().at(static_cast<std::size_t>(index));
  // Fields().at has already checked the index, so the unchecked [] is in range. A value above the
  // maximum is stored as the maximum, and likewise for the minimum.
  grid_.*kMembers[static_cast<std::size_t>(index)] = std::clamp(value, spec.minimum, spec.maximum);
  // Edits to a disabled grid do not redraw the page, whereas SetEnabled always calls Follow.
  if (grid_.enabled) Follow();
}

void MaskSettingsLogic::SetEnabled(bool enabled) {
  grid_.enabled = enabled;
  Follow();
}

void MaskSettingsLogic::Follow() {
  if (gridChanged_) gridChanged_();
}

void MaskSettingsLogic::RefreshPresets() { presets_ = ListPresets(PresetFolder(dataFolder_), "msk"); }

int MaskSettingsLogic::currentPreset() const {
  const auto found = std::find(presets_.begin(), presets_.end(), grid_.name);
  return found == presets_.end() ? -1 : static_cast<int>(found - presets_.begin());
}

platform::Status MaskSettingsLogic::ChoosePreset(std::string_view name) {
  platform::Status loaded = LoadMaskSettings(grid_, dataFolder_, name);
  // A preset saved switched off switches the grid off: the page follows either way.
  if (loaded) Follow();
  return loaded;
}

platform::Status MaskSettingsLogic::Save(std::string_view name) {
  platform::Status saved = SaveMaskPreset(grid_, dataFolder_, name);
  // The list is refreshed even when saving failed.
  RefreshPresets();
  return saved;
}

platform::Status MaskSettingsLogic::Import(const std::string& path) {
  platform::Status imported = ImportMaskPreset(dataFolder_, path);
  RefreshPresets();
  return imported;
}

platform::Status MaskSettingsLogic::Export(std::string_view name, const std::string& path) {
  // Exporting changes nothing in the folder, so the list is not refreshed.
  return ExportMaskPreset(dataFolder_, name, path);
}

platform::Status MaskSettingsLogic::Delete(std::string_view name) {
  platform::Status deleted = DeleteMaskPreset(dataFolder_, name);
  RefreshPresets();
  return deleted;
}

// typed_ must equal the word exactly, so characters typed before it keep it from matching until
// the window empties. For example, after three stray keys the next five fill the eight-character
// window without a match and it is cleared. The word then unlocks only when typed right after that
// clear or after a backspace.
bool MaskSettingsLogic::KeyTyped(std::string_view text, bool backspace) {
  if (backspace) {
    typed_.clear();
    // Backspace empties the window but never locks again.
    return unlocked_;
  }
  for (const char c : text) {
    typed_.push_back(c);
    // Nothing clears unlocked_, so unlocking lasts for the object's lifetime.
    if (typed_ == kUnlockWord) unlocked_ = true;
    if (typed_.size() >= kTypedLength) typed_.clear();
  }
  return unlocked_;
}
