#pragma once
// What a double click on an object (or the edit command) opens, and what the image crop
// dialog's OK does to an image: the crop, the sizes that follow from it, and the object
// placed again.

#include "layout/layout_object.h"

class LayoutView;

enum class ObjectEditor {
  kNone,
  kImageCrop,   // the crop dialog of an image
  kTextDialog,  // the text objects dialog, which only the standard edition has
};
ObjectEditor EditorFor(const LayoutObject& object, int edition);

// The crop dialog's answer in image pixels: whether to crop, the crop box, and the size
// of the part that prints (the crop's, or the whole image's without a crop).
struct ImageCrop {
  bool enabled = false;
  int x = 0, y = 0;
  int width = 0, height = 0;
};
// The image prints the cropped part at its own resolution: its size, image size and
// repeat become the crop size in millimetres, then it is placed again (the placement
// asks for a new preview). An image of unknown resolution keeps its sizes.
PlacementResult ApplyImageCrop(LayoutObject& object, const ImageCrop& crop, const LayoutView& view, int edition);
