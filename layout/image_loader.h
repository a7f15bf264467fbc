#pragma once
// The image loader: one background thread that reads the previews of the page's image
// objects, so that the user interface never waits for an image file.
//
// The page and its objects belong to the user-interface thread. The loader never touches
// them from its own thread: each wake-up posts a request to the user-interface thread,
// which takes the first object of the table that asks to be loaded and hands back a copy
// of what the load needs (a PreviewJob); the finished preview is posted back and
// installed there, unless the object asked for a newer load or was deleted meanwhile (its
// PreviewLoadTicket says so, and a running load stops at its next row).
//
// Wake-ups are counted as by a counting semaphore that holds at most 300: a wake-up
// beyond that is refused, and each one serves the first object still asking.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "layout/layout_view.h"
#include "layout/preview_load.h"

class ImageLoader {
 public:
  static constexpr int kMaxPendingWakeUps = 300;

  // Runs a task on the user-interface thread, later and in order.
  using PostToUi = std::function<void(std::function<void()> task)>;

  struct Hooks {
    PostToUi post;
    // The calibration the previews are made for, asked on the user-interface thread.
    std::function<PreviewEnvironment()> environment;
    // A preview was installed (repaint the object), or its progress moved on (repaint
    // its progress strip); on the user-interface thread.
    std::function<void(LayoutObject&)> installed;
    std::function<void(LayoutObject&)> progressed;
    // A load failed; the object keeps its old preview and stays not loaded.
    std::function<void(LayoutObject&, const std::string& why)> failed;
  };

  // The page must outlive the loader, or the loader must be stopped before it goes.
  ImageLoader(LayoutView& page, Hooks hooks);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Starts the thread (once).
  void Start();
  // Ends the thread: a running load stops at its next row, and tasks still posted do
  // nothing. On the user-interface thread.
  void Stop();

  // One more object asks to be loaded (call after LayoutObject::RequestReload). False
  // when 300 wake-ups are pending already.
  bool Wake();

 private:
  struct Shared;
  void run();
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
