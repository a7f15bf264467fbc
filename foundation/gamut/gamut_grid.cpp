/*
 * Fills a record's Lab lattice with, for each cell, the device colour (sample gamuts) or the
 * channel levels (channel gamuts) that print it, and answers the handle-level gamut queries. A
 * sample gamut is first scanned at every fifth device colour into a Lab-indexed table. Each grid
 * row is then solved: outside points through TRACE or MIN_DIST, inside points through
 * FindDeviceForLab with the scan as fallback. A channel gamut is scanned slab by slab into a
 * ChannelScanTable, and each cell takes its nearest entry after outside points are moved towards
 * mid-grey. Both phases run through runInOrder, whose in-order done callbacks report progress and
 * can cancel, and BuildGamutGridAxes finishes the grid.
 */
#include "foundation/gamut/gamut_grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "foundation/gamut/channel_grid_lanes.h"
#include "foundation/gamut/gamut_handles.h"

namespace {

// Levels per device channel; kDeviceLevels cubed equals kScanEntries, and a device colour's entry
// is (r * 256 + g) * 256 + b.
constexpr std::size_t kDeviceLevels = 256;
// The brute-force search of a sample gamut reads only every fifth scanned colour, so only
// those are scanned.
constexpr std::size_t kScanStride = 5;
constexpr std::size_t kScanEntries = std::size_t{1} << 24;
// Ceiling of 2^24 / 5, that is 3355444 kept entries: each entry whose index is a multiple of
// kScanStride, stored at slot entry / kScanStride.
constexpr std::size_t kKeptScanEntries = (kScanEntries + kScanStride - 1) / kScanStride;
constexpr double kGridTolerance = 0.015;
constexpr double kFarSquared = 10000;  // only colours nearer than 100 count
constexpr double kCloseSquared = 1;    // a channel entry this near ends the search
// Steps per channel in the channel scan table; entrySample maps step s to level s * 255 / 127, so
// step 1 is level 2 and step 127 is 255.
constexpr int kChannelScanSteps = 128;
// Each move covers 1/36 of the offset from (50, 0, 0), so 35 moves stop 1/36 short of mid-grey and
// never reach it.
constexpr int kChannelMoveSteps = 35;
constexpr double kChannelMoveDivisor = 36;
// Samples whose coordinate on the slab axis lies within 6 of the point's form the slab
// IsOutsideSamples tests.
constexpr double kSlabHalfWidth = 6;
// A channel grid point that some combination of the scan prints this near counts as
// inside the gamut whatever the hull test says.
constexpr double kReachedDistance = 2;
// Squared radius, about 31.6, of the neighbourhood SurroundsPoint searches; the distance is
// compared as a float.
constexpr float kSurroundSquared = 1000;
constexpr int kGridCells = kGridCountL * kGridCountA * kGridCountB;

// Truncates to 0..255; a NaN fails the first test and gives 0. Callers add 0.5 so truncation
// rounds: 0.5 * 255 + 0.5 = 128.0 gives 128.
int deviceByte(double value) {
  if (!(value >= 0.0)) return 0;
  return value >= 255.0 ? 255 : static_cast<int>(value);
}

// A count of zero or less means the hardware's concurrency, taken as 1 when the library reports 0.
unsigned threadCount(int threads) {
  if (threads > 0) return static_cast<unsigned>(threads);
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for i = 0..count-1 on up to `threads` threads and calls done(i) on the
// calling thread for i = 0, 1, ... in order, each once item i and every item before it
// have finished, so that what done() reports is the same whatever the number of threads.
// done() returning false stops the run: no further item starts; the call returns false
// once the running items have finished.
template <class Work, class Done>
bool runInOrder(std::size_t count, unsigned threads, const Work& work, const Done& done) {
  const auto sequential = [&] {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      if (!done(i)) return false;
    }
    return true;
  };
  // One thread or at most one item needs no pool, and the order of done() calls is the same either
  // way.
  if (threads <= 1 || count <= 1) return sequential();

  std::mutex mutex;
  std::condition_variable finishedChanged;
  std::vector<char> finished(count, 0);
  // Workers claim items from this counter in increasing order, so the item done() waits for is
  // always claimed before any later one.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const auto worker = [&] {
    // Stop is read only before an item is claimed; an item already started runs to its end.
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      work(i);
      {
        std::lock_guard lock(mutex);
        finished[i] = 1;
      }
      // Only the calling thread waits on the condition, so one wake-up suffices.
      finishedChanged.notify_one();
    }
  };
  std::vector<std::thread> pool;
  // Creating a thread can throw; with none created the run falls back to the sequential loop, and
  // with some created those alone drain the counter.
  try {
    for (unsigned t = 0; t < std::min<std::size_t>(threads, count); ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
    if (pool.empty()) return sequential();
  }
  bool completed = true;
  // done(i) runs on the calling thread strictly in index order, waiting for item i even when later
  // items finished first.
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock lock(mutex);
      finishedChanged.wait(lock, [&] { return finished[i] != 0; });
    }
    if (!done(i)) {
      completed = false;
      stop.store(true);
      break;
    }
  }
  // Workers hold references to this function's locals, so every one must be joined before the
  // function returns, on the stop path too.
  for (std::thread& t : pool) t.join();
  return completed;
}

