/*
 * Reads and writes the main window's stored state through a platform::SettingsStore, under keys
 * made by WorkstationSettingsKey. The position and the maximised flag go in the shared "MainFrame"
 * section; the window and pane sizes go in the section that the edition's FrameEdition names, so
 * editions naming the same section share their sizes. Every value is stored as a DWORD. Writes
 * runs a series of writes and keeps the first failure. Readers never fail: they fall back to a
 * default or replace a value that is out of range. Lengths in millimetres are stored as integer
 * ten-thousandths.
 */
#include "app/main_frame/frame_state.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_frame/frame_editions.h"
#include "app/startup/workstation_settings.h"
#include "layout/layout_view.h"

namespace {

constexpr std::string_view kMainFrame = "MainFrame";
// Converts millimetres to stored units: 50 mm is kept as 500000.
constexpr double kTenThousandthsPerMm = 10000.0;

// Keeps the first failure of a series of writes.
class Writes {
 public:
  explicit Writes(platform::SettingsStore& store) : store_(store) {}
  // The cast keeps the low 32 bits, so a negative value such as -5 is stored as 0xFFFFFFFB, and
  // ReadInt turns it back into -5.
  void dword(std::string_view section, std::string_view name, std::int64_t value) {
    platform::Status status =
        store_.setDword(WorkstationSettingsKey(section), name, static_cast<std::uint32_t>(value));
    // Later writes still run after a failure; only the first failing status is kept and later
    // failures are dropped.
    if (first_.ok() && !status.ok()) first_ = std::move(status);
  }
  // Moves the kept status out, so it can be taken only once.
  platform::Status result() { return std::move(first_); }

 private:
  platform::SettingsStore& store_;
  platform::Status first_;
};

int ReadInt(const platform::SettingsStore& store, std::string_view section, std::string_view name, int fallback) {
  // Stored as DWORDs; a value above 2^31 is a negative number that was written.
  const std::optional<std::uint32_t> stored = store.readDword(WorkstationSettingsKey(section), name);
  // A missing value gives the fallback as it is; range checks are left to the caller.
  return stored ? static_cast<std::int32_t>(*stored) : fallback;
}

// Both bounds are inclusive: with 0..1800, 1800 is kept and 1801 becomes the replacement.
int InRangeOr(int value, int low, int high, int replacement) {
  return value < low || value > high ? replacement : value;
}

double ReadTenThousandths(const platform::SettingsStore& store, std::string_view section, std::string_view name,
                          int fallback) {
  // Divides by a double, so the fraction is kept: 123456 becomes 12.3456 mm.
  return ReadInt(store, section, name, fallback) / kTenThousandthsPerMm;
}

std::int64_t TenThousandths(double millimetres) {
  // trunc rounds toward zero, so 12.34567 mm is written as 123456 and -0.00005 mm as 0.
  return static_cast<std::int64_t>(std::trunc(millimetres * kTenThousandthsPerMm));
}

}  // namespace

FrameFirstSize EditionFirstSize(int edition) {
  const FrameEdition& frame = FrameEditionOf(edition);
  constexpr int kFirstHeight = 700;
  // For example, edition Wz gets 660 x 700 with a 177-pixel form pane.
  return {frame.defaultWidth, kFirstHeight, frame.defaultLeftSplit};
}

