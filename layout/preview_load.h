#pragma once
// Reading an image object's preview from its image file: the object's tile sampled from
// the image (nearest neighbour, one image row read per preview row) with its crop,
// colourway, rotation and tone curve; the engraving and channels-mode previews; then the
// clip mask and the white-ink preview. It runs on the loader thread on a copy of what it
// needs (PreviewJob), so the page and the object stay with the user-interface thread.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/preview_bitmap.h"
#include "layout/preview_finish.h"
#include "layout/tone_curve.h"
#include "platform/result.h"

// The calibration's screen simulation of one ink combination (one amount a channel of
// the image): the red, green and blue it shows as. It is called on the loader thread,
// so it must work on data of its own.
using InkScreenColour = std::function<std::array<int, 3>(std::span<const std::uint8_t> inks)>;

// What the workstation knows beyond the page and the object: the current calibration.
struct PreviewEnvironment {
  int driverMode = 0;       // the mode byte of the driver settings record; 6 = channels mode
  int inkChannelCount = 0;  // the calibration's ink channels
  InkScreenColour inkScreenColour;
};

// The copy of the object, the page and the calibration that one load works on.
struct PreviewJob {
  std::string imagePath;
  int tileWidth = 0, tileHeight = 0;
  bool cropEnabled = false;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  int colorway = 0, layer = 0, rotation = 0;
  int gamma = 0, contrast = 0, brightness = 0;
  int options = 0;
  bool engravingMode = false;
  PreviewFinishSettings finish;
  PreviewEnvironment environment;
};

// Taken on the user-interface thread under the object's mutex.
PreviewJob SnapshotForLoad(LayoutObject& object, const LayoutView& page, const PreviewEnvironment& environment);

struct LoadedPreview {
  PreviewBitmap bitmap;
  ToneCurve tone{};
  // Absent when the image gives no band colours: the object keeps its own.
  std::optional<std::vector<BandColour>> bandColours;
};

// Progress of a running load and the question whether to go on, asked once a row.
struct PreviewLoadControl {
  std::function<bool()> cancelled;
  std::function<void(int percent)> progress;  // every 40 rows
};

inline constexpr int kProgressRows = 40;
// The largest preview tile: 16384 x 16384 pixels.
inline constexpr long long kMaxPreviewPixels = 16384LL * 16384LL;

// Fails when the image cannot be opened or read, the tile is empty or too large, the load
// was cancelled, or the clip mask needs a tool that is not there.
platform::Result<LoadedPreview> LoadPreview(const PreviewJob& job, const PreviewLoadControl& control);

// Installs a finished preview and its band colours in the object, on the user-interface
// thread, and marks it loaded.
void InstallPreview(LayoutObject& object, LoadedPreview&& preview);
