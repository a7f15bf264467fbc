/*
 * Implements the page model. Settings setters check or cut their input. The object table owns its
 * objects through unique pointers, while the selection is a raw pointer that must be cleared
 * before its object leaves the table. The zoom and scroll state flows in one direction: RecalcZoom
 * turns the client width and zoom factor into millimetres per pixel and a scroll size,
 * SetScrollPosition clamps into that size, and updateVisibleRows turns the scroll row back into
 * millimetres for SelectObject's visibility test. OnChar keeps a digit buffer and its last tick
 * between calls.
 */
#include "layout/layout_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/colour/colour_space.h"
#include "layout/colour_atlas_page.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace {

// The visible rows are scrolled to lie this many millimetres above a target position.
constexpr int kScrollMarginMm = 50;

// Non-finite values give 0; others are clamped to the int range and then truncated toward zero,
// e.g. 1e12 gives INT_MAX and -3.7 gives -3.
int clampedInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

// A set repeat height stands for the whole printed height, so a repeated image counts as visible
// wherever any of its repeat shows.
double printedHeight(const LayoutObject& object) {
  return object.repeatHeight != 0 ? object.repeatHeight : object.height;
}

}  // namespace

// --- Settings ---------------------------------------------------------------------------

void LayoutView::SetJobDescription(std::string_view description) {
  // Cut to 79 bytes without splitting a multi-byte character.
  jobDescription_ = std::string(platform::cutAtCharBoundary(description, kMaxJobDescription));
}

platform::Status LayoutView::SetProofingProfile(std::string_view name) {
  // An empty name clears the profile; a refused name leaves the current profile as it was.
  if (!name.empty() && (!platform::isSinglePathComponent(name) || name.size() > kMaxProofingProfile)) {
    return platform::Error{"the proofing profile \"" + std::string(name) + "\" is no file name of the profile folder"};
  }
  proofingProfile_ = std::string(name);
  return {};
}

platform::Status LayoutView::LoadDefaultProofingProfile(const std::string& dataFolder) {
  // Cleared first, so a missing file, an empty file, "None" or a refused word all leave no
  // proofing profile.
  proofingProfile_.clear();
  platform::Result<platform::RegularFileStream> file =
      platform::RegularFileStream::open(platform::joinPath(platform::joinPath(dataFolder, "Proofing ICC"), "default"));
  std::string word;
  // Only the first whitespace-separated word of the file is read.
  if (!file || !(file->stream() >> word) || word == "None") return {};
  return SetProofingProfile(word);
}

// --- Objects ------------------------------------------------------------------------------

LayoutObject* LayoutView::Object(int index) const {
  if (index < 0 || index >= ObjectCount()) return nullptr;
  return objects_[static_cast<std::size_t>(index)].get();
}

int LayoutView::IndexOf(const LayoutObject* object) const {
  if (object == nullptr) return -1;
  // Matches by pointer identity, so a copy with equal fields is not found.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].get() == object) return static_cast<int>(i);
  }
  return -1;
}

platform::Result<LayoutObject*> LayoutView::AddObject(std::unique_ptr<LayoutObject> object) {
  if (object == nullptr) return platform::Error{"no object to add"};
  if (ObjectCount() >= kMaxObjects) {
    return platform::Error{"The layout holds " + std::to_string(kMaxObjects) + " objects already."};
  }
  objects_.push_back(std::move(object));
  return objects_.back().get();
}

platform::Status LayoutView::DeleteObject(int index) {
  LayoutObject* object = Object(index);
  if (object == nullptr) return platform::Error{"no object at index " + std::to_string(index)};
  // Cleared before the erase, because the erase destroys the object and selected_ would otherwise
  // dangle; MultiSelect and the other objects' flags stay as they are.
  if (selected_ == object) selected_ = nullptr;
  objects_.erase(objects_.begin() + index);
  return {};
}

void LayoutView::DeleteAllObjects() {
  selected_ = nullptr;
  MultiSelect = 0;
  objects_.clear();
  KeptLines = {};
}

LayoutView::SortedReload LayoutView::ReloadSortedByName(const ImageImport& import) {
  selected_ = nullptr;
  MultiSelect = 0;
  // The whole selection is dropped, because image objects are destroyed and replaced below.
  for (auto& object : objects_) object->selected = false;
  std::vector<std::unique_ptr<LayoutObject>> images;
  std::vector<std::unique_ptr<LayoutObject>> others;
  // Both groups keep their table order; the moved-from slots of objects_ are then discarded by the
  // assignment that follows.
  for (auto& object : objects_) (object->kind == ObjectKind::kImage ? images : others).push_back(std::move(object));
  objects_ = std::move(others);
  // std::string compares its bytes as unsigned values, as a plain byte-wise comparison does.
  std::stable_sort(images.begin(), images.end(),
                   [](const auto& a, const auto& b) { return a->imagePath < b->imagePath; });
  SortedReload reload;
  for (auto& image : images) {
    // Images are imported one by one in path order; a refused image's old object is appended after
    // whatever the earlier imports added. The replaced old objects are destroyed when `images`
    // goes out of scope.
    platform::Result<LayoutObject*> made = import(image->imagePath);
    if (made) {
      (*made)->keptLines = std::move(image->keptLines);
      reload.made.push_back(*made);
    } else {
      reload.refused.push_back(image->imagePath + ": " + made.error());
      objects_.push_back(std::move(image));
    }
  }
  return reload;
}

