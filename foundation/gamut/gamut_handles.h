#pragma once
// Gamut handles: callers never see gamut records or profile slots, only small integers.
//   1 .. 50     a GamutRecord (gamut_record.h); the lowest free handle is given out first
//   200 .. 219  an ICC profile slot (icc_profile_slots.h); the lowest free slot first
//   0           none; what every opening operation returns on failure
// Both tables are process-wide and live in one object (gamutTables()).
//
// Owners: whoever opens a handle may pass an opaque owner token (a calibration passes
// itself) and later close everything it opened with CloseGamutsOfOwner, leaving the
// handles of other owners, such as the workstation's default "Generic sRGB", open.
// CloseGamut(-1) closes everything and is meant for process exit.
//
// Opening, closing and looking up handles may happen on several threads; the record or
// slot behind a handle belongs to whoever holds the handle, who must not close it while
// converting through it on another thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "foundation/gamut/gamut_record.h"
#include "foundation/gamut/icc_profile_slots.h"

using GamutOwner = const void*;

inline constexpr int kFirstGamutHandle = 1;
inline constexpr int kGamutHandleCount = 50;
inline constexpr int kCloseAllGamuts = -1;
// Opens the built-in sRGB profile when the path holds no ".".
inline constexpr std::string_view kGenericRgbProfileName = "Generic sRGB";

namespace gamut {

class GamutTables {
 public:
  GamutTables();
  ~GamutTables();
  GamutTables(const GamutTables&) = delete;
  GamutTables& operator=(const GamutTables&) = delete;

  bool hasFreeRecordHandle() const;
  // The lowest free handle 1..50 now holding the record, or 0 when all are taken.
  int addRecord(std::unique_ptr<GamutRecord> record, GamutOwner owner);
  // The record behind a gamut handle in use, else null.
  GamutRecord* record(int handle) const;
  // Frees the record; false when the handle held none.
  bool closeRecord(int handle);

  // Opens a slot into the lowest free one with the shared Lab profile (created when first
  // needed): the built-in sRGB profile when `path` is empty, else that file. 0 when all
  // slots hold a profile or the profile cannot be opened.
  int openSlot(const std::string* path, GamutOwner owner);
  // The slot behind a profile handle that holds a profile, else null.
  ProfileSlot* slot(int handle);
  int closeSlot(int handle);  // 1, or 0 when the slot held no profile
  int setSlotIntent(int handle, int intent);

  // Frees every record and slot and the Lab profile (the next slot creates a new one).
  void closeAll();
  // Closes the records and slots opened with this owner; the number closed. A null owner
  // closes nothing.
  int closeOwner(GamutOwner owner);
  GamutOwner ownerOf(int handle) const;

  int traceLevel() const { return traceLevel_.load(std::memory_order_relaxed); }
  void setTraceLevel(int level) { traceLevel_.store(level, std::memory_order_relaxed); }

 private:
  mutable std::mutex mutex_;
  std::array<std::unique_ptr<GamutRecord>, kGamutHandleCount> records_;
  std::array<GamutOwner, kGamutHandleCount> recordOwners_{};
  std::array<ProfileSlot, kProfileSlotCount> slots_;
  std::array<GamutOwner, kProfileSlotCount> slotOwners_{};
  ProfileHandle labProfile_;
  std::atomic<int> traceLevel_{0};
};

// The process's tables.
GamutTables& gamutTables();

// Closes every handle and sets the trace level back to 0.
void resetGamutTablesForTesting();

bool IsProfileHandle(int handle);

}  // namespace gamut

// A gamut from measurements: channels < 1 makes a sample gamut of n^3 RGB samples (R, G,
// B and Lab of m[s]); channels 2..8 a channel gamut of n^3 (channels - 1) samples (Lab,
// channel numbers and levels of m[s]). Returns handle 1..50, or 0 when every handle is
// taken, n is outside 2..64, channels is 1 or above 8, or m holds too few records.
int CreateGamut(int n, int channels, std::span<const GamutMeasurement> m, GamutOwner owner = nullptr);

// Writes the device side of measurement records a caller will complete with measured Lab:
// channels 0 the RGB grid trunc(k 255 / (n - 1)) in r-major order; channels >= 2 the
// channel-pair blocks (channel numbers in each block's first record, levels of channel 0,
// c and the pair's second channel); channels 1 nothing. 0 when n is outside 2..64,
// channels above 8 or m too small; else 1.
int FillGamutSamples(int n, int channels, std::span<GamutMeasurement> m);

// A gamut text file (it begins with "Brennick", "QVR " or "!"), an ICC profile, or, for a
// path without "." that contains "Generic sRGB", the built-in sRGB profile. 0 on failure
// (the reason goes to the debug log).
int OpenProfileGamut(const std::string& path, GamutOwner owner = nullptr);

// -1: closes every handle, result 1. A profile slot: 1 when it held a profile, else 0. A
// gamut handle: frees it, result 0 (also when it was free).
int CloseGamut(int handle);

// Closes every handle opened with `owner`; returns how many.
int CloseGamutsOfOwner(GamutOwner owner);

// The out-of-gamut search of a sample gamut (1 = trace toward mid-grey first) and the
// hull check of a computed gamut; profile slots and other handles are ignored.
void SetGamutOption(int handle, std::uint8_t value);
void SetGamutHullCheck(int handle, std::uint8_t value);

// Cut at 199 bytes. 1; 0 for a handle that names nothing.
int SetGamutDescription(int handle, std::string_view text);

// Writes only the outputs given. A gamut record: its description, creation time, samples
// per side, channel count and computed = 1 for kinds 2 and 3. A profile slot: its
// description, time, grid points of its A2B1 table and computed = 1; channels untouched.
// 1; 0 for a handle that names nothing.
int GetGamutInfo(int handle, std::string* description, std::int64_t* time, int* samplesPerSide, int* channels,
                 int* computed);

// "" for a handle that names nothing, ".icc" for a profile slot, ".dcc" for computed and
// channel gamuts, ".gamut" otherwise.
const char* GetGamutExtension(int handle);

// The Lab bounds of a gamut record's samples; nothing is written for other handles.
void GetGamutBounds(int handle, float& minL, float& maxL, float& minA, float& maxA, float& minB, float& maxB);

// A gamut record: Lab (as floats) and the low bytes of R, G, B of every sample
// (sampleCount for a channel gamut, n^3 otherwise) into consecutive records, channel
// fields untouched. A profile slot: GetProfileSamples. 1; 0 for a handle that names
// nothing or when `out` is too small.
int GetGamutSamples(int handle, std::span<GamutMeasurement> out);

// Replaces both transforms of a profile slot with ones of that engine intent (0 absolute
// colorimetric, 1 relative colorimetric, 2 perceptual, 3 saturation, others as they are).
// 1 done; 0 for other handles, or when Little CMS refuses the intent (the slot keeps its
// transforms).
int SetProfileIntent(int handle, int intent);
