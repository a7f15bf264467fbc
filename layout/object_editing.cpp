/*
 * Chooses the editor that opening an object shows and applies the crop dialog's answer to an
 * image. ApplyImageCrop writes the crop and the sizes it implies under the object's mutex, and
 * calls SetPlacement only after that lock is released.
 */
#include "layout/object_editing.h"

#include "layout/layout_view.h"

ObjectEditor EditorFor(const LayoutObject& object, int edition) {
  switch (object.kind) {
    case ObjectKind::kImage:
      return ObjectEditor::kImageCrop;
    case ObjectKind::kText:
      return edition == 0 ? ObjectEditor::kTextDialog : ObjectEditor::kNone;
    default:
      return ObjectEditor::kNone;
  }
}

PlacementResult ApplyImageCrop(LayoutObject& object, const ImageCrop& crop, const LayoutView& view, int edition) {
  {
    std::lock_guard lock(object.mutex);
    object.cropEnabled = crop.enabled;
    object.cropX = crop.enabled ? crop.x : 0;
    object.cropY = crop.enabled ? crop.y : 0;
    object.cropWidth = crop.enabled ? crop.width : 0;
    object.cropHeight = crop.enabled ? crop.height : 0;
    if (object.pixelsPerMm > 0 && crop.width > 0 && crop.height > 0) {
      // Size, image size and repeat all become the crop in millimetres: 1200 pixels at 12 pixels
      // per mm gives 100 mm.
      object.width = object.imageWidthMm = object.repeatWidth = crop.width / object.pixelsPerMm;
      object.height = object.imageHeightMm = object.repeatHeight = crop.height / object.pixelsPerMm;
    }
  }
  return object.SetPlacement(nullptr, view, edition);
}
