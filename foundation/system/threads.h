#pragma once
// Thin wrappers over threads, mutexes and sleeping, for code that passes them around as
// plain handles and function pointers.

#include <pthread.h>

#include <optional>

struct MutexHandleData;
using MutexHandle = MutexHandleData*;

// An unnamed, unlocked mutex; always 1. Released with CloseMutexHandle.
int CreateMutexHandle(MutexHandle* handle);
void LockMutexHandle(MutexHandle handle);  // waits without time limit
void UnlockMutexHandle(MutexHandle handle);
void CloseMutexHandle(MutexHandle handle);

// Starts a detached thread running function(argument); the thread's id, or nothing when
// no thread could be started.
std::optional<pthread_t> StartThread(void (*function)(void*), void* argument);

// Ends the calling thread (started by StartThread).
[[noreturn]] void EndThread();

// Sleeps that many milliseconds; 0 returns at once.
void SleepMs(unsigned milliseconds);

// Do-nothing entry points for callback slots that need one.
int NullHook(...);
void EmptyHook(...);