// The grid point of cell (iL, ia, ib) of a lattice whose a and b axes start at `abStart`
// and step by `abStep`.
GamutVector latticePoint(int iL, int ia, int ib, double abStart, double abStep) {
  // L steps by 5 on every lattice. With abStart -120 and abStep 10, cell (2, 0, 12) is (10, -120,
  // 0).
  return {5.0 * iL, abStart + abStep * ia, abStart + abStep * ib};
}

// Stamps the creation time and sets the grid counts; the axes are cleared here and rebuilt by
// BuildGamutGridAxes once every cell is filled.
void startGrid(GamutRecord& record) {
  record.createdAt = static_cast<std::int64_t>(std::time(nullptr));
  record.gridCountL = kGridCountL;
  record.gridCountA = kGridCountA;
  record.gridCountB = kGridCountB;
  record.gridAxisL.clear();
  record.gridAxisA.clear();
  record.gridAxisB.clear();
}

// --- Sample gamuts ---------------------------------------------------------------------------

// Every fifth device colour of the 256^3 cube with its Lab (as float), indexed by Lab.
class SampleScan {
 public:
  // About 40 MB of floats (three per kept entry) plus an index over the samples' bounds; a failed
  // allocation throws bad_alloc, which the caller turns into 0.
  explicit SampleScan(const GamutRecord& record)
      : lab_(kKeptScanEntries * 3),
        index_({record.minL, record.minA, record.minB}, {record.maxL, record.maxA, record.maxB}, kKeptScanEntries) {}

  // The entry must be a multiple of kScanStride: entry 10 lands in slot 2. Threads scanning
  // different red planes write disjoint slots.
  void store(std::size_t entry, const GamutVector& lab) {
    const std::size_t j = entry / kScanStride;
    lab_[3 * j] = static_cast<float>(lab[0]);
    lab_[3 * j + 1] = static_cast<float>(lab[1]);
    lab_[3 * j + 2] = static_cast<float>(lab[2]);
    index_.place(j, labOf(j));
  }
  // Must run after every store and before any nearest() call.
  void index() {
    index_.build([this](std::size_t j) { return labOf(j); });
  }

  // The scanned colour nearest to `lab` nearer than 100, an earlier one winning ties.
  std::optional<std::size_t> nearest(const GamutVector& lab) const {
    const auto found = index_.nearest(lab, kFarSquared, [this](std::size_t j) { return labOf(j); });
    if (!found) return std::nullopt;
    // The slot is turned back into the device entry it came from.
    return *found * kScanStride;
  }

 private:
  GamutVector labOf(std::size_t j) const {
    return {static_cast<double>(lab_[3 * j]), static_cast<double>(lab_[3 * j + 1]), static_cast<double>(lab_[3 * j + 2])};
  }

  std::vector<float> lab_;
  gamut::LabIndex index_;
};

