#pragma once
// The editing commands that act on the page's selected objects: delete, duplicate,
// rotate and centre in the positioning mask. They change the page model only; the
// caller repaints, refreshes the properties form and wakes the image loader as the
// results say.

#include <string>
#include <string_view>

#include "layout/layout_object.h"

class LayoutView;

struct DeleteResult {
  int deleted = 0;
  // No object is left: the properties form shows nothing and the page is at its top.
  bool pageEmptied = false;
};

// Deletes every object whose selected flag is set; the others keep their order. The
// object before the one that was current becomes current (the first when it was the
// first). With no object left the layout's own extra-black values and the lines it kept
// are dropped too.
DeleteResult DeleteSelectedObjects(LayoutView& page);

// Appends a copy of the current object in the first free place and selects it. Images
// show the next colourway; atlas and square colour pages show the next page. Null (and
// no change) without a current object, for a missing image, a full page or a kind that
// is not copied (chart and saturation pages, texts). An image copy wants its preview
// loaded (RequestReload was called).
LayoutObject* DuplicateSelectedObject(LayoutView& page, int edition);

// Selects every object, the first one current (scrolled into view), so that the
// properties form edits them all. False on an empty page.
bool SelectAllObjects(LayoutView& page);

// The keys held when a copy is asked for.
struct CopyKeys {
  bool leftAlt = false;  // the copy goes right under the source, at the auto-place spacing
  bool ctrl = false;     // with the positioning mask: one mask row down instead of along
};

// Appends a copy of the current object and selects it. Unlike the duplicate it keeps the
// colourway, and an atlas or square colour page shows the same page. It goes in the first
// free place, or under the source with the left Alt key; with the positioning mask on, a
// source in a mask column is copied into the next column (from the last column, into the
// first column of the next row), or with Ctrl into the next row (from beyond the page's
// length, into the first row of the next column). Null as for the duplicate.
LayoutObject* CopySelectedObject(LayoutView& page, CopyKeys keys, int edition);

// The code of the atlas page that follows `code`: "A72.3" -> "A1.3" for an atlas page
// (72 pages), "B360/2" -> "B1/2" for a square colour page (360 pages).
std::string NextAtlasPageCode(std::string_view code, ObjectKind kind);

// Moves the current object so that its centre is the centre of the mask cell it lies in,
// else of the cell with the nearest edge; across (x) or down (y). False without one.
bool CenterInMask(LayoutView& page, bool vertical, int edition);

// Sets the rotation (0, 90, 180, 270) of the selected objects when the current object is
// an image; a quarter turn swaps every horizontal and vertical size. Each object turned
// wants its preview loaded again. The count of objects turned.
int RotateSelected(LayoutView& page, int degrees, int edition);

// Centres the current object across the page (whole millimetres). False without one.
bool CenterAcrossPage(LayoutView& page, int edition);

// The object commands of the context menu that change the page model only: rotation,
// centring across the page and in the mask, and the embedded profile's use. False for
// another id, which belongs to a window (colour chips, remarks, mask grid).
bool RunObjectCommand(LayoutView& page, int commandId, int edition);
