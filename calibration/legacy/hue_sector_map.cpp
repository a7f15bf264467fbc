/*
 * Builds the legacy hue-sector map and its two-ink weights from the colour and mix angles,
 * choosing a method by version. Versions 310 and 320 use a plain map with tent-shaped weights, and
 * the other versions from 311 to 339 first snap the nearest colours to 60, 180 and 300. Other
 * versions below 350 run SnapAngles and take their weights from interleaved edges, and from 350 a
 * sorted edge list drives both the map and the weights. Angles are whole degrees while the tables
 * work in tenths, so every angle is multiplied by 10. One text buffer gathers the listing as the
 * angles change and is handed out only when a listing is asked for.
 */
#include "calibration/legacy/hue_sector_map.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/text_numbers.h"

namespace legacy {
namespace {

constexpr int kEdgeSlots = 24;
using EdgeList = std::array<std::int32_t, kEdgeSlots>;

std::string Padded(std::int64_t value, std::size_t width) {
  std::string text = platform::formatInteger(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Lists m colour angles (record 0 included) and m - 1 mix angles, one per line, with the given
// line end.
void AppendAngleLists(std::string& out, const HueAngles& angles, int m, const char* lineEnd) {
  for (int k = 0; k < m; ++k)
    out += "klt_col[" + platform::formatInteger(k) + "].angle=" + platform::formatInteger(angles.colours[k]) + lineEnd;
  for (int j = 0; j + 1 < m; ++j)
    out += "klt_mix[" + platform::formatInteger(j) + "].angle=" + platform::formatInteger(angles.mixes[j]) + lineEnd;
}

// Index of the candidate nearest to `target`; the first of equal candidates wins.
template <class Angles>
int Nearest(const Angles& angles, int first, int last, int target) {
  // Starting at 1000 lets any in-range candidate beat it; an empty range (first > last) returns
  // -1.
  int best = 1000;
  int chosen = -1;
  for (int i = first; i <= last; ++i) {
    const int distance = std::abs(angles[i] - target);
    if (distance < best) {
      best = distance;
      chosen = i;
    }
  }
  return chosen;
}

// The sector of each chromatic colour runs from its angle up to the next colour's; hues
// below the first colour belong to the last one.
void FillPlainMap(const HueAngles& angles, int m, HueSectorTables& tables) {
  tables.map.fill(0);
  for (int i = 1; i < m; ++i) {
    // Record 1's range instead runs from 0 up to its own angle and goes to record m - 1, the wrap
    // below the first colour. With m = 4 and colours 60, 180, 300 this gives hues 0 to 599 to
    // record 3, 600 to 1799 to record 1, 1800 to 2999 to record 2 and 3000 to 3599 to record 3.
    const int from = i == 1 ? 0 : angles.colours[i - 1] * 10;
    for (int u = from; u < angles.colours[i] * 10; ++u) tables.map[u] = (i == 1) ? m - 1 : i - 1;
  }
  for (int u = angles.colours[m - 1] * 10; u < kHueSteps; ++u) tables.map[u] = m - 1;
}

// Both inks at full weight in the middle of a sector, falling off towards its ends.
void FillPlainWeights(const HueAngles& angles, HueSectorTables& tables) {
  for (int u = 0; u < kHueSteps; ++u) {
    const int k = tables.map[u];
    const int lo = angles.colours[k] * 10;
    int hi = angles.colours[k + 1] * 10;
    // For record m - 1 the next record is the copy of colour 1, so hi is moved one turn up, and
    // hues below lo count one turn on. With 60, 180, 300 and u = 100: lo 3000, hi 4200, position
    // 700, span 1200, giving weights {0.83, 1}.
    if (hi < lo) hi += kHueSteps;
    const int position = (u < lo ? u + kHueSteps : u) - lo;
    const int span = hi - lo;
    if (span == 0) {
      tables.weights[u] = {1.0, 0.0};
      continue;
    }
    // Each weight is capped at 1, so the middle of a sector holds both inks at 1 and each end
    // holds only its own ink at 1.
    tables.weights[u] = {std::min(1.0, 2.0 * (span - position) / span), std::min(1.0, 2.0 * position / span)};
  }
}

// From a colour edge towards a mix the colour keeps full weight and the next colour grows.
void ColourToMix(int start, int end, HueSectorTables& tables) {
  const int span = end - start;
  // t / span rises from 0 towards 1 but never reaches it; start and end may pass 3600, and the
  // modulo folds them back.
  for (int t = 0; start + t < end; ++t) tables.weights[(start + t) % kHueSteps] = {1.0, double(t) / span};
}

// From a mix towards the next colour the first colour fades and the next keeps full weight.
void MixToColour(int start, int end, HueSectorTables& tables) {
  // span is one less than the length, so the last step reaches 0: start 100 and end 104 give 1,
  // 2/3, 1/3 and 0, and a one-step segment takes {1, 0}.
  const int span = end - start - 1;
  for (int t = 0; start + t < end; ++t) {
    const int u = (start + t) % kHueSteps;
    tables.weights[u] = span == 0 ? std::array<double, 2>{1.0, 0.0} : std::array<double, 2>{1.0 - double(t) / span, 1.0};
  }
}

// Walks the interleaved edges two segments at a time until the unused tail of the list.
void FillEdgeWeights(EdgeList& edges, bool coloursEven, bool wrapFirstSegment, HueSectorTables& tables) {
  // Each pass covers edges i to i + 2; a zero at i + 1 marks the unused tail. With wrap set, a
  // middle edge below its start is moved one turn up, so the segment runs forward across 0.
  for (int i = 0; i + 2 < kEdgeSlots && edges[i + 1] != 0; i += 2) {
    if (wrapFirstSegment && edges[i + 1] < edges[i]) edges[i + 1] += kHueSteps;
    if (coloursEven) {
      ColourToMix(edges[i], edges[i + 1], tables);
      MixToColour(edges[i + 1], edges[i + 2], tables);
    } else {
      MixToColour(edges[i], edges[i + 1], tables);
      ColourToMix(edges[i + 1], edges[i + 2], tables);
    }
  }
}

// Thresholds and snapping of the primary and secondary hues for versions up to 309 and
// from 340.
void SnapAngles(std::int32_t version, int m, HueAngles& angles) {
  // Versions up to 309 and 550 to 559 use 30 degrees for both thresholds; all the others use 5 for
  // mixes and 20 for colours.
  const bool wide = version <= 309 || (version >= 550 && version <= 559);
  const int mixThreshold = wide ? 30 : 5;
  const int colourThreshold = wide ? 30 : 20;
  auto& col = angles.colours;
  auto& mix = angles.mixes;
  // A colour 1 within 5 degrees above 0 is set to 0.
  if (col[1] < 5) col[1] = 0;

  for (int target : {60, 180, 300}) {
    // previous holds the last best that was replaced, so it is the second nearest only when that
    // ink comes before the nearest in order.
    int best = 1000, bestIndex = 0, previous = 1000, previousIndex = 0;
    for (int i = 1; i < m; ++i) {
      const int distance = std::abs(col[i] - target);
      if (distance < best) {
        previous = best;
        previousIndex = bestIndex;
        best = distance;
        bestIndex = i;
      }
    }
    // Two inks about equally far on either side of the target: the one below it wins.
    if (previous > colourThreshold && best > colourThreshold && std::abs(previous - best) <= 5 &&
        col[bestIndex] > target && col[previousIndex] < target)
      bestIndex = previousIndex;
    // Version 340 snaps the nearest colour whatever its distance; otherwise, with threshold 20, a
    // colour at 75 moves to 60 and one at 85 stays.
    if (version == 340 || std::abs(target - col[bestIndex]) <= colourThreshold) col[bestIndex] = target;
  }

  for (int target : {120, 240}) {
    const int j = Nearest(mix, 0, m - 2, target);
    if (j >= 0 && std::abs(target - mix[j]) <= mixThreshold) mix[j] = target;
  }

  // The mix between the last ink and the first may lie just past 0 degrees: count it at 360.
  std::array<std::int32_t, kMaxMixRecords> unwrapped{};
  for (int j = 0; j + 1 < m; ++j) {
    // Mixes below 60 are lifted by 360 only for the search, so a mix at 3 counts as 363, 3 away
    // from 360.
    unwrapped[j] = mix[j] < 60 ? mix[j] + 360 : mix[j];
    // A mix after the first that lies below the threshold becomes 360 at once; mix 0 is left to
    // the nearest-to-360 test below.
    if (j >= 1 && mix[j] < mixThreshold) mix[j] = 360;
  }
  const int j = Nearest(unwrapped, 0, m - 2, 360);
  // The nearest mix is moved to 360 only when it is within the threshold and colour 1 lies at or
  // above the threshold.
  if (j >= 0 && std::abs(360 - unwrapped[j]) <= mixThreshold && col[1] >= mixThreshold) mix[j] = 360;
}

// Colour edges at even places when the first colour comes before the first mix.
EdgeList Interleave(std::span<const std::int32_t> colourEdges, std::span<const std::int32_t> mixEdges, int m,
                    bool coloursEven) {
  EdgeList edges{};
  for (int k = 0; k + 1 < m; ++k) {
    // Colour edge k and mix edge k fill places 2k and 2k + 1 in the order coloursEven sets, and
    // place 2m - 2 closes the list one turn after the first edge. With m = 4 and coloursEven: C0
    // M0 C1 M1 C2 M2 C0+3600.
    edges[2 * k + (coloursEven ? 0 : 1)] = colourEdges[k];
    edges[2 * k + (coloursEven ? 1 : 0)] = mixEdges[k];
  }
  edges[2 * m - 2] = edges[0] + kHueSteps;
  return edges;
}

// Version 350 on: edges sorted into a closed non-decreasing list, equal edges pulled apart.
int FillFromEdgeList(const HueAngles& angles, int m, HueSectorTables& tables, EdgeList& edges) {
  const auto& col = angles.colours;
  const auto& mix = angles.mixes;
  std::array<std::int32_t, 12> colourEdges{};  // C[0] = 0, C[m] = 3600
  // When colour 1's angle exceeds colour 2's, the colour edges start from colour 2 and put colour
  // 1 last; mix 0 is rotated the same way when it exceeds mix 1.
  const bool colourOneWraps = col[1] > col[2];
  for (int k = 1; k < m; ++k) colourEdges[k] = col[colourOneWraps ? (k == m - 1 ? 1 : k + 1) : k] * 10;
  colourEdges[m] = kHueSteps;
  std::array<std::int32_t, 12> mixEdges{};
  const bool mixZeroWraps = mix[0] > mix[1];
  for (int k = 0; k + 1 < m; ++k) mixEdges[k] = mix[mixZeroWraps ? (k == m - 2 ? 0 : k + 1) : k] * 10;

  const bool coloursEven = colourEdges[1] < mixEdges[0];
  edges = Interleave(std::span(colourEdges).subspan(1), mixEdges, m, coloursEven);
  const int last = 2 * m - 2;
  // A running maximum makes the list non-decreasing: an edge below the one before it is raised to
  // match, which can create equal neighbours.
  for (int i = 1; i <= last; ++i) edges[i] = std::max(edges[i], edges[i - 1]);

  int result = 1;
  int equalRun = 0;
  // Three equal edges in a row (two equal steps) set the result to 0; the tables are still built.
  for (int i = 1; i <= last; ++i) {
    if (edges[i] == edges[i - 1]) {
      if (++equalRun >= 2) result = 0;
    } else {
      equalRun = 0;
    }
  }
  for (int i = 1; i <= last; ++i) {
    if (edges[i] != edges[i - 1]) continue;
    // Equal neighbours are pulled apart by 10, one degree: at 0 the later edge moves up to 10, and
    // otherwise the earlier edge moves down, never below 0.
    if (edges[i] == 0)
      edges[i] = 10;
    else
      edges[i - 1] = std::max(0, edges[i - 1] - 10);
  }
  // The colour edges are read back from the adjusted list, so the map follows the pulled-apart
  // values.
  for (int k = 0; k + 1 < m; ++k) colourEdges[k + 1] = edges[2 * k + (coloursEven ? 0 : 1)];

  tables.map.fill(0);
  for (int i = 0; i < m; ++i) {
    // Without rotation, sector 0 (from 0 to the first colour edge) goes to record m - 1; with
    // rotation, both sector 0 and the last sector go to record 1.
    int record = colourOneWraps ? (i == m - 1 ? 1 : i + 1) : (i == 0 ? m - 1 : i);
    for (int u = std::max(0, colourEdges[i]); u < std::min(colourEdges[i + 1], kHueSteps); ++u) tables.map[u] = record;
  }
  // No wrap is needed because the list is already non-decreasing.
  FillEdgeWeights(edges, coloursEven, false, tables);
  return result;
}

void AppendSectorLines(std::string& out, const HueSectorTables& tables, int m) {
  const int columns = m - 1;
  std::vector<std::string> cells(columns);
  for (int u = 0; u < kHueSteps; ++u) {
    std::fill(cells.begin(), cells.end(), "   *  ");
    const int k = tables.map[u];
    // Records sit in columns modulo m - 1, so record m - 1 and its partner m (the copy of record
    // 1) land in columns 0 and 1; every other column shows *.
    cells[k % columns] = platform::formatFixed(float(tables.weights[u][0]), 6, 2);
    cells[(k + 1) % columns] = platform::formatFixed(float(tables.weights[u][1]), 6, 2);
    out += "angolo=" + Padded(u, 5) + " ";
    for (const auto& cell : cells) out += cell;
    out += "\n";
  }
}

}  // namespace

int MaxProcessInks(std::int32_t version) { return version >= 350 ? 11 : 12; }

bool AnglesInRange(const HueAngles& angles, int processInks) {
  auto inRange = [](std::int32_t a) { return a >= 0 && a <= 360; };
  return std::all_of(angles.colours.begin(), angles.colours.begin() + processInks, inRange) &&
         std::all_of(angles.mixes.begin(), angles.mixes.begin() + processInks - 1, inRange);
}

int BuildHueSectorTables(std::int32_t version, int m, HueAngles& angles, HueSectorTables& tables,
                         std::string* listing) {
  // The listing starts with the angles as passed in, before any snapping, with CR LF line ends.
  std::string text = "************ Angoli originali salvati nella klt ************\r\n";
  AppendAngleLists(text, angles, m, "\r\n");
  text += "\r\n\r\n";

  int result = 1;
  bool haveEdges = false;
  EdgeList edges{};
  if (version == 310 || version == 320) {
    FillPlainMap(angles, m, tables);
    // colours[m] copies colour 1 before the weights are built, because the weights read the record
    // after each sector's, and this closes the circle.
    angles.colours[m] = angles.colours[1];
    FillPlainWeights(angles, tables);
    AppendAngleLists(text, angles, m, "\r\n");
  } else if (version >= 311 && version <= 339) {
    for (int target : {60, 180, 300}) {
      const int i = Nearest(angles.colours, 1, m - 1, target);
      if (i >= 0) angles.colours[i] = target;
    }
    FillPlainMap(angles, m, tables);
    angles.colours[m] = angles.colours[1];
    FillPlainWeights(angles, tables);
    AppendAngleLists(text, angles, m, "\r\n");
  } else {
    SnapAngles(version, m, angles);
    text += "************ Angoli definitivi per creare la ADK ************\n";
    AppendAngleLists(text, angles, m, "\n");
    haveEdges = true;
    if (version < 350) {
      // Below 350 the map is still the plain one; only the weights come from the interleaved
      // edges, which are unsorted here, so the walk itself wraps segments that pass 0.
      FillPlainMap(angles, m, tables);
      angles.colours[m] = angles.colours[1];
      std::array<std::int32_t, 12> colourEdges{}, mixEdges{};
      for (int k = 0; k + 1 < m; ++k) {
        colourEdges[k] = angles.colours[k + 1] * 10;
        mixEdges[k] = angles.mixes[k] * 10;
      }
      const bool coloursEven = angles.colours[1] < angles.mixes[0];
      edges = Interleave(colourEdges, mixEdges, m, coloursEven);
      FillEdgeWeights(edges, coloursEven, true, tables);
    } else {
      angles.colours[m] = angles.colours[1];
      result = FillFromEdgeList(angles, m, tables, edges);
    }
  }

  if (listing) {
    // Before version 350 the result stays 1, because only FillFromEdgeList can clear it.
    text += std::string("Angoli consecutivi uguali: ") + (result == 1 ? "NESSUNO" : "PRESENTI") + "\r\n";
    if (haveEdges)
      for (int i = 0; i <= 2 * m - 2; ++i)
        text += "Angle[" + platform::formatInteger(i) + "]=" + platform::formatInteger(edges[i]) + "\n";
    AppendSectorLines(text, tables, m);
    *listing = std::move(text);
  }
  return result;
}

}  // namespace legacy