// Writes the lattice point's Lab into the cell and chooses its device colour by one of three
// routes. A point outside the samples is traced towards the grey at the middle of the L range, and
// MIN_DIST is used when TRACE returns 0. An inside point goes to FindDeviceForLab, then, if that
// fails, to the nearest scanned colour, and last to MIN_DIST.
void computeSampleCell(const GamutRecord& record, const SampleScan& scan, const GamutVector& x,
                       GamutSample& cell) {
  cell.L = x[0];
  cell.a = x[1];
  cell.b = x[2];
  GamutVector device{0, 0, 0};
  GamutVector surface;
  double distance = 0;
  if (gamut::IsOutsideSamples(record, x) == 1) {
    if (TRACE(record, x, {(record.minL + record.maxL) / 2, 0.0, 0.0}, kGridTolerance, surface, device, distance) == 0)
      MIN_DIST(record, x, surface, device, distance);
  } else if (FindDeviceForLab(record, x, kGridTolerance, device) != 1) {
    // The scan entry encodes the bytes directly: entry 10 * 65536 + 20 * 256 + 30 gives R 10, G
    // 20, B 30.
    if (const auto entry = scan.nearest(x)) {
      cell.R = static_cast<std::int32_t>(*entry / 65536);
      cell.G = static_cast<std::int32_t>((*entry / 256) % 256);
      cell.B = static_cast<std::int32_t>(*entry % 256);
      return;
    }
    // No device colour comes within 100: the nearest point of the surface.
    MIN_DIST(record, x, surface, device, distance);
  }
  // The device colour found by TRACE, MIN_DIST or FindDeviceForLab is scaled to 0..255 and
  // rounded.
  cell.R = deviceByte(device[0] * 255.0 + 0.5);
  cell.G = deviceByte(device[1] * 255.0 + 0.5);
  cell.B = deviceByte(device[2] * 255.0 + 0.5);
}

// --- Channel gamuts --------------------------------------------------------------------------

void computeChannelCell(const GamutRecord& record, const gamut::ChannelScanTable& table, const GamutVector& x,
                        GamutSample& cell) {
  cell.L = x[0];
  cell.a = x[1];
  cell.b = x[2];
  // The hull test judges by the measured samples alone. With few levels per ink (a "Fast"
  // chart holds four) no sample lies between the paper and an ink's first level, so the
  // light tints of every ink and the light greys fail it, and the move towards mid-grey
  // would print them darker, with black. What the scan prints is inside in any case.
  const auto outside = [&](const GamutVector& q) {
    return gamut::IsOutsideSamples(record, q) == 1 && !table.reaches(q, kReachedDistance);
  };
  // The move runs on a copy, so the cell keeps the lattice Lab of x. For x = (90, 72, 0) the step
  // is (1.11, 2, 0), and all 35 moves reach (51.1, 2, 0).
  GamutVector p = x;
  if (outside(p)) {
    const GamutVector step = {(p[0] - 50.0) / kChannelMoveDivisor, p[1] / kChannelMoveDivisor,
                              p[2] / kChannelMoveDivisor};
    for (int moves = 0; moves < kChannelMoveSteps && outside(p); ++moves)
      p = {p[0] - step[0], p[1] - step[1], p[2] - step[2]};
  }
  // With no entry nearer than 100, the cell keeps the channel fields it was given when the grid
  // was reset.
  const auto entry = table.nearestEntry(p);
  if (!entry) return;
  const GamutSample found = table.entrySample(*entry);
  cell.axisChannel = found.axisChannel;
  cell.channelA = found.channelA;
  cell.channelB = found.channelB;
  cell.levels = found.levels;
}

// The cell of a device level along one axis of the sample cube and the fraction into it.
struct AxisCell {
  int k;
  double t;
};

// positionIndex gives the cell k below a level, and t is the fraction across it. With positions 0,
// 0.5, 1 and positionIndex[191] = 1, t = (0.749 - 0.5) / 0.5, about 0.498.
AxisCell levelCell(const GamutRecord& record, std::uint8_t level) {
  const int k = record.positionIndex[level];
  const double low = record.positions[static_cast<std::size_t>(k)];
  const double high = record.positions[static_cast<std::size_t>(k) + 1];
  return {k, (level / 255.0 - low) / (high - low)};
}

