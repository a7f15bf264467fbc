#pragma once
// Putting image files on the page: an image's description (never its pixels) becomes a
// layout object with its size, repeat and step in millimetres, its colourway and channel
// names, the white and glossy layers of its spot channels and its embedded profile; a new
// object also takes the workstation's defaults, is fitted to the page's width, placed in
// the first free place and selected. Its preview is loaded afterwards by the image loader.
//
// Runs on the user-interface thread (the hot folder's variant, unscrolled, on its own).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"

inline constexpr const char* kRepeatTooLargeText =
    "Image not compatible.\nThe x step parameter will create too much big repeat.";
// The largest repeat, in millimetres, a printer that repeats its x step can make.
inline constexpr double kMaxRepeatLimitMm = 5000;
// Resolution taken for an image that tells none.
inline constexpr double kDefaultPixelsPerMm = 10;

// Driver capabilities the import asks for.
namespace import_caps {
inline constexpr int kRepeatsHeight = 0x40;  // the printer repeats down the page itself
inline constexpr int kLayers = 0x100;        // the printer prints white and glossy layers
inline constexpr int kStepRepeat = 0x200;    // the printer repeats the x step across the page
}  // namespace import_caps

// What the import takes from the workstation besides the page.
struct ImageImportSettings {
  std::function<int(int mask)> driverCaps;  // the bound driver's capabilities; empty: none
  // Of the current calibration: whether it takes ICC input, and its defaults for new objects.
  bool calibrationAcceptsIcc = false;
  std::uint8_t defaultOverlay = 0;    // 0 "Spectrum", 1 "RGB"
  std::uint8_t defaultRendering = 0;  // 0 "Paint", 1 "Photo", 2 "ICC"
  std::string defaultCurve;
  LayoutObject::ToneDefaults tone;
  // The hot folder places objects without regard to the view's scroll position.
  bool unscrolled = false;
  // The error box of a refused repeat (the caller then also says the image did not open).
  std::function<void(std::string_view text)> showError;
};

// The whole-millimetre repeat an x step makes across an image of that width: the least
// common multiple of both. 0 when either is below 1 mm: such a repeat has no whole
// millimetre and is not checked.
double RepeatLimitMm(double stepXMm, double widthMm);

// The white and glossy layers of the spot channels 1 to n-1 by the first word of their
// names ("@white", "@white&colors", "@colors&white", "@glossy", "@glossy&colors",
// "@colors&glossy"), and one colour layer (3, 0) for the first other channel: at most 32
// pairs of (use, channel index).
std::vector<LayerUse> LayerUsesOf(const std::vector<PxfChannel>& channels);

// Imports the image at `path`. Without `object` a new one is made, fitted, placed and
// selected; a given one (made by the caller, not on the page yet) gets only the image's
// fields refilled. The object is added to the page. Fails (with the reason) when the page
// is full, the path names no folder, the image does not open or its repeat is refused.
platform::Result<LayoutObject*> ImportImage(const std::string& path, std::unique_ptr<LayoutObject> object,
                                            LayoutView& page, const ImageImportSettings& settings);

// The text of a failed import: "Cannot open image <path>".
std::string CannotOpenImageText(std::string_view path);
