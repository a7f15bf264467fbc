/*
 * Keeps one stretched pixmap per preview bitmap, keyed by the bitmap's address and made again when
 * the bitmap or the tile size differs. dropUnheld prunes the tiles whose bitmap only the cache
 * still holds.
 */
#include "app/page_view/preview_tile_cache.h"

#include <QImage>

#include <iterator>

#include "layout/preview_bitmap.h"

const QPixmap& PreviewTileCache::tile(const std::shared_ptr<const PreviewBitmap>& preview, QSize size) {
  Tile& tile = tiles_[preview.get()];
  if (tile.preview != preview || tile.size != size) {
    const QImage source(preview->pixels.data(), preview->width, preview->height,
                        preview->width * PreviewBitmap::kBytesPerPixel, QImage::Format_RGB32);
    const bool fits = preview->width == size.width() && preview->height == size.height();
    tile = {preview, size, QPixmap::fromImage(fits ? source : source.scaled(size))};
  }
  return tile.pixmap;
}

void PreviewTileCache::dropUnheld() {
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    // A use count of one means the cache's own copy is the last holder.
    it = it->second.preview.use_count() == 1 ? tiles_.erase(it) : std::next(it);
  }
}
