/*
 * Carries out the main window's object commands on a LayoutView: delete, duplicate, copy, select
 * all, rotation, centring in a mask cell or across the page, and the embedded-profile toggle.
 * Duplicate and copy share one path: IsCopied gates the current object, CopyImageAndSettings takes
 * its fields into a fresh object, the caller sets the copy's place, and AddCopy creates its
 * window, adds it to the page and makes it current. Commands that move or turn an object call
 * SetPlacement afterwards. RunObjectCommand dispatches the ids it handles and returns false for
 * any other.
 */
#include "layout/layout_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <utility>

#include "layout/colour_atlas_page.h"
#include "layout/layout_command_state.h"
#include "layout/layout_view.h"

namespace {

// Atlas pages are copied with the atlas's usual chip count.
constexpr int kDuplicateAtlasChips = 16;
// The number of pages NextAtlasPageCode counts through before wrapping back to 1, for atlas pages
// and square pages respectively.
constexpr int kAtlasPages = 72;
constexpr int kSquarePages = 360;

// Field by field; kind, selection and atlasName are not copied, so the new object keeps its
// defaults for them, and its window is made later by AddCopy. Callers overwrite the copied x and y
// with the copy's own place.
void CopyImageAndSettings(const LayoutObject& from, LayoutObject& to) {
  to.imagePath = from.imagePath;
  to.imageType = from.imageType;
  to.allowedOptions = from.allowedOptions;
  to.colorwayNames = from.colorwayNames;
  to.channelNames = from.channelNames;
  to.bandColors = from.bandColors;
  to.imageWidthMm = from.imageWidthMm;
  to.imageHeightMm = from.imageHeightMm;
  to.imageRepeatWidthMm = from.imageRepeatWidthMm;
  to.imageRepeatHeightMm = from.imageRepeatHeightMm;
  to.imageStepXMm = from.imageStepXMm;
  to.imageStepYMm = from.imageStepYMm;
  to.pixelsPerMm = from.pixelsPerMm;
  to.cropEnabled = from.cropEnabled;
  to.cropX = from.cropX;
  to.cropY = from.cropY;
  to.cropWidth = from.cropWidth;
  to.cropHeight = from.cropHeight;
  to.repeatLimitMm = from.repeatLimitMm;

  to.options = from.options;
  to.rendering = from.rendering;
  to.overlay = from.overlay;
  to.useEmbeddedProfile = from.useEmbeddedProfile;
  to.profileData = from.profileData;
  to.profileName = from.profileName;
  to.clipMask = from.clipMask;
  to.erosion = from.erosion;
  to.driverCapsBit64 = from.driverCapsBit64;
  to.colorway = from.colorway;
  to.layer = from.layer;
  to.remarks = from.remarks;
  to.labelSize = from.labelSize;
  to.bandRepeat = from.bandRepeat;
  to.bandLayerNumbers = from.bandLayerNumbers;
  to.bandOogNotSigned = from.bandOogNotSigned;
  to.contrast = from.contrast;
  to.brightness = from.brightness;
  to.gamma = from.gamma;
  to.x = from.x;
  to.y = from.y;
  to.width = from.width;
  to.height = from.height;
  to.repeatWidth = from.repeatWidth;
  to.repeatHeight = from.repeatHeight;
  to.stepX = from.stepX;
  to.stepY = from.stepY;
  to.bandWidth = from.bandWidth;
  to.bandHeight = from.bandHeight;
  to.totalWidth = from.totalWidth;
  to.totalHeight = from.totalHeight;
  to.rotation = from.rotation;
}

// The cell's start and end along one axis whose centre the object moves to.
std::pair<int, int> ChosenCell(int centre, int cells, int offset, int cellSize, int spacing) {
  std::pair<int, int> chosen{0, 0};
  // A centre strictly inside a cell returns that cell at once; otherwise the cell with the nearest
  // edge wins, ties keeping the earlier cell. Example: offset 10, size 100, spacing 20, three
  // cells [10,110] [130,230] [250,350]; centre 240 has distances 130, 10, 10, so [130,230] is
  // chosen. With zero cells the result is {0,0}.
  int best = 500000;
  for (int cell = 0; cell < cells; ++cell) {
    const int start = offset + cell * (cellSize + spacing);
    const int end = start + cellSize;
    if (start < centre && centre < end) return {start, end};
    const int distance = std::min(std::abs(centre - start), std::abs(centre - end));
    if (distance < best) {
      best = distance;
      chosen = {start, end};
    }
  }
  return chosen;
}

// Images and colour atlas pages are copied; a missing image or any other kind is not,
// nor anything on a full page.
bool IsCopied(const LayoutObject* source, const LayoutView& page) {
  // A full page refuses the copy before its kind is even looked at.
  if (source == nullptr || page.ObjectCount() >= LayoutView::kMaxObjects) return false;
  return source->kind == ObjectKind::kImage || source->kind == ObjectKind::kAtlasPage ||
         source->kind == ObjectKind::kSquarePage;
}

// Puts `copy` (its fields and place set) on the page, as an image or as the atlas page
// `atlasCode` with the source's labels, and makes it the current object. Null when the
// atlas refuses the code.
LayoutObject* AddCopy(LayoutView& page, const LayoutObject& source, std::unique_ptr<LayoutObject> copy,
                      const std::string& atlasCode, int edition) {
  if (source.kind == ObjectKind::kImage) {
    copy->CreateImageWindow(page);
  } else {
    // On refusal the copy is dropped here, before anything reaches the page.
    if (!copy->CreateAtlasWindow(atlasCode, kDuplicateAtlasChips, source.kind, page)) return nullptr;
    if (source.atlasPage != nullptr) {
      copy->atlasPage->codeFormat = source.atlasPage->codeFormat;
      copy->atlasPage->secondCodeFormat = source.atlasPage->secondCodeFormat;
    }
  }
  platform::Result<LayoutObject*> added = page.AddObject(std::move(copy));
  // A page that will not take the object also yields null, and the copy is destroyed with the
  // Result.
  if (!added) return nullptr;
  LayoutObject* object = *added;
  object->SetPlacement(nullptr, page, edition);
  page.SelectObject(object, true);
  // Only image copies are asked to reload; atlas pages are drawn from their code.
  if (object->kind == ObjectKind::kImage) object->RequestReload();
  return object;
}

}  // namespace