// Row-major by L, then a, then b: the same layout gridRow writes through row * kGridCountB + ib,
// with row = iL * kGridCountA + ia.
const GamutSample& gridSample(const GamutRecord& record, int l, int a, int b) {
  return record.grid[(static_cast<std::size_t>(l) * static_cast<std::size_t>(record.gridCountA) +
                      static_cast<std::size_t>(a)) *
                         static_cast<std::size_t>(record.gridCountB) +
                     static_cast<std::size_t>(b)];
}

}  // namespace

// --- Record-level operations ---------------------------------------------------------------

void InterpolateChannelLab(const GamutRecord& record, const GamutSample& sample, GamutVector& lab) noexcept {
  // Leaves (0, 0, 0) when channelA or a channel number is out of range or the samples hold fewer
  // than channelA cubes.
  lab = {0.0, 0.0, 0.0};
  const int n = record.samplesPerSide;
  if (sample.channelA < 1 || sample.channelA >= record.channelCount || sample.axisChannel >= kMaxGamutChannels ||
      sample.channelB >= kMaxGamutChannels || record.samples.size() < static_cast<std::size_t>(sample.channelA) *
                                                                         static_cast<std::size_t>(record.cubeSize))
    return;
  // Samples are stored as one cube per pair, so pair channelA is cube channelA - 1. Inside a cube
  // the axis channel varies slowest and channelB fastest.
  const std::size_t block = static_cast<std::size_t>(sample.channelA - 1) * static_cast<std::size_t>(record.cubeSize);
  const AxisCell x = levelCell(record, sample.levels[sample.axisChannel]);
  const AxisCell y = levelCell(record, sample.levels[sample.channelA]);
  const AxisCell z = levelCell(record, sample.levels[sample.channelB]);
  const double wx[2] = {1.0 - x.t, x.t};
  const double wy[2] = {1.0 - y.t, y.t};
  const double wz[2] = {1.0 - z.t, z.t};
  // Trilinear blend of the eight corner samples; the weights sum to 1, so the result stays inside
  // their span.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        const double w = wx[i] * wy[j] * wz[k];
        const GamutSample& s =
            record.samples[block + static_cast<std::size_t>((x.k + i) * record.samplesPerPlane + (y.k + j) * n + z.k + k)];
        lab[0] += w * s.L;
        lab[1] += w * s.a;
        lab[2] += w * s.b;
      }
}

// Trilinear blend of the R, G, B of the eight grid cells around lab, in the 0..255 units the cells
// hold. Without axes the result is zero.
void GridLabToDevice(const GamutRecord& record, const GamutVector& lab, GamutVector& rgb) noexcept {
  rgb = {0.0, 0.0, 0.0};
  if (!record.hasGridAxes()) return;
  const gamut::GridCell g = gamut::gridCell(record, lab);
  const double wl[2] = {1.0 - g.tl, g.tl};
  const double wa[2] = {1.0 - g.ta, g.ta};
  const double wb[2] = {1.0 - g.tb, g.tb};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        const double w = wl[i] * wa[j] * wb[k];
        const GamutSample& cell = gridSample(record, g.l + i, g.a + j, g.b + k);
        rgb[0] += w * cell.R;
        rgb[1] += w * cell.G;
        rgb[2] += w * cell.B;
      }
}

namespace {

#if defined(__x86_64__)
// The same lane routine with four lanes, compiled for AVX2 and chosen only when the CPU reports
// AVX2.
[[gnu::target("avx2")]] void gridLabsToChannelsWide(const GamutRecord& record,
                                                    std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                                                    std::size_t stride, std::size_t perColour) noexcept {
  gamut::GridLabsToChannelsLanes<4>(record, labs, levels, stride, perColour);
}
#endif

}  // namespace