FramePlacement ReadFramePlacement(const platform::SettingsStore& store, int edition, const FrameFirstSize& first) {
  const std::string_view section = FrameEditionOf(edition).placementSection;
  FramePlacement placement;
  // The fallback 20 is in range, so with nothing stored the window sits at 20, 20, while a stored
  // -5 becomes 0.
  placement.x = InRangeOr(ReadInt(store, kMainFrame, "x", 20), 0, 1800, 0);
  placement.y = InRangeOr(ReadInt(store, kMainFrame, "y", 20), 0, 1200, 0);
  // The fallback passes the same check as a stored value, so a first width above 1800 would also
  // become 800.
  placement.width = InRangeOr(ReadInt(store, section, "w", first.width), 200, 1800, 800);
  placement.height = InRangeOr(ReadInt(store, section, "h", first.height), 200, 1200, 600);
  const int left = ReadInt(store, section, "LeftSplitSize", first.leftSplit);
  // Pane sizes get no upper bound here; PlaceWindow limits them against the window's size.
  placement.leftSplit = left < 0 ? first.leftSplit : left;
  // The bottom pane falls back to FramePlacement's default of 150 pixels, not to a value taken
  // from `first`.
  const int bottom = ReadInt(store, section, "BottomSplitSize", FramePlacement{}.bottomSplit);
  placement.bottomSplit = bottom < 0 ? FramePlacement{}.bottomSplit : bottom;
  return placement;
}

platform::Status WriteFrameState(platform::SettingsStore& store, int edition, const FrameCloseState& state) {
  const FrameEdition& frame = FrameEditionOf(edition);
  const std::string_view section = frame.placementSection;
  Writes writes(store);
  // When the window is minimised, neither split size is written, and the stored ones stay.
  if (!state.minimised) {
    // Each arrangement keeps the sizes the operator can change in it.
    const PaneArrangement arrangement = frame.arrangement;
    // kFormBelow writes no left split and kFormLeft writes no bottom split; the other two
    // arrangements write both.
    if (arrangement != PaneArrangement::kFormBelow) writes.dword(section, "LeftSplitSize", state.leftSplit);
    if (arrangement != PaneArrangement::kFormLeft) writes.dword(section, "BottomSplitSize", state.bottomSplit);
  }
  if (!state.maximised) {
    writes.dword(kMainFrame, "x", state.x);
    writes.dword(kMainFrame, "y", state.y);
    writes.dword(section, "w", state.width);
    writes.dword(section, "h", state.height);
  }
  // Written in every case, whether the window is minimised, maximised or normal.
  writes.dword(kMainFrame, "zoomed", state.maximised ? 1 : 0);
  return writes.result();
}

void ReadGridSettings(const platform::SettingsStore& store, LayoutView& page) {
  page.GridOriginX = ReadTenThousandths(store, "Grid", "ox", 0);
  page.GridOriginY = ReadTenThousandths(store, "Grid", "oy", 0);
  page.GridStepX = ReadTenThousandths(store, "Grid", "sx", 500000);
  page.GridStepY = ReadTenThousandths(store, "Grid", "sy", 500000);
  // show and active are plain integers, 0 when nothing is stored.
  page.GridShow = ReadInt(store, "Grid", "show", 0);
  page.GridSnap = ReadInt(store, "Grid", "active", 0);
  page.AutoPlaceSpacingX = ReadTenThousandths(store, "AutoPlace", "sx", 100000);
  page.AutoPlaceSpacingY = ReadTenThousandths(store, "AutoPlace", "sy", 100000);
}

platform::Status WriteGridSettings(platform::SettingsStore& store, const LayoutView& page) {
  Writes writes(store);
  // Each length is written as truncated ten-thousandths of a millimetre, the inverse of
  // ReadTenThousandths up to the lost fraction.
  writes.dword("Grid", "ox", TenThousandths(page.GridOriginX));
  writes.dword("Grid", "oy", TenThousandths(page.GridOriginY));
  writes.dword("Grid", "sx", TenThousandths(page.GridStepX));
  writes.dword("Grid", "sy", TenThousandths(page.GridStepY));
  writes.dword("Grid", "active", page.GridSnap);
  writes.dword("Grid", "show", page.GridShow);
  writes.dword("AutoPlace", "sx", TenThousandths(page.AutoPlaceSpacingX));
  writes.dword("AutoPlace", "sy", TenThousandths(page.AutoPlaceSpacingY));
  return writes.result();
}