DeleteResult DeleteSelectedObjects(LayoutView& page) {
  DeleteResult result;
  int next = 0;
  // Walking from the end lets deletion happen in the same pass. next becomes the index just before
  // the current object, so the selection moves to its predecessor. Example: five objects, current
  // at 2, objects 2 and 3 selected: next is 1, three remain, object 1 becomes current. A current
  // object at index 0 gives -1, which the clamp turns into 0.
  for (int index = page.ObjectCount() - 1; index >= 0; --index) {
    LayoutObject* object = page.Object(index);
    if (object == page.SelectedObject()) next = index - 1;
    if (!object->selected) continue;
    // Deleting from the end keeps the indices still to visit.
    (void)page.DeleteObject(index);
    ++result.deleted;
  }
  page.SelectObject(nullptr, false);
  if (page.ObjectCount() > 0) {
    next = std::clamp(next, 0, page.ObjectCount() - 1);
    page.SelectObject(page.Object(next), true);
  } else {
    // An emptied page also drops its extra-black override and kept lines and scrolls back to the
    // origin.
    result.pageEmptied = true;
    page.ExtraBlackOverride = false;
    page.KeptLines = {};
    page.SetScrollPosition(0, 0);
  }
  return result;
}

// Keeps the first character, reads the digits after it (none reads as 0) and steps to the next
// page number, wrapping at the kind's page count. Examples: "A72" on an atlas page gives "A1";
// "A5.3" gives "A6.3"; "B10/x" gives "B11/x". A dot is checked before a slash, and an empty code
// comes back unchanged.
std::string NextAtlasPageCode(std::string_view code, ObjectKind kind) {
  if (code.empty()) return std::string(code);
  const int pages = kind == ObjectKind::kSquarePage ? kSquarePages : kAtlasPages;
  const std::string_view rest = code.substr(1);
  int number = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), number);
  const int next = number % pages + 1;
  std::string result(1, code.front());
  result += std::to_string(next);
  if (const std::size_t point = code.find('.'); point != std::string_view::npos) {
    result += '.';
    result += code.substr(point + 1);
  } else if (const std::size_t slash = code.find('/'); slash != std::string_view::npos) {
    result += code.substr(slash);
  }
  return result;
}