void GridLabsToChannels(const GamutRecord& record, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                        std::size_t stride, std::size_t perColour) noexcept {
#if defined(__x86_64__)
  // Static, so the CPU is queried once per process, and the initialisation is thread-safe.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return gridLabsToChannelsWide(record, labs, levels, stride, perColour);
#endif
  // The two-lane build for every other CPU.
  gamut::GridLabsToChannelsLanes<2>(record, labs, levels, stride, perColour);
}

namespace gamut {

// 1 for no samples or a point outside the samples' bounding box. Otherwise three slab tests on the
// axis pairs a→b, L→a and b→L decide, and all three must pass for 0.
int IsOutsideSamples(const GamutRecord& record, const GamutVector& lab) noexcept {
  if (record.samples.empty()) return 1;
  if (!(lab[0] >= record.minL && lab[0] <= record.maxL && lab[1] >= record.minA && lab[1] <= record.maxA &&
        lab[2] >= record.minB && lab[2] <= record.maxB))
    return 1;
  // A slab of samples near the point on one axis must hold samples on both sides of it
  // on a second axis (or only samples level with it).
  const auto slabPasses = [&](double GamutSample::*across, double position, double GamutSample::*along,
                              double value) {
    bool any = false, above = false, below = false;
    for (const GamutSample& s : record.samples) {
      if (!(std::fabs(position - s.*across) <= kSlabHalfWidth)) continue;
      any = true;
      above = above || s.*along > value;
      below = below || s.*along < value;
      // Once both sides are seen the result cannot change.
      if (above && below) break;
    }
    // The test passes when both sides hold samples or neither does. At b = 20, a slab holding b
    // values 10 and 30 passes, one holding only 30 fails, and an empty slab fails.
    return any && above == below;
  };
  const bool inside = slabPasses(&GamutSample::a, lab[1], &GamutSample::b, lab[2]) &&
                      slabPasses(&GamutSample::L, lab[0], &GamutSample::a, lab[1]) &&
                      slabPasses(&GamutSample::b, lab[2], &GamutSample::L, lab[0]);
  return inside ? 0 : 1;
}

// 1 when each of the eight octants around lab holds a sample within the radius; 0 when the samples
// are empty. A sample on a dividing plane counts for the side at or above the point.
int SurroundsPoint(const GamutRecord& record, const GamutVector& lab) noexcept {
  std::array<bool, 8> found{};
  for (const GamutSample& s : record.samples) {
    const double dl = s.L - lab[0], da = s.a - lab[1], db = s.b - lab[2];
    if (!(static_cast<float>(dl * dl + da * da + db * db) < kSurroundSquared)) continue;
    const int octant = (s.L >= lab[0] ? 0 : 1) | (s.a >= lab[1] ? 0 : 2) | (s.b >= lab[2] ? 0 : 4);
    found[static_cast<std::size_t>(octant)] = true;
  }
  return std::all_of(found.begin(), found.end(), [](bool f) { return f; }) ? 1 : 0;
}

int ComputeSampleGamutGrid(GamutRecord& record, const GamutProgress& progress, int threads) {
  // Without a callback the run continues; a callback returning 0 cancels.
  const auto report = [&](int percent) { return !progress || progress(percent) != 0; };
  if (!report(0)) return -1;
  std::optional<SampleScan> scan;
  try {
    // Both allocations come before startGrid, so a bad_alloc leaves the record's counts and
    // creation time untouched.
    scan.emplace(record);
    record.grid.assign(static_cast<std::size_t>(kGridCells), GamutSample{});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  startGrid(record);
  const unsigned workers = threadCount(threads);
  // Workers read the record through this const view and write only the cells of their own row.
  const GamutRecord& model = record;

  // Scans one red plane. The first b makes base + b a multiple of 5: for r = 0 and g = 1, base is
  // 256 and b starts at 4, entry 260.
  const auto scanPlane = [&](std::size_t r) {
    for (std::size_t g = 0; g < kDeviceLevels; ++g) {
      const std::size_t base = (r * kDeviceLevels + g) * kDeviceLevels;
      for (std::size_t b = (kScanStride - base % kScanStride) % kScanStride; b < kDeviceLevels; b += kScanStride) {
        GamutVector lab;
        InterpolateSampleLab(model, {r / 255.0, g / 255.0, b / 255.0}, lab);
        scan->store(base + b, lab);
      }
    }
  };
  // The scan reports 0..49 in plane order; a cancel returns -1.
  if (!runInOrder(kDeviceLevels, workers, scanPlane,
                  [&](std::size_t r) { return report(static_cast<int>(50 * r / kDeviceLevels)); }))
    return -1;
  try {
    scan->index();
  } catch (const std::bad_alloc&) {
    return 0;
  }

  const auto gridRow = [&](std::size_t row) {
    const int iL = static_cast<int>(row) / kGridCountA;
    const int ia = static_cast<int>(row) % kGridCountA;
    for (int ib = 0; ib < kGridCountB; ++ib)
      computeSampleCell(model, *scan, latticePoint(iL, ia, ib, -120.0, 10.0),
                        record.grid[row * kGridCountB + static_cast<std::size_t>(ib)]);
  };
  // Reports once per L plane, on its last a row, moving progress from 50 towards 100 as L grows.
  const auto planeDone = [&](std::size_t row) {
    if (row % kGridCountA != kGridCountA - 1) return true;
    const int L = 5 * static_cast<int>(row / kGridCountA);
    return report(L / 2 + 50);
  };
  if (!runInOrder(static_cast<std::size_t>(kGridCountL * kGridCountA), workers, gridRow, planeDone)) return -1;

  // The kind changes only after every row is done; a cancelled or failed run keeps the old kind.
  record.kind = kComputedGamut;
  return BuildGamutGridAxes(record) ? 1 : 0;
}

// Needs at least two channels and channelCount - 1 sample cubes; otherwise 0, before any
// allocation. -1 means cancelled.
int ComputeChannelGamutGrid(GamutRecord& record, const GamutProgress& progress, int threads) {
  const auto report = [&](int percent) { return !progress || progress(percent) != 0; };
  if (!report(0)) return -1;
  if (record.channelCount < 2 || record.samples.size() < static_cast<std::size_t>(record.channelCount - 1) *
                                                              static_cast<std::size_t>(record.cubeSize))
    return 0;
  std::optional<ChannelScanTable> table;
  try {
    table.emplace(record, kChannelScanSteps);
    record.grid.assign(static_cast<std::size_t>(kGridCells), GamutSample{});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  startGrid(record);
  const unsigned workers = threadCount(threads);
  const std::size_t slabs = table->slabCount();
  const auto slabDone = [&](std::size_t slab) {
    return report(static_cast<int>(10 * (slab + 1) / slabs));
  };
  // Each slab writes its own range of entries, so slabs can be scanned in parallel. The scan
  // reports 0..10 of the progress.
  if (!runInOrder(slabs, workers, [&](std::size_t slab) { table->scanSlab(slab); }, slabDone)) return -1;
  try {
    table->index();
  } catch (const std::bad_alloc&) {
    return 0;
  }

  const GamutRecord& model = record;
  const auto gridRow = [&](std::size_t row) {
    const int iL = static_cast<int>(row) / kGridCountA;
    const int ia = static_cast<int>(row) % kGridCountA;
    for (int ib = 0; ib < kGridCountB; ++ib)
      computeChannelCell(model, *table, latticePoint(iL, ia, ib, -96.0, 8.0),
                         record.grid[row * kGridCountB + static_cast<std::size_t>(ib)]);
  };
  const auto planeDone = [&](std::size_t row) {
    if (row % kGridCountA != kGridCountA - 1) return true;
    const auto planes = static_cast<int>(row / kGridCountA) + 1;
    return report(10 + 56250 * planes / kGridCells);
  };
  if (!runInOrder(static_cast<std::size_t>(kGridCountL * kGridCountA), workers, gridRow, planeDone)) return -1;
  // The kind stays a channel gamut.
  return BuildGamutGridAxes(record) ? 1 : 0;
}

// --- The channel scan table -----------------------------------------------------------------

ChannelScanTable::ChannelScanTable(const GamutRecord& record, int steps)
    : record_(record),
      steps_(steps),
      slabSize_(static_cast<std::size_t>(steps) * static_cast<std::size_t>(steps)),
      entryCount_(static_cast<std::size_t>(std::max(record.channelCount - 1, 0)) * slabSize_ *
                  static_cast<std::size_t>(steps)),
      // Every entry is a convex mix of samples, so the samples' bounds hold them all.
      index_({record.minL, record.minA, record.minB}, {record.maxL, record.maxA, record.maxB}, entryCount_) {}

// Decodes an entry: pair = entry / steps^3 + 1. The rest splits into axis, channelA and channelB
// steps. With 128 steps, entry 2097152 + 3 * 16384 + 5 * 128 + 7 is pair 2 with levels 6, 10 and
// 14.
GamutSample ChannelScanTable::entrySample(std::size_t entry) const {
  const std::size_t steps = static_cast<std::size_t>(steps_);
  const std::size_t cube = slabSize_ * steps;
  const int pair = static_cast<int>(entry / cube) + 1;
  const std::size_t rest = entry % cube;
  const auto level = [&](std::size_t step) { return static_cast<std::uint8_t>(step * 255 / (steps - 1)); };
  GamutSample sample;
  sample.axisChannel = 0;
  sample.channelA = static_cast<std::uint8_t>(pair);
  sample.channelB = static_cast<std::uint8_t>(NextGamutChannel(pair, record_.channelCount));
  sample.levels[0] = level(rest / slabSize_);
  sample.levels[sample.channelA] = level((rest / steps) % steps);
  sample.levels[sample.channelB] = level(rest % steps);
  return sample;
}

// Lab is recomputed from the samples on each call rather than stored, so every index lookup
// interpolates on demand.
GamutVector ChannelScanTable::entryLab(std::size_t entry) const {
  GamutVector lab;
  InterpolateChannelLab(record_, entrySample(entry), lab);
  return lab;
}

// A slab is slabSize_ consecutive entries: one axis-channel step of one pair.
void ChannelScanTable::scanSlab(std::size_t slab) {
  const std::size_t first = slab * slabSize_;
  for (std::size_t entry = first; entry < first + slabSize_; ++entry) index_.place(entry, entryLab(entry));
}

// The distance here is a plain distance, not a squared one.
bool ChannelScanTable::reaches(const GamutVector& lab, double distance) const {
  return index_.firstWithin(lab, distance, [this](std::size_t entry) { return entryLab(entry); }).has_value();
}

// An entry within 1 ends the search early; only otherwise does the full search within 100 run.
std::optional<std::size_t> ChannelScanTable::nearestEntry(const GamutVector& lab) const {
  const auto labOf = [this](std::size_t entry) { return entryLab(entry); };
  if (const auto close = index_.firstWithin(lab, std::sqrt(kCloseSquared), labOf)) return close;
  return index_.nearest(lab, kFarSquared, labOf);
}

}  // namespace gamut

// --- Handle-level operations ---------------------------------------------------------------

using gamut::gamutTables;

// 0 for an unknown handle. A channel gamut takes the channel path, and any other kind the sample
// path, which leaves the kind computed.
int ComputeGamut(int handle, const GamutProgress& progress, int threads) {
  GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return 0;
  if (record->kind == kChannelGamut) return gamut::ComputeChannelGamutGrid(*record, progress, threads);
  return gamut::ComputeSampleGamutGrid(*record, progress, threads);
}

int ComputeChannelGamut(int handle, const GamutProgress& progress, int threads) {
  GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr || record->kind != kChannelGamut) return 0;
  return gamut::ComputeChannelGamutGrid(*record, progress, threads);
}

// An unknown handle gives 0, the same answer as a point inside the gamut.
int IsOutOfGamut(int handle, float L, float a, float b) {
  const GamutRecord* record = gamutTables().record(handle);
  return record == nullptr ? 0 : gamut::IsOutsideSamples(*record, {L, a, b});
}

int GamutSurroundsPoint(int handle, float L, float a, float b) {
  const GamutRecord* record = gamutTables().record(handle);
  return record == nullptr ? 0 : gamut::SurroundsPoint(*record, {L, a, b});
}

// levels[0] is the axis channel, and at most two others may be nonzero. channelA is the first
// nonzero one and channelB is NextGamutChannel of it; InterpolateChannelLab reads only these three
// levels. With none nonzero, pair 1 and channel 2 are used at level 0.
int GamutChannelsToLab(int handle, std::span<const std::uint8_t> levels, float& L, float& a, float& b) {
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr || record->kind != kChannelGamut || levels.size() < static_cast<std::size_t>(record->channelCount))
    return 0;
  GamutSample sample;
  int first = 0;
  int nonzero = 0;
  for (int c = 1; c < record->channelCount; ++c) {
    sample.levels[static_cast<std::size_t>(c)] = levels[static_cast<std::size_t>(c)];
    if (levels[static_cast<std::size_t>(c)] == 0) continue;
    if (first == 0) first = c;
    ++nonzero;
  }
  if (nonzero > 2) return 0;
  sample.levels[0] = levels[0];
  sample.axisChannel = 0;
  sample.channelA = static_cast<std::uint8_t>(first == 0 ? 1 : first);
  sample.channelB = static_cast<std::uint8_t>(first == 0 ? 2 : NextGamutChannel(first, record->channelCount));
  GamutVector lab;
  InterpolateChannelLab(*record, sample, lab);
  L = static_cast<float>(lab[0]);
  a = static_cast<float>(lab[1]);
  b = static_cast<float>(lab[2]);
  return 1;
}

