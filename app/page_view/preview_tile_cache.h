#pragma once
// The previews of the page's images stretched to their tile size on screen, kept between
// paints: stretching and uploading each preview on every paint made a page of many
// images too slow to scroll or drag on. A preview is never changed once an object holds
// it (a new load installs a new one), so the bitmap and the size identify a tile.

#include <QPixmap>
#include <QSize>

#include <memory>
#include <unordered_map>

struct PreviewBitmap;

class PreviewTileCache {
 public:
  // The preview stretched to `size`, made on the first call for this preview and size.
  const QPixmap& tile(const std::shared_ptr<const PreviewBitmap>& preview, QSize size);
  // Forgets the tiles of previews that no object holds any more.
  void dropUnheld();
  std::size_t size() const { return tiles_.size(); }

 private:
  struct Tile {
    std::shared_ptr<const PreviewBitmap> preview;  // kept alive so its address is not reused
    QSize size;
    QPixmap pixmap;
  };
  std::unordered_map<const PreviewBitmap*, Tile> tiles_;
};
