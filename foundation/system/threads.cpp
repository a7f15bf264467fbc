/*
 * Hides a std::mutex behind a heap-allocated handle and starts detached POSIX threads. Each thread
 * gets a start record, which it takes over and frees before calling the user's function.
 */
#include "foundation/system/threads.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

struct MutexHandleData {
  std::mutex mutex;
};

int CreateMutexHandle(MutexHandle* handle) {
  *handle = new MutexHandleData;
  return 1;
}

void LockMutexHandle(MutexHandle handle) { handle->mutex.lock(); }
void UnlockMutexHandle(MutexHandle handle) { handle->mutex.unlock(); }
void CloseMutexHandle(MutexHandle handle) { delete handle; }

namespace {

struct ThreadStart {
  void (*function)(void*);
  void* argument;
};

void* runThread(void* start) {
  std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
  // The record is copied out and freed before the call, so it is released however the function
  // ends, EndThread included.
  ThreadStart call = *owned;
  owned.reset();
  call.function(call.argument);
  return nullptr;
}

}  // namespace

std::optional<pthread_t> StartThread(void (*function)(void*), void* argument) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{function, argument});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Detached, so the returned id cannot be joined.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int result = pthread_create(&thread, &attributes, runThread, start.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) return std::nullopt;
  // Until pthread_create succeeds, the unique_ptr keeps ownership and frees the record on failure.
  start.release();  // the thread owns it now
  return thread;
}

void EndThread() { pthread_exit(nullptr); }

void SleepMs(unsigned milliseconds) {
  if (milliseconds != 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int NullHook(...) { return 0; }
void EmptyHook(...) {}
