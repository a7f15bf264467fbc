/*
 * Keeps the process-wide tables that turn small integer handles into gamut records and ICC profile
 * slots, and builds the public gamut calls on them. GamutTables guards both arrays, their owner
 * tokens and the shared Lab profile with one mutex, but record() and slot() hold it only while
 * reading the pointer, so the object they return is used without the lock. CreateGamut and
 * OpenProfileGamut build a record or open a slot and hand it to addRecord or openSlot; CloseGamut,
 * CloseGamutsOfOwner and closeAll release them through the same tables. FillGamutSamples writes
 * the device side of the measurement layout that CreateGamut later reads in the same order.
 */
#include "foundation/gamut/gamut_handles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "foundation/gamut/gamut_file.h"
#include "foundation/log/debug_log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace gamut {

namespace {

// Handle 1 gives index 0 and handle 50 gives 49; anything else gives -1, which every caller checks
// before indexing the arrays.
int recordIndex(int handle) {
  return handle >= kFirstGamutHandle && handle < kFirstGamutHandle + kGamutHandleCount ? handle - kFirstGamutHandle
                                                                                       : -1;
}

// Same mapping for the profile range. A negative result means the handle names no slot, so
// closeSlot, setSlotIntent and slot() return before taking the lock.
int slotIndex(int handle) {
  return handle >= kFirstProfileHandle && handle < kFirstProfileHandle + kProfileSlotCount
             ? handle - kFirstProfileHandle
             : -1;
}

}  // namespace

// Any handle at or above the first profile handle counts, even past the last slot; slotIndex then
// rejects it, so CloseGamut returns 0 for it.
bool IsProfileHandle(int handle) { return handle >= kFirstProfileHandle; }

GamutTables::GamutTables() = default;

GamutTables::~GamutTables() { closeAll(); }

// Only a snapshot: another thread may take the last handle before addRecord runs, so addRecord can
// still return 0.
bool GamutTables::hasFreeRecordHandle() const {
  std::lock_guard lock(mutex_);
  return std::any_of(records_.begin(), records_.end(), [](const auto& r) { return r == nullptr; });
}

// The first null entry wins, so the lowest free handle is reused first. On failure the record was
// never moved, and it is destroyed when the parameter goes out of scope.
int GamutTables::addRecord(std::unique_ptr<GamutRecord> record, GamutOwner owner) {
  if (record == nullptr) return 0;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i] != nullptr) continue;
    records_[i] = std::move(record);
    recordOwners_[i] = owner;
    return kFirstGamutHandle + static_cast<int>(i);
  }
  return 0;
}

// The pointer stays valid after the lock is released only while nobody closes this handle.
GamutRecord* GamutTables::record(int handle) const {
  const int i = recordIndex(handle);
  if (i < 0) return nullptr;
  std::lock_guard lock(mutex_);
  return records_[static_cast<std::size_t>(i)].get();
}

bool GamutTables::closeRecord(int handle) {
  const int i = recordIndex(handle);
  if (i < 0) return false;
  std::unique_ptr<GamutRecord> freed;
  {
    std::lock_guard lock(mutex_);
    // The record is moved out under the lock and destroyed when `freed` goes out of scope, after
    // the lock is released.
    freed = std::move(records_[static_cast<std::size_t>(i)]);
    recordOwners_[static_cast<std::size_t>(i)] = nullptr;
  }
  return freed != nullptr;
}

int GamutTables::openSlot(const std::string* path, GamutOwner owner) {
  std::lock_guard lock(mutex_);
  // The whole opening, including reading the profile, runs under the mutex.
  auto free = std::find_if(slots_.begin(), slots_.end(), [](const ProfileSlot& s) { return !s.holdsProfile(); });
  if (free == slots_.end()) {
    LogPrintf("No free profile slot\n");
    return 0;
  }
  // Created lazily on first use, then shared by every slot. It is kept even when this open fails.
  if (labProfile_ == nullptr) labProfile_ = CreateEngineLabProfile();
  auto opened = path == nullptr ? OpenBuiltInProfileSlot(labProfile_.get())
                                : OpenProfileFileSlot(*path, labProfile_.get());
  if (!opened) {
    LogPrintf("%s\n", opened.error().c_str());
    return 0;
  }
  *free = std::move(opened.value());
  const auto i = static_cast<std::size_t>(free - slots_.begin());
  slotOwners_[i] = owner;
  return kFirstProfileHandle + static_cast<int>(i);
}

