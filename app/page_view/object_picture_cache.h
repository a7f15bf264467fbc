#pragma once
// Pictures of the objects whose look is slow to lay out (a text; a missing image's hatched
// box with its path), painted once into an image of the object's window and copied on the
// paints that follow: shaping their texts again on every paint took half of a repaint of a
// full page. Each picture keeps everything it was painted from, so an object edited,
// resized or seen at another zoom is painted again, and an address that a new object
// reuses finds a picture only when that picture shows exactly its look.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "layout/layout_object.h"

// What an object's picture shows: its kind, its window's size, and its text with what the
// text is drawn in (for a missing image, the path).
struct PictureLook {
  ObjectKind kind = ObjectKind::kNone;
  QSize size;
  std::string_view text;
  std::string_view font;
  int textPixels = 0;
  std::int32_t colour = 0;
  int angle = 0;
};

class ObjectPictureCache {
 public:
  // Windows larger than this many pixels are painted directly: few of them fit in the
  // view, and their pictures would hold much memory.
  static constexpr int kMaxPicturePixels = 512 * 512;
  // The bytes the pictures may hold together; past them, the pictures used longest ago go.
  static constexpr std::size_t kBudgetBytes = std::size_t{64} << 20;

  // The object's picture when it was painted with this look, else null. The picture stays
  // valid until the next keep().
  const QImage* find(const LayoutObject& object, const PictureLook& look);
  // Keeps `picture` as the object's, painted with this look, and returns it.
  const QImage& keep(const LayoutObject& object, const PictureLook& look, QImage picture);
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    ObjectKind kind = ObjectKind::kNone;
    QSize size;
    std::string text, font;
    int textPixels = 0;
    std::int32_t colour = 0;
    int angle = 0;
    QImage picture;
    std::uint64_t lastUse = 0;

    bool shows(const PictureLook& look) const;
  };
  // Drops the pictures used longest ago until a quarter of the budget is free again.
  void dropOldest();

  std::unordered_map<const LayoutObject*, Entry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
};
