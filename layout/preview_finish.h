#pragma once
// The last steps of a preview after its rows are read: the alpha treatment (the clip
// mask: none, the image's own alpha, or a mask made with the magic wand from the corners,
// optionally eroded; transparent pixels mixed with the paper colour) and the preview of
// the page's white-ink management mode.

#include <functional>

#include "layout/layout_view.h"
#include "layout/preview_bitmap.h"
#include "platform/result.h"

// The picture mask tools the preview needs for "Create mask". They live in the mask
// module shared with the print server; the workstation hands them in. An empty tool
// makes a preview that needs it fail with a message that names what is missing.
struct PictureMaskTools {
  // Makes transparent (alpha 0) the area connected to pixel (x, y).
  std::function<void(PreviewBitmap&, int x, int y)> clearConnectedArea;
  // Erodes the mask (the alpha) with the level 1..8.
  std::function<void(PreviewBitmap&, int level)> erode;
};

struct PreviewFinishSettings {
  int whiteManagement = 0;  // the page's mode 0..5
  int clipMask = 0;         // 0 none, 1 use alpha, 2 create mask
  int erosion = 0;          // 0..8
  PaperRgb paper;
};

platform::Status FinishPreview(PreviewBitmap& bitmap, const PreviewFinishSettings& settings,
                               const PictureMaskTools& masks);
