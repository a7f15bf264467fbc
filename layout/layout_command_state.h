#pragma once
// Whether each command of the main window's menus and toolbar is enabled and checked,
// from the page, the printer binding and the edition. The menus only show the answer.

#include <string_view>

// The commands the main window offers, by their command ids.
namespace command_ids {
inline constexpr int kNewLayout = 57600;
inline constexpr int kOpenImage = 57601;
inline constexpr int kSaveLayout = 32782;
inline constexpr int kLoadLayout = 32807;
inline constexpr int kSaveArchive = 32869;
inline constexpr int kDelete = 32780;
inline constexpr int kDuplicate = 32781;
inline constexpr int kCrop = 32930;
inline constexpr int kCopy = 57634;
inline constexpr int kSelectAll = 32946;
inline constexpr int kSortObjectsByName = 32949;
inline constexpr int kReloadLastJob = 32936;
inline constexpr int kAutoPosition = 32921;
inline constexpr int kGridSetup = 32785;
inline constexpr int kPrinterProperties = 32777;
inline constexpr int kSelectPrinter = 32961;
inline constexpr int kSpectroConfiguration = 32861;
inline constexpr int kProofingProfile = 32895;
inline constexpr int kColourSearch = 32896;
inline constexpr int kPrint = 57607;
// The toolbar's sequence button: the sequence manager, checked while the sequence is on.
inline constexpr int kPrintSequence = 32903;
inline constexpr int kPrintSuspended = 32784;
inline constexpr int kAddToNewJobs = 32948;
inline constexpr int kNewJobsList = 32947;
inline constexpr int kCustomerList = 32880;
inline constexpr int kColorAtlas = 32806;
inline constexpr int kPrintedJobList = 32790;
inline constexpr int kInkUsage = 32929;
inline constexpr int kWebJobList = 32955;
inline constexpr int kMaskCenterAcross = 32944;
inline constexpr int kMaskCenterDown = 32945;
inline constexpr int kMaskGrid = 32926;
inline constexpr int kPositioningMask = 32925;
inline constexpr int kGuideManager = 32941;
inline constexpr int kRotate0 = 32891;
inline constexpr int kRotate90 = 32892;
inline constexpr int kRotate180 = 32893;
inline constexpr int kRotate270 = 32894;
inline constexpr int kCenterAcrossPage = 32920;
inline constexpr int kUnitMm = 32772;
inline constexpr int kUnitInches = 32773;
inline constexpr int kUnitCm = 32953;
inline constexpr int kUnitMetres = 32954;
// The toolbar's units button: millimetres to inches, any other unit back to millimetres.
inline constexpr int kUnitsToggle = 32928;
inline constexpr int kZoomIn = 32938;
inline constexpr int kZoomOut = 32939;
inline constexpr int kToggleEmbeddedProfile = 113;
inline constexpr int kImagesPrintingMode = 32962;
inline constexpr int kGeneralSettings = 32956;
inline constexpr int kWebService = 32952;
inline constexpr int kAbout = 57664;
inline constexpr int kReferenceManual = 32838;
inline constexpr int kHeadsTestDraw = 32859;
inline constexpr int kHeadsCleaning = 32898;
// Ctrl+Alt+Shift+Z: taken by the workstation, so that it reaches no other window, and
// does nothing.
inline constexpr int kIdleKey = 32850;
// Ctrl+Alt+D: bound to the old data import, but never enabled (About with Ctrl held runs
// the import instead).
inline constexpr int kDataImportKey = 32924;
}  // namespace command_ids

struct CommandContext {
  int edition = 0;
  int objectCount = 0;
  bool objectSelected = false;
  // The current object is an image (rotation applies to images only).
  bool imageSelected = false;
  int selectedRotation = 0;
  bool hasCalibration = false;
  // The current calibration accepts ICC input (its settings' ICC flag).
  bool iccSupport = false;
  // The Print command may run (PrintCommand::CanPrint).
  bool canPrint = false;
  // The print sequence replaces the single job of Print.
  bool sequenceEnabled = false;
  bool gridSnap = false;
  bool maskEnabled = false;
  // The bound driver offers the positioning mask (its capability bit 0x80).
  bool positioningMask = false;
  // The bound driver prints a heads test and cleans the heads (its optional exports).
  bool headsTestDraw = false;
  bool headsCleaning = false;
  int unit = 0;  // 0 mm, 1 inches, 2 cm, 3 metres
};

struct CommandState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const CommandState&) const = default;
};

// Unknown ids are enabled and unchecked.
CommandState CommandStateOf(int commandId, const CommandContext& context);

// The colour atlas belongs to the editions that make colour pages (0, 2 and 3).
bool EditionHasColorAtlas(int edition);

// The rotation in degrees of a rotate command; -1 for another id.
int RotationOfCommand(int commandId);
// The unit a units command chooses; -1 for another id.
int UnitOfCommand(int commandId);
// The unit the units button switches to from `unit`.
int ToggledUnit(int unit);
