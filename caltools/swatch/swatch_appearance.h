#pragma once
// What a colour swatch of the reading dialogs shows, worked out without a window: one cell
// of a reading grid (a row label, a row head or a patch of the printed page) or, without a
// patch record, a plain swatch of its own colour. The widget (swatch/color_box.h) only
// paints what this says.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "caltools/dialogs/dialog_services.h"
#include "calibration/folder/patch_record.h"

namespace caltools {

// The light grey of the cross hatch an unread patch (or an uncoloured swatch) shows.
inline constexpr RgbColour kSwatchHatchColour{192, 192, 192};
inline constexpr int kSwatchStripePatterns = 4;
inline constexpr int kSwatchStripeSize = 16;

// The grey view of both reading dialogs: one switch for every swatch of the program, off at
// start. User-interface thread only.
bool SwatchGreyView();
void SetSwatchGreyView(bool on);

// What a swatch holds.
struct SwatchContent {
  const PatchRecord* patch = nullptr;       // the dialog's record, or none
  std::optional<RgbColour> ownColour;       // used only without a patch record
  std::string windowText;                   // the box's own text ("Fabric")
  std::string boxText;                      // shown on a measured patch ("L = 52.3")
};

enum class SwatchFill { kNone, kHatch, kSolid };

struct SwatchLook {
  // Labels and row heads are plain text: no frame, no fill.
  bool framed = true;
  SwatchFill fill = SwatchFill::kNone;
  RgbColour fillColour;  // the hatch's colour for kHatch
  // The frame: black, or stripe pattern 0..3 (the box the operator measures next).
  std::optional<int> stripePattern;
  std::optional<std::string> text;  // none: nothing is written
  RgbColour textColour;
};

// The display colour of a measured spectrum (16 values, 400..700 nm in percent).
using DisplayColourOf = std::function<RgbColour(const PatchRecord& patch)>;

// Through the engine's Lab of a patch and the screen's profile (a gamut handle).
DisplayColourOf ScreenColourThrough(int screenProfileHandle);

// The look of a swatch at frame step `frameStep` (0: not selected; n > 0 shows stripe
// pattern (n - 1) mod 4). `displayColour` is asked only for a measured patch.
SwatchLook SwatchAppearance(const SwatchContent& content, bool greyView, int frameStep,
                            const DisplayColourOf& displayColour);

// The integer part of the colour's luminance 0.3 R + 0.59 G + 0.11 B.
int SwatchGrey(RgbColour colour);

// True where stripe pattern `pattern` (0..3) is black at pixel (x, y) of its 16 x 16 tile:
// diagonal stripes 8 pixels wide, each pattern shifted by 4 pixels against the previous.
bool SwatchStripeIsBlack(int pattern, int x, int y);

// The text a double-click on a patch shows: "C=255, M=0, " for each ink of the current
// calibration (none without one), then " - Lab: %5.2f %5.2f %5.2f" and " - RGB: %d %d %d"
// with the patch's preview colour. Numbers in the C form whatever the locale.
std::string PatchInformationText(const PatchRecord& patch, std::span<const std::string> inkNames);

}  // namespace caltools
