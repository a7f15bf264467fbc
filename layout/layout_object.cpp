/*
 * Computes a placed object's on-screen pixel geometry from its millimetre fields and the view's
 * zoom and scroll position. Band and remark sizes are added to the pixel rectangle and to the
 * totals used for automatic placement. The Create functions set the kind and then compute
 * geometry. SetPlacement applies a wanted placement under the object's mutex, then compares the
 * geometry before and after to decide on a repaint and a preview reload. It also reads remark
 * height prefixes, copies placeholder settings and marks running preview loads stale.
 */
#include "layout/layout_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout_view.h"

namespace {

using namespace object_options;

// A pixel value from a double, truncated toward zero and held inside the int range.
int truncatedPixels(double value) {
  // Casting a double outside the int range to int is undefined, so the value is clamped first. NaN
  // and infinities become 0.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

// Millimetres to pixels at the zoom; 0 before the view has a zoom.
int truncatedPixels(double millimetres, double zoom) { return zoom > 0 ? truncatedPixels(millimetres / zoom) : 0; }
// Adding 0.5 before truncating rounds positive values to the nearest pixel. At 0.25 mm per pixel,
// 10.1 mm gives 40.4 + 0.5, which is 40, and 10.2 mm gives 41.
int roundedPixels(double millimetres, double zoom) { return zoom > 0 ? truncatedPixels(millimetres / zoom + 0.5) : 0; }

bool hasRemarkPrefix(std::string_view remarks) {
  return remarks.size() >= 4 && remarks[0] == '#' && remarks[3] == '#';
}

}  // namespace

int RemarkTextHeight(std::string_view remarks) {
  if (!hasRemarkPrefix(remarks)) return kDefaultRemarkHeight;
  int height = 0;
  bool any = false;
  // Only the two characters between the '#' marks are read, and a blank before the first digit is
  // skipped. "# 8#" gives 8 and "#12#" gives 12. "#1x#" stops at the 'x' and gives 1. "#x4#" and
  // "#00#" fall back to 4.
  for (char c : remarks.substr(1, 2)) {
    if (c == ' ' && !any) continue;
    if (c < '0' || c > '9') break;
    height = height * 10 + (c - '0');
    any = true;
  }
  return any && height > 0 ? height : kDefaultRemarkHeight;
}

std::string_view RemarkLines(std::string_view remarks) { return hasRemarkPrefix(remarks) ? remarks.substr(4) : remarks; }

int RemarkLineCount(std::string_view remarks) {
  // Only CRs are counted, because lines are separated by CR LF. An empty text still counts as one
  // line.
  return 1 + static_cast<int>(std::count(remarks.begin(), remarks.end(), '\r'));
}

PlaceholderSettings LayoutObject::placeholderSettings() const {
  // A record the workstation cannot understand (an atlas page of a chip count the atlas
  // lacks) is written as read: nothing the operator changes reaches it, so its block,
  // drawn for the page as read, stays what prints.
  if (placeholderOf == ObjectKind::kNone) return {};
  // Only the fields that the record of that kind carries are copied. The others keep their
  // defaults, so two settings compare equal exactly when those fields agree.
  PlaceholderSettings settings{.width = width, .height = height, .labelSize = labelSize};
  if (placeholderOf == ObjectKind::kImage) {
    settings.repeatWidth = repeatWidth, settings.repeatHeight = repeatHeight;
    settings.stepX = stepX, settings.stepY = stepY;
    settings.options = options;
    settings.rotation = rotation;
    settings.remarks = remarks;
    settings.colorway = colorway;
    settings.gamma = gamma, settings.contrast = contrast, settings.brightness = brightness;
    settings.rendering = rendering;
    settings.raster = raster, settings.curve = curve;
    settings.useEmbeddedProfile = useEmbeddedProfile, settings.clipMask = clipMask, settings.erosion = erosion;
    settings.cropX = cropX, settings.cropY = cropY, settings.cropWidth = cropWidth, settings.cropHeight = cropHeight;
    settings.bandWidth = bandWidth, settings.bandHeight = bandHeight;
    settings.bandOogNotSigned = bandOogNotSigned;
  } else if (placeholderOf == ObjectKind::kChartPage) {
    settings.chartGap = chartGap, settings.chartPage = chartPage;
    settings.chartLabelsInside = chartLabelsInside, settings.chartLabels = chartLabels;
  }
  return settings;
}

LayoutObject::LayoutObject(const ToneDefaults& tone)
    : contrast(tone.contrast), brightness(tone.brightness), gamma(tone.gamma) {}

void LayoutObject::CreateImageWindow(const LayoutView& view) {
  kind = ObjectKind::kImage;
  UpdateGeometry(view);
}

void LayoutObject::CreateImageWindowUnscrolled(const LayoutView& view) {
  kind = ObjectKind::kImage;
  UpdateGeometryUnscrolled(view);
}

void LayoutObject::CreateMissingImageWindow(const LayoutView& view) {
  kind = ObjectKind::kMissingImage;
  UpdateGeometry(view);
}

void LayoutObject::CreateChartWindow(const LayoutView& view) {
  kind = ObjectKind::kChartPage;
  UpdateGeometry(view);
}

void LayoutObject::CreateTextWindow(const LayoutView& view) {
  kind = ObjectKind::kText;
  UpdateGeometry(view);
}

bool LayoutObject::CreateAtlasWindow(std::string_view pageCode, int chips, ObjectKind atlasKind,
                                     const LayoutView& view) {
  if (atlasKind != ObjectKind::kAtlasPage && atlasKind != ObjectKind::kSquarePage &&
      atlasKind != ObjectKind::kSaturationPage) {
    return false;
  }
  auto page = std::make_unique<ColorAtlasPage>();
  // The chip count is checked before anything is assigned, so a rejected page leaves the object
  // unchanged.
  if (!page->SetChipsPerSide(chips)) return false;
  page->SetPage(pageCode);
  atlasPage = std::move(page);
  atlasName = std::string(pageCode);
  kind = atlasKind;
  UpdateGeometry(view);
  return true;
}

void LayoutObject::CreateTextData() { textData = std::make_unique<TextObjectData>(); }

void LayoutObject::UpdateGeometry(const LayoutView& view) { computeGeometry(view, true); }

void LayoutObject::UpdateGeometryUnscrolled(const LayoutView& view) { computeGeometry(view, false); }

void LayoutObject::computeGeometry(const LayoutView& view, bool scrolled) {
  const double zoom = view.MmPerPixel();
  // Band and remark pixels are reset first, so a band that was switched off, and engraving mode,
  // leave them at 0.
  pxBandLeft = pxBandRight = pxBandTop = pxBandBottom = 0;
  pxBandWidth = pxBandHeight = pxRemarkHeight = 0;

  pxX = roundedPixels(x, zoom) - (scrolled ? view.ScrollX() : 0);
  pxY = roundedPixels(y, zoom) - (scrolled ? view.ScrollY() : 0);
  pxTileWidth = pxWidth = roundedPixels(width, zoom);
  pxTileHeight = pxHeight = roundedPixels(height, zoom);
  // The pixel size uses the repeat only when its whole part is non-zero, that is 1 mm or more.
  // totalWidth and totalHeight below take any non-zero repeat.
  if (std::trunc(repeatWidth) != 0) pxWidth = truncatedPixels(repeatWidth, zoom);
  if (std::trunc(repeatHeight) != 0) pxHeight = truncatedPixels(repeatHeight, zoom);

  shownBandRepeat = bandRepeat;
  shownOptions = options;
  totalWidth = repeatWidth != 0 ? repeatWidth : width;
  totalHeight = repeatHeight != 0 ? repeatHeight : height;
  // In engraving mode no bands or remarks are added, so the totals stay the plain sizes.
  if (view.EngravingMode) return;

  // Each enabled side adds its band in pixels and in millimetres. Bands at the top and bottom with
  // bandHeight 15 add 30 mm to totalHeight.
  if (options & kBands) {
    pxBandWidth = truncatedPixels(bandWidth, zoom);
    pxBandHeight = truncatedPixels(bandHeight, zoom);
    if (options & kBandTop) {
      pxBandTop = pxBandHeight;
      totalHeight += bandHeight;
    }
    if (options & kBandBottom) {
      pxBandBottom = pxBandHeight;
      totalHeight += bandHeight;
    }
    if (options & kBandLeft) {
      pxBandLeft = pxBandWidth;
      totalWidth += bandWidth;
    }
    if (options & kBandRight) {
      pxBandRight = pxBandWidth;
      totalWidth += bandWidth;
    }
  }
  if (options & kRemarks) {
    // The remark block is line count times text height. For "#06#a\r\nb" that is 2 × 6 = 12 mm,
    // and its pixels are added to the bottom band.
    const double block = static_cast<double>(RemarkLineCount(remarks)) * RemarkTextHeight(remarks);
    pxRemarkHeight = truncatedPixels(block, zoom);
    pxBandBottom += pxRemarkHeight;
    totalHeight += block;
  }
}

void LayoutObject::ApplyBandOffset(PixelRect& rect, const LayoutView& view) const {
  if (!(view.Options & kPageBands)) return;
  // The offset is the left and top page band plus their spacing. For example, 20 + 5 mm at 0.5 mm
  // per pixel gives 50 pixels.
  const int dx = truncatedPixels(double(view.BandSizeLeft) + view.BandSpaceLeft, view.MmPerPixel());
  const int dy = truncatedPixels(double(view.BandSizeTop) + view.BandSpaceTop, view.MmPerPixel());
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

PixelRect LayoutObject::WindowRect(const LayoutView& view) const {
  PixelRect rect{pxX, pxY, pxX + pxWidth + pxBandLeft + pxBandRight, pxY + pxHeight + pxBandTop + pxBandBottom};
  ApplyBandOffset(rect, view);
  return rect;
}

PlacementResult LayoutObject::SetPlacement(const PlacementRequest* request, const LayoutView& view, int edition) {
  // The lock keeps the geometry consistent while the loader thread reads it. The old sizes and
  // steps taken next are used to detect what changed.
  std::lock_guard lock(mutex);
  const double oldWidth = width, oldHeight = height, oldStepX = stepX, oldStepY = stepY;

  if (request != nullptr) {
    x = request->x;
    y = request->y;
    repeatWidth = request->repeatWidth;
    repeatHeight = request->repeatHeight;

    // The printable width left between the page colour bands.
    double left = 0, right = 0;
    if (view.Options & kPageBands) {
      // A page band counts, in whole millimetres with its spacing, only when it has a size.
      if (view.BandSizeLeft != 0) left = std::trunc(double(view.BandSizeLeft) + view.BandSpaceLeft);
      if (view.BandSizeRight != 0) right = std::trunc(double(view.BandSizeRight) + view.BandSpaceRight);
    }
    const double available = view.PageWidth - left - right;
    // Page width 1600 with bands of 25 on each side leaves 1550 available. An x of 1600 becomes 0.
    // An x of 1500 with a repeat of 100 has its repeat clipped to 50.
    if (x > available) {
      x = 0;
    } else if (x + repeatWidth > available) {
      repeatWidth = view.PageWidth - x - left - right;
    }

    // A resized tile keeps its offsets in proportion. An object without a size yet has no
    // proportion to keep.
    const bool widthChanged = request->width != width;
    const bool heightChanged = request->height != height;
    // A ratio of 0 means the steps are not scaled at all, which is the case for an object that had
    // no size yet.
    auto ratio = [](double wanted, double old) { return old > 0 ? wanted / old : 0.0; };
    double fx = 0, fy = 0;
    if (!request->keepAspect) {
      if (widthChanged) {
        fx = ratio(request->width, width);
        width = request->width;
      }
      if (heightChanged) {
        fy = ratio(request->height, height);
        height = request->height;
      }
    } else {
      // With keepAspect the image's own aspect decides the other side. For an image of 200 × 100
      // mm, setting the width to 50 sets the height to 25. A changed width wins over a changed
      // height.
      const bool hasAspect = imageWidthMm > 0 && imageHeightMm > 0;
      if (!widthChanged && heightChanged) {
        fx = fy = ratio(request->height, height);
        height = request->height;
        if (hasAspect) width = height * imageWidthMm / imageHeightMm;
      } else if (widthChanged) {
        fx = fy = ratio(request->width, width);
        width = request->width;
        if (hasAspect) height = width * imageHeightMm / imageWidthMm;
      }
    }
    // The 1 mm minimum is applied after the aspect step, so a derived side is clamped as well.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
    // At most one offset: a changed brick offset clears the drop offset and the other way
    // round, and an offset the operator set is taken as it is.
    if (request->stepX != stepX) {
      stepX = request->stepX;
      stepY = 0;
      fx = 0;
      if (request->keepAspect) fy = 0;
    } else if (request->stepY != stepY) {
      stepY = request->stepY;
      stepX = 0;
      fy = 0;
      if (request->keepAspect) fx = 0;
    }
    // The steps scale with the tile. When the width goes from 100 to 200, fx is 2 and a brick
    // offset of 10 becomes 20.
    if (fx != 0) stepX *= fx;
    if (fy != 0) stepY *= fy;

    // In these editions the repeat area follows the size, which replaces any clipping done above.
    if (edition == 1 || edition == 4 || edition == 6) {
      repeatWidth = width;
      repeatHeight = height;
    }
  }

  // The pixel geometry is saved before the recompute, so the comparisons below can tell what
  // moved, resized or changed shape.
  const int oldTileWidth = pxTileWidth, oldTileHeight = pxTileHeight;
  const int oldPxWidth = pxWidth, oldPxHeight = pxHeight;
  const std::array<int, 4> oldBands{pxBandLeft, pxBandRight, pxBandTop, pxBandBottom};
  const int oldBandRepeat = shownBandRepeat, oldOptions = shownOptions;
  UpdateGeometry(view);

  // An enabled crop counts as a resize every time.
  const bool resized = pxTileWidth != oldTileWidth || pxTileHeight != oldTileHeight || cropEnabled;
  const bool reshaped = pxWidth != oldPxWidth || pxHeight != oldPxHeight ||
                        oldBands != std::array<int, 4>{pxBandLeft, pxBandRight, pxBandTop, pxBandBottom} ||
                        shownBandRepeat != oldBandRepeat;
  const bool bandsChanged = shownOptions != oldOptions;
  const bool stepsChanged = stepX != oldStepX || stepY != oldStepY;
  const bool sizeChanged = width != oldWidth || height != oldHeight;

  PlacementResult result;
  result.repaint = reshaped || stepsChanged || sizeChanged || bandsChanged || !loaded;
  // An object that was never loaded is reloaded on any placement request. RequestReload still
  // refuses every kind other than an image.
  const bool reload =
      (kind == ObjectKind::kImage && (resized || sizeChanged)) || (!loaded && request != nullptr);
  if (reload) result.reloadRequested = RequestReload();
  return result;
}

LayoutObject::~LayoutObject() {
  // closing is set before the running load is marked stale, so the loader sees both and drops its
  // result.
  closing = true;
  if (activeLoad) activeLoad->stale = true;
}

bool LayoutObject::RequestReload() {
  if (kind != ObjectKind::kImage) return false;
  // The pending flag asks the loader for a new load, and marking the running load stale makes the
  // loader drop that load's result.
  reloadPending = true;
  if (activeLoad) activeLoad->stale = true;
  return true;
}

int LayoutObject::LoadProgress() const { return activeLoad ? activeLoad->progress.load() : 0; }

std::string_view LayoutObject::selectedColorwayName() const {
  // A negative index or one past the list gives an empty view. The view points into colorwayNames
  // and stays valid only while that list is unchanged.
  if (colorway < 0 || static_cast<std::size_t>(colorway) >= colorwayNames.size()) return {};
  return colorwayNames[static_cast<std::size_t>(colorway)];
}
