#pragma once
// Helpers around the ink table and the calibration list, used by the calibration dialogs
// of the workstation and the printer-properties dialogs of the plug-ins. The rules are
// plain functions that return what to show; a dialog reaches its combo boxes and message
// boxes through the two small interfaces below, which the toolkit adapter implements.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/calibration_list_entry.h"
#include "foundation/records/printer_list.h"

// What the fillers need of a combo box.
class ComboBoxTarget {
 public:
  virtual ~ComboBoxTarget() = default;
  virtual void clearItems() = 0;
  virtual void addItem(std::string_view text) = 0;
  // -1 selects no item.
  virtual void selectItem(int index) = 0;
};

// Where a refusal is shown to the user: an error message box over the owner window.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual void showError(std::string_view caption, std::string_view text) = 0;
};

// The items of a combo box and the one to select (-1: none).
struct ComboItems {
  std::vector<std::string> names;
  int selected = -1;
};

inline constexpr std::string_view kInkSelectionCaption = "Ink selection error";
inline constexpr std::string_view kNoInkSelectedText = "At least one color must be selected!";
inline constexpr std::string_view kLightInkWithoutDarkText = "There is a light color without his dark!";

// Why an ink selection (one InkId per ink position) cannot be used, or nothing when it
// can: at least one ink, and every light ink with a darker ink of its hue among them.
std::optional<std::string_view> InkSelectionProblem(std::span<const std::uint8_t> inkIds);

// 1 when the selection is valid; otherwise shows the problem under kInkSelectionCaption
// and returns 0.
int CheckInkSelection(MessageTarget& owner, std::span<const std::uint8_t> inkIds);

// Every ink name in InkId order, so that the item index is the ink id; "Not used" selected.
ComboItems InkComboItems();
void FillInkCombo(ComboBoxTarget& box);

// The names of the listed calibrations, in list order, that pass every filter:
// - skipEngraving: not an engraving calibration;
// - inkCount > 0: the same ink count, unless the model table's first group is one whose
//   plug-in prints any count (40 to 43, 50);
// - minimumVersion > 0: a version not below it;
// - a state not below minimumState, where -1 stands for 5 below version 562 and 2 from
//   there, and -2 for 5 below version 600 and 2 from there;
// - with a model table: the table is not empty, and a calibration made for a model group
//   (nonzero) was made for one of the table's groups.
// The item to select is the one whose whole text equals nameToSelect without regard to
// ASCII case, as a combo box's exact search finds it.
ComboItems CalibrationComboItems(std::span<const CalibrationListEntry> list, const PrinterListEntry* models,
                                 std::string_view nameToSelect, int minimumVersion, int minimumState, int inkCount,
                                 bool skipEngraving);

// Fills the box with CalibrationComboItems and returns the selected index (-1: none).
int FillCalibrationCombo(ComboBoxTarget& box, std::span<const CalibrationListEntry> list,
                         const PrinterListEntry* models, std::string_view nameToSelect, int minimumVersion,
                         int minimumState, int inkCount, bool skipEngraving);

// The first entry whose calibration name equals the window's text (its first 40 bytes),
// or null. The pointer is into `list`.
const CalibrationListEntry* FindCalibrationByText(std::string_view windowText,
                                                  std::span<const CalibrationListEntry> list);

// A plug-in's model list holds at most this many names in all.
inline constexpr std::size_t kMaxModelNames = 49;

// Every non-empty model name of a plug-in's model table, in table order, up to the entry
// whose group is 0; at most kMaxModelNames. A null table gives none.
std::vector<std::string> ParsePrinterList(const PrinterListEntry* table);

// Whether a calibration folder holds the files of a legacy calibration (`klt` or `data1`).
bool HasLegacyCalibrationData(std::string_view folder);
