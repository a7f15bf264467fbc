/*
 * Runs one background thread that, for each counted wake-up, asks the user-interface thread
 * through hooks.post for the next object marked for reload, loads its preview away from the page
 * and posts the result back. The thread and every posted task share one Shared block through
 * shared_ptr, so tasks still queued after the loader ends find valid state. Each load's
 * PreviewLoadTicket ties the result to its object and is marked stale when a newer load starts.
 * run alternates two waits on one condition variable: first for a wake-up, then for the
 * user-interface thread's answer.
 */
#include "layout/image_loader.h"

#include <optional>
#include <utility>

// What the loader thread and the tasks it posts share. `page` is read and cleared on the
// user-interface thread only; the rest is guarded by `mutex`.
struct ImageLoader::Shared {
  LayoutView* page = nullptr;
  Hooks hooks;

  std::mutex mutex;
  std::condition_variable changed;
  int pendingWakeUps = 0;
  bool stopping = false;
  // The answer of the user-interface thread to the loader's last request for work.
  bool answered = false;
  std::optional<PreviewJob> job;
  std::shared_ptr<PreviewLoadTicket> ticket;
};

namespace {

// The object of the page whose running load is `ticket`; null when it is gone or asked
// for a newer load.
LayoutObject* objectOfTicket(LayoutView* page, const std::shared_ptr<PreviewLoadTicket>& ticket) {
  // The ticket is matched by identity against activeLoad, so a deleted object, or one given a
  // newer ticket, finds no match.
  if (page == nullptr || ticket->stale) return nullptr;
  for (int i = 0; i < page->ObjectCount(); ++i) {
    LayoutObject* object = page->Object(i);
    if (object->activeLoad == ticket) return object;
  }
  return nullptr;
}

}  // namespace

ImageLoader::ImageLoader(LayoutView& page, Hooks hooks) : shared_(std::make_shared<Shared>()) {
  shared_->page = &page;
  shared_->hooks = std::move(hooks);
}

ImageLoader::~ImageLoader() { Stop(); }

void ImageLoader::Start() {
  if (thread_.joinable() || shared_->page == nullptr) return;
  thread_ = std::thread([this] { run(); });
}

void ImageLoader::Stop() {
  {
    std::lock_guard lock(shared_->mutex);
    // Set under the mutex, so the thread cannot check its predicate, miss the flag and then sleep
    // through the notification.
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
  // Cleared after the join, so tasks still queued find no page and do nothing.
  shared_->page = nullptr;
}

bool ImageLoader::Wake() {
  {
    std::lock_guard lock(shared_->mutex);
    // At most kMaxPendingWakeUps wake-ups wait at a time; each one later serves at most one
    // object.
    if (shared_->pendingWakeUps >= kMaxPendingWakeUps) return false;
    ++shared_->pendingWakeUps;
  }
  shared_->changed.notify_all();
  return true;
}

void ImageLoader::run() {
  // Posted tasks capture this copy, which keeps Shared alive while they wait in the queue.
  const std::shared_ptr<Shared> shared = shared_;
  for (;;) {
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->stopping || shared->pendingWakeUps > 0; });
      if (shared->stopping) return;
      --shared->pendingWakeUps;
      // Reset before posting, so the second wait below sees only the answer to this request.
      shared->answered = false;
      shared->job.reset();
    }

    // The user-interface thread picks the object and copies what the load needs.
    shared->hooks.post([shared] {
      std::optional<PreviewJob> job;
      std::shared_ptr<PreviewLoadTicket> ticket;
      if (LayoutView* page = shared->page) {
        // The loop stops at the first object asking; the others wait for their own wake-ups.
        for (int i = 0; i < page->ObjectCount() && !job; ++i) {
          LayoutObject* object = page->Object(i);
          if (!object->reloadPending) continue;
          object->reloadPending = false;
          object->loaded = false;
          // Marking the previous ticket stale cancels its running load and makes its posted result
          // find no object.
          if (object->activeLoad) object->activeLoad->stale = true;
          ticket = std::make_shared<PreviewLoadTicket>();
          object->activeLoad = ticket;
          job = SnapshotForLoad(*object, *page, shared->hooks.environment ? shared->hooks.environment() : PreviewEnvironment{});
        }
      }
      {
        std::lock_guard lock(shared->mutex);
        shared->job = std::move(job);
        shared->ticket = std::move(ticket);
        shared->answered = true;
      }
      shared->changed.notify_all();
    });

    std::optional<PreviewJob> job;
    std::shared_ptr<PreviewLoadTicket> ticket;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->stopping || shared->answered; });
      if (shared->stopping) return;
      job = std::move(shared->job);
      ticket = std::move(shared->ticket);
    }
    // No object asked to be loaded: this wake-up is used up without a load.
    if (!job) continue;

    PreviewLoadControl control;
    control.cancelled = [&] {
      if (ticket->stale) return true;
      std::lock_guard lock(shared->mutex);
      return shared->stopping;
    };
    // Each progress report posts its own repaint task; a task for an object that is gone or stale
    // does nothing.
    control.progress = [&](int percent) {
      ticket->progress = percent;
      shared->hooks.post([shared, ticket] {
        if (LayoutObject* object = objectOfTicket(shared->page, ticket); object && shared->hooks.progressed)
          shared->hooks.progressed(*object);
      });
    };
    auto loaded = std::make_shared<platform::Result<LoadedPreview>>(LoadPreview(*job, control));
    // The snapshot is released before the loop waits for the next wake-up.
    job.reset();

    shared->hooks.post([shared, ticket, loaded] {
      LayoutObject* object = objectOfTicket(shared->page, ticket);
      if (object == nullptr) return;
      // Cleared first, so later progress tasks for this ticket find no object.
      object->activeLoad.reset();
      if (!loaded->ok()) {
        if (shared->hooks.failed) shared->hooks.failed(*object, loaded->error());
        return;
      }
      InstallPreview(*object, std::move(loaded->value()));
      if (shared->hooks.installed) shared->hooks.installed(*object);
    });
  }
}
