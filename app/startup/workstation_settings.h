#pragma once
// The workstation's own settings: every value of `SOFTWARE\QVR\Tessaro II` that the
// workstation reads when it starts and writes back when it ends, with its default. Most
// of them are the page model's defaults for new objects and for the colour bands; the
// others belong to the application (unit, new-jobs folder) or are kept for windows that
// arrive later (guide set, positioning mask), so that a start and an exit never lose them.
//
// Integers are DWORD values. Lengths are stored in hundredths of a millimetre: read as
// the stored value / 100, written as the length x 100 truncated toward zero, so a length
// of whole hundredths survives any number of starts unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/settings_store.h"

class LayoutView;

// The key of a section of the workstation's settings ("Settings", "Paths", "MainFrame", ...).
std::string WorkstationSettingsKey(std::string_view section);

struct WorkstationSettings {
  // ---- Read at start-up and written back at exit ------------------------------------
  std::uint32_t options = 16;    // Options: option bits of new objects and of the page
  double blockWidth = 30;        // Block_x, mm: colour-band patch width of new objects
  double blockHeight = 15;       // Block_y, mm
  int fontSize = 3;              // Fontsize, mm: text height of colour codes, 3..7
  std::uint8_t repeat = 0;       // Repeat
  std::uint8_t oogNoSigned = 0;  // OogNoSigned
  std::uint8_t layerNumbers = 0; // Layernum
  std::string remarks;           // Remarks
  double bandSizeTop = 20, bandSizeLeft = 20, bandSizeRight = 20;  // Band_size_*, mm
  double bandSpaceTop = 5, bandSpaceLeft = 5, bandSpaceRight = 5;  // Band_space_*, mm
  std::int8_t bandLevel = 100;   // Band_level, percent
  int ruler = 0;                 // Ruler
  std::string logoPath;          // Paths\Logo
  double logoDistance = 10;      // LogoDist, mm
  int unit = 0;                  // Unit: 0 mm, 1 inches, 2 cm, 3 metres
  std::string lastGuideLine;     // LastGuideLine: the guide set loaded at start-up
  std::uint8_t maskEnable = 0;   // MaskEnable: the positioning mask is on
  std::string maskLastName;      // MaskLastName
  std::string newJobsFolder;     // Paths\NewJobs; default: the data folder
  // PaperWidth, whole mm: the page width; nothing stored means the printer's media width.
  // Stored as a signed number, so that a negative value is seen as one (and refused).
  std::optional<std::int32_t> paperWidth;

  // ---- Read at start-up only (written by the windows that change them) --------------
  int repeatPadding = 0;         // RepeatPadding
  std::string printerName;       // PrinterName: empty asks for the printer selection
  bool zoomed = false;           // MainFrame\zoomed: show the window maximised
};

inline constexpr int kMinFontSize = 3;
inline constexpr int kMaxFontSize = 7;
inline constexpr int kMaxUnit = 3;

// The settings as stored, the defaults where a value is missing; `dataFolder` is the
// default of the new-jobs folder. A font size or unit outside its range takes its default.
WorkstationSettings ReadWorkstationSettings(const platform::SettingsStore& store, const std::string& dataFolder);

// Writes back every value read at start-up except the start-up-only ones; the first
// failure is returned, after every other value was still written.
platform::Status WriteWorkstationSettings(platform::SettingsStore& store, const WorkstationSettings& settings);

// The page model's share of the settings, both ways. The page width is only taken back
// (start-up fits it to the printer first, see FitPageWidth).
void ApplySettingsToPage(const WorkstationSettings& settings, LayoutView& page);
void TakeSettingsFromPage(const LayoutView& page, WorkstationSettings& settings);

// The page width for the stored PaperWidth: the media width when nothing is stored, or
// when the stored width is not above 0 or wider than the media.
double FitPageWidth(std::optional<std::int32_t> paperWidth, double mediaWidth);
