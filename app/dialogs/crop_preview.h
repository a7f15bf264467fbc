#pragma once
// The crop dialog's reduced copy of the whole image, read by a worker thread of its own so
// the dialog shows at once: the image is opened on a handle only the worker uses, sampled
// nearest-neighbour one image row per shown row, and handed over when complete.
//
// The bitmap belongs to the loader. The user-interface thread reads it only once loaded()
// is true, and the worker never touches it after setting that flag, so no lock is needed.
// The destructor asks the worker to stop and joins it, so the dialog may close at any
// moment, also while the file is still being read.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/crop_box.h"

class CropPreviewLoader {
 public:
  // The window's background, also the margin around the shown image.
  static constexpr std::uint8_t kBackground = 240;
  static constexpr int kBytesPerPixel = 4;

  // Starts reading `path` (colourway `colorway` when it is not negative) into a bitmap of
  // the placement's window size. `finished` runs on the worker thread once the preview is
  // loaded, or could not be; it must only post work to the user-interface thread.
  CropPreviewLoader(std::string path, int colorway, const PreviewPlacement& placement,
                    std::function<void()> finished);
  ~CropPreviewLoader();
  CropPreviewLoader(const CropPreviewLoader&) = delete;
  CropPreviewLoader& operator=(const CropPreviewLoader&) = delete;

  // The preview is complete.
  bool loaded() const { return loaded_.load(std::memory_order_acquire); }
  // The worker has ended, loaded or not.
  bool finished() const { return finished_.load(std::memory_order_acquire); }

  // Valid only once loaded(): top-down rows of the window's width, blue, green, red and
  // a fourth byte left at 240.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  int width() const { return placement_.windowWidth; }
  int height() const { return placement_.windowHeight; }

 private:
  void Run();
  bool Read();

  const std::string path_;
  const int colorway_;
  const PreviewPlacement placement_;
  const std::function<void()> notify_;
  std::vector<std::uint8_t> pixels_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> loaded_{false};
  std::atomic<bool> finished_{false};
  std::thread worker_;
};