// One colour with stride and perColour both the span's size; the return value is 0 in every case.
int GamutLabToChannels(int handle, float L, float a, float b, std::span<std::uint8_t> levels) {
  const std::array<float, 3> lab = {L, a, b};
  GamutLabsToChannels(handle, std::span(&lab, 1), levels.data(), levels.size(), levels.size());
  return 0;
}

void GamutLabsToChannels(int handle, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                         std::size_t stride, std::size_t perColour) {
  const GamutRecord* record = gamutTables().record(handle);
  if (record != nullptr && record->kind == kChannelGamut) return GridLabsToChannels(*record, labs, levels, stride, perColour);
  // An unknown handle or a non-channel gamut gets zeros in up to kMaxGamutChannels levels of each
  // colour.
  const std::size_t written = std::min<std::size_t>(perColour, kMaxGamutChannels);
  for (std::size_t i = 0; i < labs.size(); ++i) std::fill_n(levels + i * stride, written, std::uint8_t{0});
}

// The eight samples at the corners of the sample cell holding (R, G, B). Bit 0 of a corner's
// number picks r or r + 1 (r + 1 first), bit 1 picks g and bit 2 picks b. 0 only for an unknown
// handle.
int GetGamutCell(int handle, std::uint8_t R, std::uint8_t G, std::uint8_t B, GamutCell& cell) {
  const GamutRecord* record = gamutTables().record(handle);
  if (record == nullptr) return 0;
  const int n = record->samplesPerSide;
  const int r = record->positionIndex[R], g = record->positionIndex[G], b = record->positionIndex[B];
  const std::array<std::array<int, 3>, 8> corners = {{{r + 1, g, b},
                                                      {r, g, b},
                                                      {r + 1, g + 1, b},
                                                      {r, g + 1, b},
                                                      {r + 1, g, b + 1},
                                                      {r, g, b + 1},
                                                      {r + 1, g + 1, b + 1},
                                                      {r, g + 1, b + 1}}};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& [cr, cg, cb] = corners[i];
    const GamutSample& s = record->samples[static_cast<std::size_t>(cr * record->samplesPerPlane + cg * n + cb)];
    cell.L[i] = static_cast<float>(s.L);
    cell.a[i] = static_cast<float>(s.a);
    cell.b[i] = static_cast<float>(s.b);
    cell.R[i] = s.R;
    cell.G[i] = s.G;
    cell.B[i] = s.B;
  }
  return 1;
}
