/*
 * Keeps one picture per object address, together with the look it was painted with, and counts the
 * bytes the pictures hold. Each find or keep stamps the entry with a rising use counter. When a
 * keep goes over the budget, the entries with the lowest stamps are dropped.
 */
#include "app/page_view/object_picture_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::size_t BytesOf(const QImage& picture) { return static_cast<std::size_t>(picture.sizeInBytes()); }

}  // namespace

// A picture matches only when every field of the look is equal, including the text and font
// contents.
bool ObjectPictureCache::Entry::shows(const PictureLook& look) const {
  return kind == look.kind && size == look.size && textPixels == look.textPixels && colour == look.colour &&
         angle == look.angle && text == look.text && font == look.font;
}

const QImage* ObjectPictureCache::find(const LayoutObject& object, const PictureLook& look) {
  const auto found = entries_.find(&object);
  if (found == entries_.end() || !found->second.shows(look)) return nullptr;
  found->second.lastUse = ++uses_;
  return &found->second.picture;
}

const QImage& ObjectPictureCache::keep(const LayoutObject& object, const PictureLook& look, QImage picture) {
  // For an object seen for the first time, this creates an empty entry whose null image counts
  // zero bytes, so the subtraction below is harmless.
  Entry& entry = entries_[&object];
  bytes_ -= BytesOf(entry.picture);
  entry.kind = look.kind;
  entry.size = look.size;
  entry.text.assign(look.text);
  entry.font.assign(look.font);
  entry.textPixels = look.textPixels;
  entry.colour = look.colour;
  entry.angle = look.angle;
  entry.picture = std::move(picture);
  entry.lastUse = ++uses_;
  bytes_ += BytesOf(entry.picture);
  if (bytes_ > kBudgetBytes) dropOldest();
  return entry.picture;
}

void ObjectPictureCache::dropOldest() {
  std::vector<std::pair<std::uint64_t, const LayoutObject*>> byAge;
  byAge.reserve(entries_.size());
  for (const auto& [object, entry] : entries_) byAge.emplace_back(entry.lastUse, object);
  std::sort(byAge.begin(), byAge.end());
  // The picture just kept is the newest, so it stays.
  for (const auto& [lastUse, object] : byAge) {
    // Dropping stops at three quarters of the budget: 64 MiB / 4 * 3 = 48 MiB.
    if (bytes_ <= kBudgetBytes / 4 * 3) break;
    const auto found = entries_.find(object);
    bytes_ -= BytesOf(found->second.picture);
    entries_.erase(found);
  }
}
