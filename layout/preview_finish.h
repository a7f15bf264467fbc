#pragma once
// The last steps of a preview after its rows are read: the alpha treatment (the clip
// mask: none, the image's own alpha, or a mask made with the magic wand from the corners,
// optionally eroded; transparent pixels mixed with the paper colour) and the preview of
// the page's white-ink management mode.

#include "foundation/masks/clip_mask.h"
#include "layout/layout_view.h"
#include "layout/preview_bitmap.h"

struct PreviewFinishSettings {
  int whiteManagement = 0;  // the page's mode 0..5
  int clipMask = 0;         // 0 none, 1 use alpha, 2 create mask
  int erosion = 0;          // 0..8
  PaperRgb paper;
};

// The mask is made with the print server's own wand and erosion, so the preview shows the
// mask that prints; `work` holds their buffers (one per thread).
void FinishPreview(PreviewBitmap& bitmap, const PreviewFinishSettings& settings, ClipMaskWorkspace& work);