// --- Selection ------------------------------------------------------------------------------

bool LayoutView::SelectObject(LayoutObject* object, bool scrollIntoView, bool ctrlHeld) {
  // An object of another page is refused, and selecting the current object again changes nothing
  // and does not scroll.
  if (object != nullptr && IndexOf(object) < 0) return false;
  if (object == selected_) return false;
  LayoutObject* previous = selected_;
  selected_ = object;
  if (object != nullptr) {
    // Only a previous selection without Ctrl resets the rubber band to its sentinel and clears
    // every flag; when nothing was selected before, other objects keep their flags.
    if (previous != nullptr && !ctrlHeld) {
      MultiSelect = 0;
      RubberBand = {1000000, 1000000, 0, 0};
      for (auto& other : objects_) other->selected = false;
    }
    object->selected = true;
  } else {
    MultiSelect = 0;
    for (auto& other : objects_) other->selected = false;
  }
  if (scrollIntoView && object != nullptr) {
    const double bottom = object->y + printedHeight(*object);
    // Scrolls only when the object lies wholly outside the visible rows, e.g. rows 0..300 mm with
    // an object at y 500 mm.
    if (bottom < visibleTop_ || object->y > visibleBottom_) {
      ScrollToPosition(clampedInt(object->x), clampedInt(object->y));
    }
  }
  return true;
}

// --- Zoom and scrolling ---------------------------------------------------------------------

platform::Status LayoutView::SetZoomFactor(int factor) {
  // Only stores the factor; millimetres per pixel and the scroll size change on the next
  // RecalcZoom.
  if (factor < 1 || factor > kMaxZoomFactor) {
    return platform::Error{"zoom factor " + std::to_string(factor) + " is outside 1.." + std::to_string(kMaxZoomFactor)};
  }
  zoomFactor_ = factor;
  return {};
}

void LayoutView::SetClientSize(int width, int height) {
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  RecalcZoom();
}

void LayoutView::updateScrollSize() {
  // A zero client or page width would divide by zero below, so the view has no scroll area.
  if (clientWidth_ <= 0 || PageWidth <= 0) {
    scrollWidth_ = scrollHeight_ = 0;
    return;
  }
  scrollWidth_ = clientWidth_ * zoomFactor_;
  // The page's pixel height at zoom 1, times the zoom. For example, a 1000 px client on a page
  // 1600 mm wide and 8000 mm long gives 5000 px, or 10000 px at zoom 2.
  scrollHeight_ = clampedInt(double(clampedInt(clientWidth_ * PageLength / PageWidth)) * zoomFactor_);
}

void LayoutView::updateVisibleRows() {
  visibleTop_ = scrollY_ * mmPerPixel_;
  visibleBottom_ = (double(scrollY_) + clientHeight_) * mmPerPixel_;
}

void LayoutView::RecalcZoom() {
  // Example: 1600 mm / 1000 px / 2 gives 0.8 mm per pixel. With no width, the old value is kept.
  if (clientWidth_ > 0 && PageWidth > 0) mmPerPixel_ = PageWidth / clientWidth_ / zoomFactor_;
  updateScrollSize();
  for (auto& object : objects_) object->UpdateGeometry(*this);
}

void LayoutView::SetScrollPosition(int x, int y) {
  // The max with 0 keeps the clamp range valid when the client is larger than the scroll area.
  scrollX_ = std::clamp(x, 0, std::max(0, scrollWidth_ - clientWidth_));
  scrollY_ = std::clamp(y, 0, std::max(0, scrollHeight_ - clientHeight_));
  updateVisibleRows();
}

bool LayoutView::ScrollToPosition(int x, int y) {
  // -1 passes these checks as a resize-only request; a y beyond the page's length lengthens the
  // page first, so the scroll size covers it.
  if (y > kMaxScrollPosition || x > PageWidth) return false;
  if (y > PageLength) PageLength = y;
  updateScrollSize();
  if (x != -1 && y != -1 && PageWidth > 0 && mmPerPixel_ > 0) {
    // At zoom 1 the scroll width equals the client width, so there is nothing to scroll
    // horizontally.
    const int targetX = zoomFactor_ == 1 ? 0 : clampedInt(x / mmPerPixel_);
    // The target row at zoom 1, 50 mm above y, then scaled by the zoom. With the example above, y
    // 1050 gives 1000*1000/1600 = 625, or 1250 px at zoom 2, which is 1000 mm at 0.8 mm per pixel.
    const int row = clampedInt(clientWidth_ * double(std::max(0, y - kScrollMarginMm)) / PageWidth);
    SetScrollPosition(targetX, clampedInt(double(row) * zoomFactor_));
  } else {
    updateVisibleRows();
  }
  return true;
}