LayoutObject* DuplicateSelectedObject(LayoutView& page, int edition) {
  const LayoutObject* source = page.SelectedObject();
  if (!IsCopied(source, page)) return nullptr;
  auto copy = std::make_unique<LayoutObject>();
  CopyImageAndSettings(*source, *copy);
  // The duplicate moves on to the next colourway, wrapping: with three names, colourway 2 becomes
  // 0.
  if (!copy->colorwayNames.empty())
    copy->colorway = static_cast<std::int16_t>((copy->colorway + 1) % static_cast<int>(copy->colorwayNames.size()));
  // FindFreePlace writes the free spot straight into the copy's x and y.
  page.FindFreePlace(source->totalWidth, source->totalHeight, copy->x, copy->y);
  // A duplicate gets the next atlas page code, whereas a copy keeps the source's code.
  return AddCopy(page, *source, std::move(copy), NextAtlasPageCode(source->atlasName, source->kind), edition);
}

bool SelectAllObjects(LayoutView& page) {
  if (page.ObjectCount() == 0) return false;
  // The first object becomes current before every object is flagged, and MultiSelect marks the
  // page as holding a multiple selection.
  page.SelectObject(page.Object(0), true);
  for (int index = 0; index < page.ObjectCount(); ++index) page.Object(index)->selected = true;
  page.MultiSelect = 1;
  return true;
}

LayoutObject* CopySelectedObject(LayoutView& page, CopyKeys keys, int edition) {
  const LayoutObject* source = page.SelectedObject();
  if (!IsCopied(source, page)) return nullptr;
  auto copy = std::make_unique<LayoutObject>();
  CopyImageAndSettings(*source, *copy);
  // Left Alt puts the copy straight below the source, separated by the page's auto-place vertical
  // spacing.
  if (keys.leftAlt) {
    copy->x = source->x;
    copy->y = source->y + page.AutoPlaceSpacingY + source->totalHeight;
  } else {
    page.FindFreePlace(source->totalWidth, source->totalHeight, copy->x, copy->y);
  }
  // With the mask grid on, the copy is moved on by one cell from the source, replacing the place
  // chosen above.
  if (const MaskGridSettings& mask = page.MaskSettings; mask.enabled) {
    const int across = mask.cellWidth + mask.horizontalSpacing;
    const int down = mask.cellHeight + mask.verticalSpacing;
    if (keys.ctrl) {
      // Down the column, and on at the top of the next column past the page's end.
      copy->x = source->x;
      copy->y = source->y + down;
      // Past the page's end, the copy goes back up rows - 1 cells and one column right. Example:
      // with down 120 and 4 rows it rises 360.
      if (copy->y > page.PageLength) {
        copy->y = source->y - static_cast<double>(down) * (mask.rows - 1);
        copy->x = source->x + across;
      }
    } else {
      // Along the row, and on at the start of the next row after the last column.
      const double extent = source->repeatWidth != 0 ? source->repeatWidth : source->width;
      const int centre = static_cast<int>(source->x + extent / 2);
      for (int column = 0; column < mask.columns; ++column) {
        const int left = mask.left + column * across;
        // Columns whose cell does not contain the centre are skipped; when no column contains it,
        // the copy keeps its earlier place.
        if (!(left < centre && centre < left + mask.cellWidth)) continue;
        if (column == mask.columns - 1) {
          copy->x = source->x - static_cast<double>(across) * (mask.columns - 1);
          copy->y = source->y + down;
        } else {
          copy->x = source->x + across;
          copy->y = source->y;
        }
        break;
      }
    }
  }
  return AddCopy(page, *source, std::move(copy), source->atlasName, edition);
}

