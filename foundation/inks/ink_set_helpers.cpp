/*
 * Checks the inks a user picked, builds the item lists of the ink and calibration combo boxes,
 * finds a calibration by its shown name, collects model names from a printer table and tests a
 * folder for calibration files. A calibration entry is judged through a read-only view of its
 * settings bytes, and only once those bytes hold a whole head. Filtering and name matching keep
 * the caller's list order, so item indexes follow that list.
 */
#include "foundation/inks/ink_set_helpers.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "platform/paths.h"

namespace {

// Some plug-ins print with any number of channels; their calibrations match by group only.
bool acceptsAnyInkCount(std::int32_t firstGroup) {
  return (firstGroup >= 40 && firstGroup <= 43) || firstGroup == 50;
}

// The negative minimums pick a state by the calibration's version. With -1, version 561 needs
// state 5 and version 562 needs state 2; -2 moves that threshold to 600. Any other value is used
// as it stands.
int minimumStateFor(int minimumState, std::int32_t version) {
  if (minimumState == -1) return version < 562 ? 5 : 2;
  if (minimumState == -2) return version < 600 ? 5 : 2;
  return minimumState;
}

bool tableHoldsGroup(const PrinterListEntry* models, std::int32_t group) {
  // The table ends at an entry whose group is 0; models must not be null.
  for (const PrinterListEntry* entry = models; entry->modelGroup != 0; ++entry)
    if (entry->modelGroup == group) return true;
  return false;
}

// Entries are plain records anyone may fill; one without a whole settings head cannot
// be judged or named and is never offered.
bool hasSettingsHead(const CalibrationListEntry& entry) { return entry.settings.size() >= devmode::kHeadLength; }

ConstDevmodeView settingsOf(const CalibrationListEntry& entry) {
  return ConstDevmodeView(std::span<const std::uint8_t>(entry.settings));
}

bool passesFilters(const CalibrationListEntry& entry, const PrinterListEntry* models, int minimumVersion,
                   int minimumState, int inkCount, bool skipEngraving) {
  // The head check comes first, as every later test reads the settings.
  if (!hasSettingsHead(entry)) return false;
  ConstDevmodeView settings = settingsOf(entry);
  if (skipEngraving && entry.engravingFlag == kEngravingCalibration) return false;
  // A positive inkCount must equal the calibration's channel count, unless the table's first group
  // accepts any count; 0 or less skips the test.
  if (inkCount > 0 && settings.channelCount() != inkCount && !(models && acceptsAnyInkCount(models->modelGroup)))
    return false;
  std::int32_t version = settings.calibrationVersion();
  if (minimumVersion > 0 && version < minimumVersion) return false;
  if (entry.state < minimumStateFor(minimumState, version)) return false;
  if (models) {
    // A table that opens with its terminator offers no model, so nothing passes; a calibration of
    // group 0 passes any other table.
    if (models->modelGroup == 0) return false;
    std::int32_t group = settings.modelGroup();
    if (group != 0 && !tableHoldsGroup(models, group)) return false;
  }
  return true;
}

void fillCombo(ComboBoxTarget& box, const ComboItems& items) {
  box.clearItems();
  for (const std::string& name : items.names) box.addItem(name);
  box.selectItem(items.selected);
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first, so strncasecmp covers the whole of two strings of equal length.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool fileExists(const std::string& path) {
  struct stat status {};
  // Any stat failure, whatever its cause, counts as no file.
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::optional<std::string_view> InkSelectionProblem(std::span<const std::uint8_t> inkIds) {
  // An empty selection also counts as none selected, as all_of holds when there are no ids.
  if (std::all_of(inkIds.begin(), inkIds.end(), [](std::uint8_t id) { return id == kInkNotUsed; }))
    return kNoInkSelectedText;
  for (std::uint8_t id : inkIds) {
    const InkTableRow* ink = FindInk(id);
    // An id outside the table names no light ink; only known light inks need a partner.
    if (id == kInkNotUsed || ink == nullptr || !ink->isLight()) continue;
    // A light ink needs another selected ink of the same hue and greater strength. The first light
    // ink without one decides the message.
    bool hasDark = std::any_of(inkIds.begin(), inkIds.end(), [ink](std::uint8_t other) {
      const InkTableRow* candidate = FindInk(other);
      return other != kInkNotUsed && candidate && candidate->hue == ink->hue && candidate->strength > ink->strength;
    });
    if (!hasDark) return kLightInkWithoutDarkText;
  }
  return std::nullopt;
}

int CheckInkSelection(MessageTarget& owner, std::span<const std::uint8_t> inkIds) {
  std::optional<std::string_view> problem = InkSelectionProblem(inkIds);
  // Returns 1 when the selection is fine, else 0 after showing the problem.
  if (!problem) return 1;
  owner.showError(kInkSelectionCaption, *problem);
  return 0;
}

ComboItems InkComboItems() {
  ComboItems items;
  for (const InkTableRow& ink : InkTable()) items.names.emplace_back(ink.name);
  items.selected = kInkNotUsed;
  return items;
}

void FillInkCombo(ComboBoxTarget& box) { fillCombo(box, InkComboItems()); }

ComboItems CalibrationComboItems(std::span<const CalibrationListEntry> list, const PrinterListEntry* models,
                                 std::string_view nameToSelect, int minimumVersion, int minimumState, int inkCount,
                                 bool skipEngraving) {
  ComboItems items;
  for (const CalibrationListEntry& entry : list)
    if (passesFilters(entry, models, minimumVersion, minimumState, inkCount, skipEngraving))
      items.names.push_back(settingsOf(entry).calibrationName());
  // Case is ignored here and the first of several equal names wins; with no match, items.selected
  // keeps its default.
  auto found = std::find_if(items.names.begin(), items.names.end(),
                            [nameToSelect](const std::string& name) { return sameTextIgnoringCase(name, nameToSelect); });
  if (found != items.names.end()) items.selected = static_cast<int>(found - items.names.begin());
  return items;
}

int FillCalibrationCombo(ComboBoxTarget& box, std::span<const CalibrationListEntry> list,
                         const PrinterListEntry* models, std::string_view nameToSelect, int minimumVersion,
                         int minimumState, int inkCount, bool skipEngraving) {
  ComboItems items =
      CalibrationComboItems(list, models, nameToSelect, minimumVersion, minimumState, inkCount, skipEngraving);
  fillCombo(box, items);
  return items.selected;
}

const CalibrationListEntry* FindCalibrationByText(std::string_view windowText,
                                                  std::span<const CalibrationListEntry> list) {
  // The text is cut to the longest stored name, then compared exactly and with case. The first
  // matching entry of list is returned.
  std::string_view name = platform::cutAtCharBoundary(windowText, devmode::kMaxCalibrationNameLength);
  for (const CalibrationListEntry& entry : list)
    if (hasSettingsHead(entry) && settingsOf(entry).calibrationName() == name) return &entry;
  return nullptr;
}

std::vector<std::string> ParsePrinterList(const PrinterListEntry* table) {
  std::vector<std::string> names;
  if (table == nullptr) return names;
  for (const PrinterListEntry* entry = table; entry->modelGroup != 0; ++entry) {
    // The slots of one entry bound its names even when a table forgets the closing null.
    for (const char* name : entry->modelNames) {
      if (name == nullptr) break;
      if (*name == '\0') continue;
      // kMaxModelNames bounds the whole result across all entries, not each entry.
      if (names.size() == kMaxModelNames) return names;
      names.emplace_back(name);
    }
  }
  return names;
}

bool HasLegacyCalibrationData(std::string_view folder) {
  return fileExists(platform::joinPath(folder, "klt")) || fileExists(platform::joinPath(folder, "data1"));
}
