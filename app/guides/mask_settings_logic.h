#pragma once
// The rules of the mask settings dialog: the ten grid values written into the page's grid
// as they are edited, the "Enable" switch, the presets of the guidelines folder (choose,
// save, import, export, delete) and the typed word that unlocks editing the values and
// saving and exporting presets.
//
// The word only hides controls from casual use; it protects nothing.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/mask_grid.h"
#include "platform/result.h"

class MaskSettingsLogic {
 public:
  // The ten values, in the dialog's order.
  enum Field {
    kFlatbedWidth, kFlatbedHeight, kColumns, kRows, kCellWidth, kCellHeight,
    kFirstLeft, kFirstTop, kHorizontalDistance, kVerticalDistance, kFieldCount
  };
  struct FieldSpec {
    const char* label;
    int minimum, maximum;  // what a preset may hold
  };
  static const std::array<FieldSpec, kFieldCount>& Fields();

  // `gridChanged` runs when the page should follow the grid (its zoom and drawing). The
  // grid and the data folder outlive the logic.
  MaskSettingsLogic(MaskGridSettings& grid, std::string dataFolder, std::function<void()> gridChanged);

  int field(int index) const;
  // Writes a value into the grid (held to its range); the enabled flag is not touched. The
  // page follows while the grid is enabled.
  void SetField(int index, int value);
  bool enabled() const { return grid_.enabled; }
  void SetEnabled(bool enabled);

  // The presets' names; the grid's own preset is currentPreset() (-1 when not listed).
  const std::vector<std::string>& presets() const { return presets_; }
  int currentPreset() const;
  void RefreshPresets();

  // Chooses a preset: it replaces the whole grid (its enabled flag and name too) and the
  // page follows. A refused preset leaves the grid as it was and says why.
  platform::Status ChoosePreset(std::string_view name);
  // Save: the grid is stored under `name` (1 to 31 bytes) and takes that name.
  platform::Status Save(std::string_view name);
  platform::Status Import(const std::string& path);
  // Export copies the preset shown (`name`) to `path`.
  platform::Status Export(std::string_view name, const std::string& path);
  platform::Status Delete(std::string_view name);

  // A character typed anywhere in the dialog (backspace empties what was typed). True once
  // the word has unlocked the hidden controls.
  bool KeyTyped(std::string_view text, bool backspace);
  bool unlocked() const { return unlocked_; }

 private:
  void Follow();

  MaskGridSettings& grid_;
  std::string dataFolder_;
  std::function<void()> gridChanged_;
  std::vector<std::string> presets_;
  std::string typed_;
  bool unlocked_ = false;
};