bool CenterInMask(LayoutView& page, bool vertical, int edition) {
  LayoutObject* object = page.SelectedObject();
  if (object == nullptr) return false;
  const MaskGridSettings& mask = page.MaskSettings;
  if (vertical) {
    const double extent = object->repeatHeight != 0 ? object->repeatHeight : object->height;
    const int centre = static_cast<int>(object->y + extent / 2);
    const auto [top, bottom] = ChosenCell(centre, mask.rows, mask.top, mask.cellHeight, mask.verticalSpacing);
    // Shifts by the chosen cell's centre minus the object's centre. Example: cell [130,230] and
    // centre 120 move the object by 180 - 120 = 60; an odd cell height loses half a unit to
    // integer division.
    object->y += top + (bottom - top) / 2 - centre;
  } else {
    const double extent = object->repeatWidth != 0 ? object->repeatWidth : object->width;
    const int centre = static_cast<int>(object->x + extent / 2);
    const auto [left, right] = ChosenCell(centre, mask.columns, mask.left, mask.cellWidth, mask.horizontalSpacing);
    object->x += left + (right - left) / 2 - centre;
  }
  object->SetPlacement(nullptr, page, edition);
  return true;
}

int RotateSelected(LayoutView& page, int degrees, int edition) {
  const LayoutObject* current = page.SelectedObject();
  // Only an image as current object enables rotation, but then every selected object is turned,
  // whatever its kind.
  if (current == nullptr || current->kind != ObjectKind::kImage) return 0;
  int turned = 0;
  for (int index = 0; index < page.ObjectCount(); ++index) {
    LayoutObject& object = *page.Object(index);
    if (!object.selected || object.rotation == degrees) continue;
    // Dimensions swap only for a quarter turn: 0 to 90 gives -90 % 180 = -90 and swaps; 90 to 270
    // gives -180 % 180 = 0 and keeps them.
    if ((object.rotation - degrees) % 180 != 0) {
      std::swap(object.imageWidthMm, object.imageHeightMm);
      std::swap(object.imageRepeatWidthMm, object.imageRepeatHeightMm);
      std::swap(object.imageStepXMm, object.imageStepYMm);
      std::swap(object.width, object.height);
      std::swap(object.repeatWidth, object.repeatHeight);
      std::swap(object.stepX, object.stepY);
    }
    object.rotation = static_cast<std::int16_t>(degrees);
    // The object is marked unloaded and a reload is requested, so it is read again at the new
    // rotation.
    object.loaded = false;
    object.SetPlacement(nullptr, page, edition);
    object.RequestReload();
    ++turned;
  }
  return turned;
}

bool CenterAcrossPage(LayoutView& page, int edition) {
  LayoutObject* object = page.SelectedObject();
  if (object == nullptr) return false;
  const double extent = object->repeatWidth != 0 ? object->repeatWidth : object->width;
  // Truncated to whole units: a page width of 1000 and an extent of 301 put x at 349.
  object->x = static_cast<int>((page.PageWidth - extent) / 2);
  object->SetPlacement(nullptr, page, edition);
  return true;
}

bool RunObjectCommand(LayoutView& page, int commandId, int edition) {
  // Rotate ids count as handled even when no object turns.
  if (const int degrees = RotationOfCommand(commandId); degrees >= 0) {
    RotateSelected(page, degrees, edition);
    return true;
  }
  switch (commandId) {
    case command_ids::kMaskCenterAcross:
    case command_ids::kMaskCenterDown:
      // With the mask off the command does nothing but is still reported as handled.
      if (page.MaskSettings.enabled) CenterInMask(page, commandId == command_ids::kMaskCenterDown, edition);
      return true;
    case command_ids::kCenterAcrossPage:
      CenterAcrossPage(page, edition);
      return true;
    case command_ids::kToggleEmbeddedProfile:
      // The toggle acts only on an object that carries embedded profile data; otherwise the
      // command is consumed silently.
      if (LayoutObject* object = page.SelectedObject(); object != nullptr && !object->profileData.empty())
        object->useEmbeddedProfile = object->useEmbeddedProfile != 0 ? 0 : 1;
      return true;
    default:
      return false;
  }
}