ProfileSlot* GamutTables::slot(int handle) {
  const int i = slotIndex(handle);
  if (i < 0) return nullptr;
  std::lock_guard lock(mutex_);
  ProfileSlot& s = slots_[static_cast<std::size_t>(i)];
  // An empty slot gives null, which lets SetGamutDescription and GetGamutInfo fall through to the
  // gamut records.
  return s.holdsProfile() ? &s : nullptr;
}

int GamutTables::closeSlot(int handle) {
  const int i = slotIndex(handle);
  if (i < 0) return 0;
  std::lock_guard lock(mutex_);
  // The owner is cleared even when the slot was empty; the result is what ClearProfileSlot
  // returns.
  slotOwners_[static_cast<std::size_t>(i)] = nullptr;
  return ClearProfileSlot(slots_[static_cast<std::size_t>(i)]);
}

int GamutTables::setSlotIntent(int handle, int intent) {
  const int i = slotIndex(handle);
  if (i < 0) return 0;
  std::lock_guard lock(mutex_);
  return SetProfileSlotIntent(slots_[static_cast<std::size_t>(i)], intent, labProfile_.get());
}

void GamutTables::closeAll() {
  std::lock_guard lock(mutex_);
  for (auto& r : records_) r.reset();
  recordOwners_.fill(nullptr);
  for (auto& s : slots_) ClearProfileSlot(s);
  slotOwners_.fill(nullptr);
  // The Lab profile goes last, after every slot opened with it has been cleared; the next openSlot
  // creates a new one.
  labProfile_.reset();
}

int GamutTables::closeOwner(GamutOwner owner) {
  // Unowned handles store null, so a null owner would match all of them.
  if (owner == nullptr) return 0;
  int closed = 0;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (recordOwners_[i] != owner) continue;
    // An empty entry is not counted; slots count through ClearProfileSlot's result.
    if (records_[i] != nullptr) ++closed;
    records_[i].reset();
    recordOwners_[i] = nullptr;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slotOwners_[i] != owner) continue;
    closed += ClearProfileSlot(slots_[i]);
    slotOwners_[i] = nullptr;
  }
  return closed;
}

GamutOwner GamutTables::ownerOf(int handle) const {
  std::lock_guard lock(mutex_);
  // The two ranges do not overlap, so at most one branch applies.
  if (const int i = recordIndex(handle); i >= 0) return recordOwners_[static_cast<std::size_t>(i)];
  if (const int i = slotIndex(handle); i >= 0) return slotOwners_[static_cast<std::size_t>(i)];
  return nullptr;
}

GamutTables& gamutTables() {
  // A function-local static, built on first call and destroyed at exit, when its destructor runs
  // closeAll.
  static GamutTables tables;
  return tables;
}

void resetGamutTablesForTesting() {
  gamutTables().closeAll();
  gamutTables().setTraceLevel(0);
}

}  // namespace gamut

using gamut::gamutTables;

namespace {

bool validCubeSide(int n) { return n >= kMinSamplesPerSide && n <= kMaxSamplesPerSide; }

// For example, n 9 and channels 4 give 729 x 3 = 2187 records. Channels 1 gives 0.
std::size_t measurementCount(int n, int channels) {
  const auto cube = static_cast<std::size_t>(n) * n * n;
  return channels < 1 ? cube : cube * static_cast<std::size_t>(channels - 1);
}

// For example, k 1 and n 9: 255 / 8 = 31.875, truncated to 31. k = n - 1 gives exactly 255.
std::uint8_t deviceLevel(int k, int n) { return static_cast<std::uint8_t>(std::trunc(k * 255.0 / (n - 1))); }

// A file that begins like a gamut text file rather than an ICC profile.
bool isGamutText(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return false;
  std::istream& in = file->stream();
  char head[8] = {};
  in.read(head, sizeof head);
  // gcount gives the bytes actually read, so a file shorter than 8 bytes is compared on what it
  // has. An empty file matches no prefix.
  const std::string_view start(head, static_cast<std::size_t>(in.gcount()));
  return start.starts_with("Brennick") || start.starts_with("QVR ") || start.starts_with("!");
}

}  // namespace