// --- Printing state --------------------------------------------------------------------------

bool LayoutView::IsReadyToPrint(bool progressRunning) const {
  if (progressRunning) return false;
  if (EngravingMode) {
    for (const auto& object : objects_) {
      // Objects of image type 3 need no raster; any other object without one blocks printing in
      // engraving mode.
      if (object->imageType != 3 && object->raster.empty()) return false;
    }
  }
  return !objects_.empty();
}

std::vector<LayerUse> LayoutView::GetLayerCopies() const {
  std::vector<LayerUse> pairs;
  if (objects_.empty()) return pairs;
  for (const LayerUse& use : objects_.front()->layerUse) {
    // The list ends at the first entry whose use is 0.
    if (use[0] == 0) break;
    pairs.push_back(use);
  }
  return pairs;
}

// --- Keys --------------------------------------------------------------------------------------

LayoutView::KeyCommand LayoutView::OnChar(char c, std::uint32_t tickMs) {
  if (c >= '0' && c <= '9') {
    // Unsigned subtraction keeps the timeout right across a tick wrap-around; a digit typed after
    // the timeout starts a new number.
    if (!digits_.empty() && tickMs - lastDigitTick_ > kDigitTimeoutMs) digits_.clear();
    // A fourth digit of one number is ignored: no page reaches 1000 m.
    if (digits_.size() < 3) digits_.push_back(c);
    lastDigitTick_ = tickMs;
    return KeyCommand::kNone;
  }
  switch (c) {
    case '\r':
    case '\n':
      if (!digits_.empty()) {
        // Three digits at most, so stoi cannot overflow. Metres 201 to 999 exceed
        // kMaxScrollPosition (200000 mm), and ScrollToPosition refuses them.
        const int metre = std::stoi(digits_);
        digits_.clear();
        ScrollToPosition(0, metre * 1000);
      } else if (selected_ != nullptr) {
        ScrollToPosition(clampedInt(selected_->x), clampedInt(selected_->y));
      }
      return KeyCommand::kNone;
    case '.': {
      if (objects_.empty()) return KeyCommand::kNone;
      const int current = IndexOf(selected_);
      // With no selection, or with the last object selected, selection wraps to the first object.
      const int next = current < 0 || current + 1 >= ObjectCount() ? 0 : current + 1;
      SelectObject(Object(next), true);
      return KeyCommand::kNone;
    }
    case 'f':
      return selected_ != nullptr ? KeyCommand::kOpenImageFolder : KeyCommand::kNone;
    case 'r':
      return KeyCommand::kDeleteLayout;
    default:
      return KeyCommand::kNone;
  }
}

// --- Colour readouts ---------------------------------------------------------------------------

std::string LayoutView::FormatColour(int red, int green, int blue, int mode, const ProofColour* proof) {
  auto triple = [](int a, int b, int c) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
  };
  switch (mode) {
    case 0:
      return triple(red, green, blue);
    case 1: {
      float h = 0, s = 0, v = 0;
      RGBToHSV(red / 255.0f, green / 255.0f, blue / 255.0f, h, s, v);
      // The hue is rounded and wrapped, so 359.6 degrees reads 0.
      return triple(static_cast<int>(h * 360.0f + 0.5f) % 360, static_cast<int>(s * 100.0f + 0.5f),
                    static_cast<int>(v * 100.0f + 0.5f));
    }
    case 2:
      return EncodeColorCode(red, green, blue);
    case 3: {
      char hex[8];
      // Each value is masked to one byte so the text stays six digits and fits the 8-byte buffer
      // with its terminator.
      std::snprintf(hex, sizeof hex, "%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
      return hex;
    }
    case 4:
      return EncodeColorCode(red, green, blue) + "," + triple(red, green, blue);
    case 5:
      // Needs both a pointer and a non-empty function; otherwise the plain "r g b" is returned.
      if (proof != nullptr && *proof) {
        const std::array<int, 3> proofed = (*proof)(red, green, blue);
        return "P " + triple(proofed[0], proofed[1], proofed[2]);
      }
      return triple(red, green, blue);
    default:
      return {};
  }
}

// --- The program's page ---------------------------------------------------------------------------

LayoutView& TheLayoutView() {
  // A function-local static, built on the first call.
  static LayoutView page;
  return page;
}

// Move-assigns a default page, dropping its objects, its settings and its zoom state alike.
void ResetLayoutView() { TheLayoutView() = LayoutView(); }
