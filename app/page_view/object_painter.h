#pragma once
// Paints one object of the page into its window rectangle, by kind: an image's preview
// tiles (or its loading placeholder), its colour bands and its embedded-profile mark; a
// missing image's red hatched box with its path; the chips of an atlas page; the cells of
// a chart page; a text; and the selection frame. The measures come from the plain
// drawing rules of the layout; this only fills and copies.

#include <QRect>

class LayoutObject;
class LayoutView;
class ObjectPictureCache;
class PreviewTileCache;
class QPainter;

struct ObjectPaintContext {
  const LayoutView* page = nullptr;
  // The driver prints only the first repeats of an image: they fade out on the page.
  bool fadeRepeats = false;
  // The previews stretched to their tiles, kept by the view between paints.
  PreviewTileCache& tiles;
  // The pictures of texts and missing images, kept by the view between paints.
  ObjectPictureCache& pictures;
  // The painter lays pixels one to one onto the device's (see device_pixels.h): texts
  // and missing images may come from their pictures, else they are painted directly.
  bool oneToOne = true;
};

void PaintLayoutObject(QPainter& painter, LayoutObject& object, const QRect& window, const ObjectPaintContext& context);
