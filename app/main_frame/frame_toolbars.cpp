#include "app/main_frame/frame_toolbars.h"

#include "app/main_frame/frame_editions.h"
#include "app/options/option_commands.h"
#include "layout/layout_command_state.h"

namespace {

// Which editions show a button.
enum class ShownIn {
  kEvery,
  // The editions with a menu bar (0, 2, 3 and 4), whose wider window has room for the
  // commands that the narrow window of the others leaves to their keys.
  kEditionsWithMenu,
  // The editions without a menu bar (1 and 6), where the toolbar and the keys are the only
  // way to the commands.
  kEditionsWithoutMenu,
  // The editions that make colour atlas pages (0, 2 and 3).
  kColourAtlasEditions,
};

struct ToolbarEntry {
  int id;
  ShownIn shownIn = ShownIn::kEvery;
};

using namespace command_ids;
constexpr ShownIn kWithMenu = ShownIn::kEditionsWithMenu;

// The groups, left to right: the layout file and the images; the page's objects; the view
// and its unit; the printer, its calibration and its settings; printing; the windows about
// printing; the program. The sequence button shows only for drivers that print sequences.
// Without a menu the printer is chosen with Ctrl held on the printer properties.
constexpr ToolbarEntry kToolbar[] = {
    {kNewLayout},
    {kLoadLayout},
    {kSaveLayout},
    {kToolbarSeparator},
    {kOpenImage},
    {kToolbarSeparator},
    {kDelete},
    {kDuplicate},
    {option_command::kMultipleCopies},
    {kAutoPosition, kWithMenu},
    {kToolbarSeparator},
    {kZoomIn, kWithMenu},
    {kZoomOut, kWithMenu},
    {kUnitsToggle},
    {kToolbarSeparator},
    {kSelectPrinter, kWithMenu},
    {kCalibrationChooserPlace},
    {kPrinterProperties},
    {kToolbarSeparator},
    {kPrint},
    {kPrintSequence},
    {kToolbarSeparator},
    {kColorAtlas, ShownIn::kColourAtlasEditions},
    {kPrintedJobList, kWithMenu},
    {kToolbarSeparator, kWithMenu},
    {kGeneralSettings, ShownIn::kEditionsWithoutMenu},
    {kAbout},
};

bool Shown(ShownIn shownIn, int edition) {
  switch (shownIn) {
    case ShownIn::kEvery:
      return true;
    case ShownIn::kEditionsWithMenu:
      return FrameEditionOf(edition).hasMenu;
    case ShownIn::kEditionsWithoutMenu:
      return !FrameEditionOf(edition).hasMenu;
    case ShownIn::kColourAtlasEditions:
      return EditionHasColorAtlas(edition);
  }
  return false;
}

}  // namespace

std::vector<int> ToolbarButtons(int edition) {
  const int known = FrameEditionOf(edition).edition;
  std::vector<int> buttons;
  for (const ToolbarEntry& entry : kToolbar)
    if (Shown(entry.shownIn, known)) buttons.push_back(entry.id);
  return buttons;
}