int CreateGamut(int n, int channels, std::span<const GamutMeasurement> m, GamutOwner owner) {
  if (!validCubeSide(n) || channels == 1 || channels > kMaxGamutChannels) return 0;
  const std::size_t count = measurementCount(n, channels);
  // Records beyond `count` are ignored. The early handle check avoids allocating when the table is
  // full, but addRecord can still refuse.
  if (m.size() < count || !gamutTables().hasFreeRecordHandle()) return 0;
  // A failed reading must not reach the searches, whose index turns Lab into integers.
  const auto unreadable = [](const GamutMeasurement& measured) {
    return !std::isfinite(measured.L) || !std::isfinite(measured.a) || !std::isfinite(measured.b);
  };
  if (std::any_of(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(count), unreadable)) {
    LogPrintf("A gamut measurement holds a Lab value that is not a number\n");
    return 0;
  }

  std::unique_ptr<GamutRecord> record;
  // Allocation failure becomes the 0 result instead of an exception.
  try {
    record = std::make_unique<GamutRecord>();
    SetGamutCubeSize(*record, n);
    record->createdAt = static_cast<std::int64_t>(std::time(nullptr));
    record->sampleCount = static_cast<std::int32_t>(count);
    record->samples.resize(count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (channels < 1) {
    record->kind = kSampleGamut;
    record->channelCount = 1;
    for (std::size_t s = 0; s < count; ++s) {
      GamutSample& sample = record->samples[s];
      sample.R = m[s].R;
      sample.G = m[s].G;
      sample.B = m[s].B;
      sample.L = m[s].L;
      sample.a = m[s].a;
      sample.b = m[s].b;
    }
  } else {
    record->kind = kChannelGamut;
    record->channelCount = channels;
    for (std::size_t s = 0; s < count; ++s) {
      GamutSample& sample = record->samples[s];
      sample.L = m[s].L;
      sample.a = m[s].a;
      sample.b = m[s].b;
      sample.axisChannel = m[s].axisChannel;
      sample.channelA = m[s].channelA;
      sample.channelB = m[s].channelB;
      sample.levels = m[s].levels;
    }
  }
  // Bounds and positions are filled before the record enters the table, so it is complete once its
  // handle is visible.
  UpdateGamutBounds(*record);
  BuildGamutPositions(*record);
  return gamutTables().addRecord(std::move(record), owner);
}

int FillGamutSamples(int n, int channels, std::span<GamutMeasurement> m) {
  if (!validCubeSide(n) || channels > kMaxGamutChannels || m.size() < measurementCount(n, channels)) return 0;
  const auto n2 = static_cast<std::size_t>(n) * n;
  const auto cube = n2 * n;
  if (channels == 0) {
    for (int r = 0; r < n; ++r)
      for (int g = 0; g < n; ++g)
        for (int b = 0; b < n; ++b) {
          // r-major: for n 3, (r, g, b) = (1, 2, 0) is record 9 + 6 + 0 = 15.
          GamutMeasurement& record = m[r * n2 + g * static_cast<std::size_t>(n) + b];
          record.R = deviceLevel(r, n);
          record.G = deviceLevel(g, n);
          record.B = deviceLevel(b, n);
        }
  }
  for (int c = 1; channels >= 2 && c < channels; ++c) {
    const int second = NextGamutChannel(c, channels);
    // Block c starts at (c - 1) n^3; for n 3 and c 2 that is record 27.
    const std::size_t start = static_cast<std::size_t>(c - 1) * cube;
    // Only the first record of each block gets channel numbers; the other records' channel fields
    // stay as the caller left them.
    m[start].axisChannel = 0;
    m[start].channelA = static_cast<std::uint8_t>(c);
    m[start].channelB = static_cast<std::uint8_t>(second);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          GamutMeasurement& record = m[start + i * n2 + j * static_cast<std::size_t>(n) + k];
          // Levels of channels outside the pair are not written.
          record.levels[0] = deviceLevel(i, n);
          record.levels[static_cast<std::size_t>(c)] = deviceLevel(j, n);
          record.levels[static_cast<std::size_t>(second)] = deviceLevel(k, n);
        }
  }
  return 1;
}

int OpenProfileGamut(const std::string& path, GamutOwner owner) {
  // Such a name never touches the file system.
  if (path.find('.') == std::string::npos && path.find(kGenericRgbProfileName) != std::string::npos)
    return gamutTables().openSlot(nullptr, owner);

  const std::string file = platform::toForwardSlashes(path);
  // Only probes that the file opens; the descriptor closes at the end of the if, and isGamutText
  // opens the file again.
  if (platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(file); !opened) {
    LogPrintf("Cannot open the gamut %s: %s\n", path.c_str(), opened.error().c_str());
    return 0;
  }
  // Anything that does not start like gamut text goes to the slot table, with the path as given
  // rather than the forward-slash form.
  if (!isGamutText(file)) return gamutTables().openSlot(&path, owner);

  // Checked before reading, so a full table costs no file read.
  if (!gamutTables().hasFreeRecordHandle()) {
    LogPrintf("No free gamut handle for %s\n", path.c_str());
    return 0;
  }
  auto read = ReadGamutFile(file);
  if (!read) {
    LogPrintf("%s\n", read.error().c_str());
    return 0;
  }
  try {
    return gamutTables().addRecord(std::make_unique<GamutRecord>(std::move(read.value())), owner);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CloseGamut(int handle) {
  if (handle == kCloseAllGamuts) {
    gamutTables().closeAll();
    return 1;
  }
  if (gamut::IsProfileHandle(handle)) return gamutTables().closeSlot(handle);
  // closeRecord's result is dropped, so a gamut handle always gives 0.
  gamutTables().closeRecord(handle);
  return 0;
}

int CloseGamutsOfOwner(GamutOwner owner) { return gamutTables().closeOwner(owner); }

void SetGamutOption(int handle, std::uint8_t value) {
  // recordIndex keeps profile handles from reaching a record.
  if (GamutRecord* record = gamutTables().record(handle)) record->rayTracing = value;
}

void SetGamutHullCheck(int handle, std::uint8_t value) {
  if (GamutRecord* record = gamutTables().record(handle)) record->hullCheck = value;
}

int SetGamutDescription(int handle, std::string_view text) {
  // Slots are tried first; a handle in neither range gives 0.
  if (ProfileSlot* slot = gamutTables().slot(handle)) {
    slot->description = GamutDescriptionText(text);
    return 1;
  }
  if (GamutRecord* record = gamutTables().record(handle)) {
    record->description = GamutDescriptionText(text);
    return 1;
  }
  return 0;
}

int GetGamutInfo(int handle, std::string* description, std::int64_t* time, int* samplesPerSide, int* channels,
                 int* computed) {
  // This branch never writes `channels`.
  if (const ProfileSlot* slot = gamutTables().slot(handle)) {
    if (description != nullptr) *description = slot->description;
    if (time != nullptr) *time = slot->time;
    if (samplesPerSide != nullptr) *samplesPerSide = slot->gridPoints;
    if (computed != nullptr) *computed = 1;
    return 1;
  }
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return 0;
  if (description != nullptr) *description = record->description;
  if (time != nullptr) *time = record->createdAt;
  if (samplesPerSide != nullptr) *samplesPerSide = record->samplesPerSide;
  if (channels != nullptr) *channels = record->channelCount;
  // Depends on the computed kinds ranking at or above kComputedGamut.
  if (computed != nullptr) *computed = record->kind >= kComputedGamut ? 1 : 0;
  return 1;
}

const char* GetGamutExtension(int handle) {
  if (gamutTables().slot(handle) != nullptr) return ".icc";
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return "";
  return record->kind >= kComputedGamut ? ".dcc" : ".gamut";
}

void GetGamutBounds(int handle, float& minL, float& maxL, float& minA, float& maxA, float& minB, float& maxB) {
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return;
  minL = static_cast<float>(record->minL);
  maxL = static_cast<float>(record->maxL);
  minA = static_cast<float>(record->minA);
  maxA = static_cast<float>(record->maxA);
  minB = static_cast<float>(record->minB);
  maxB = static_cast<float>(record->maxB);
}

int GetGamutSamples(int handle, std::span<GamutMeasurement> out) {
  if (const ProfileSlot* slot = gamutTables().slot(handle)) return GetProfileSamples(*slot, out);
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return 0;
  // A channel gamut reports sampleCount records, any other kind cubeSize. Both `out` and the
  // stored samples must hold that many, or nothing is written.
  const std::size_t count = record->kind == kChannelGamut ? static_cast<std::size_t>(record->sampleCount)
                                                          : static_cast<std::size_t>(record->cubeSize);
  if (out.size() < count || record->samples.size() < count) return 0;
  for (std::size_t s = 0; s < count; ++s) {
    const GamutSample& sample = record->samples[s];
    out[s].L = static_cast<float>(sample.L);
    out[s].a = static_cast<float>(sample.a);
    out[s].b = static_cast<float>(sample.b);
    // The cast keeps only the low byte of each device value.
    out[s].R = static_cast<std::uint8_t>(sample.R);
    out[s].G = static_cast<std::uint8_t>(sample.G);
    out[s].B = static_cast<std::uint8_t>(sample.B);
  }
  return 1;
}

int SetProfileIntent(int handle, int intent) { return gamutTables().setSlotIntent(handle, intent); }
