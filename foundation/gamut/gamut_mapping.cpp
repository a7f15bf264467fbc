/*
 * Converts colours between device RGB and Lab through a gamut record. Device to Lab blends the
 * sample cube trilinearly, and Lab to device inverts that blend by Newton iteration started at the
 * nearest sample. When no device point is found, SampleGamutLabToDevice moves the colour onto the
 * gamut surface in one of two ways: bisecting toward a grey focus (TRACE), or searching the
 * segments and triangles around the nearest surface sample (MIN_DIST with check_line_dist and
 * check_plane_dist). The handle entry points pick a profile slot, a grid or this sample model and
 * turn results into bytes. Diagnostics print only when the shared trace level is high enough.
 */
#include "foundation/gamut/gamut_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/gamut/gamut_grid.h"
#include "foundation/gamut/gamut_handles.h"
#include "platform/text_numbers.h"

namespace {

// Start value for distance searches; nearestSample returns -1 only when no distance is below it,
// as with a NaN colour, and NEWTON uses it as the previous distance so its first progress test
// passes.
constexpr double kFarAway = 1.7e300;
// Lower limit on a segment length, a Newell normal length and a projected-area denominator; below
// it check_line_dist and check_plane_dist report no hit.
constexpr double kNotALine = 9.5e-7;
constexpr double kNewtonMinimalDelta = 0.001;
// Finite-difference step for the Jacobian; NEWTON takes it toward the middle of 0..1 so the
// stepped point stays inside the cube.
constexpr double kNewtonStep = 0.0001;
constexpr double kNewtonMinDeterminant = 1e-7;
constexpr int kNewtonMaxIterations = 25;
// Bisection halves the interval each step, so this is far beyond any tolerance that
// makes sense; it only guards against a tolerance of 0.
constexpr int kMaxTraceSteps = 200;
// Accepts a foot up to 0.01 past a triangle edge in barycentric terms, so a foot on an edge shared
// by two triangles still counts as a hit despite rounding.
constexpr double kBarycentricSlack = 0.01;
// Without ray tracing, a colour farther than this from the nearest surface point is also
// traced toward the grey of its own lightness.
constexpr double kNearEnough = 3.0;
// Lab distance accepted by SampleGamutLabToDevice both for Newton convergence and for the
// bisection interval.
constexpr double kMappingTolerance = 0.1;

// --- Small vector helpers -----------------------------------------------------------------

GamutVector sub(const GamutVector& a, const GamutVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
GamutVector add(const GamutVector& a, const GamutVector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
GamutVector scale(const GamutVector& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const GamutVector& a, const GamutVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const GamutVector& a) { return std::sqrt(dot(a, a)); }
double clamp01(double v) { return v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0; }  // NaN gives 0

// The Jacobian of a Newton step: row i holds the change of Lab component i per unit of
// each device channel. Solved in place: the general matrix code builds minors as objects,
// which costs more than the rest of a conversion.
using Matrix3 = std::array<GamutVector, 3>;

// Cofactor expansion along the first row.
double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// inverse(m) e by the adjugate, for a determinant already known not to be 0.
GamutVector solve(const Matrix3& m, double det, const GamutVector& e) {
  const Matrix3 adjugate = {{{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                              m[0][1] * m[1][2] - m[0][2] * m[1][1]},
                             {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                              m[0][2] * m[1][0] - m[0][0] * m[1][2]},
                             {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                              m[0][0] * m[1][1] - m[0][1] * m[1][0]}}};
  // Each component is one adjugate row dotted with e, divided by det, which is Cramer's rule for
  // jacobian * change = e.
  return {dot(adjugate[0], e) / det, dot(adjugate[1], e) / det, dot(adjugate[2], e) / det};
}

// --- Tracing ------------------------------------------------------------------------------

bool tracing(int level) { return gamut::gamutTables().traceLevel() >= level; }
void trace(const std::string& text) { std::fputs(text.c_str(), stdout); }
std::string fixed(double value, int width, int precision) { return platform::formatFixed(value, width, precision); }
// Right-aligns the decimal text in `width` columns; longer text is returned whole, e.g. 7 at width
// 4 gives "   7".
std::string padded(long long value, int width) {
  std::string text = std::to_string(value);
  return text.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text
                                                       : text;
}

// --- The sample cube ------------------------------------------------------------------------

struct CubePoint {
  // Sample indices per axis, 0 to samplesPerSide - 1.
  int r, g, b;
};

// Samples are stored r-major. With n = 5 and samplesPerPlane = 25, point (1, 2, 3) is 25 + 10 + 3
// = 38, and cubePoint(38) gives back 38 / 25 = 1, 13 / 5 = 2 and 38 % 5 = 3.
int sampleIndex(const GamutRecord& record, const CubePoint& p) {
  return p.r * record.samplesPerPlane + p.g * record.samplesPerSide + p.b;
}

CubePoint cubePoint(const GamutRecord& record, int index) {
  const int n = record.samplesPerSide;
  return {index / record.samplesPerPlane, (index % record.samplesPerPlane) / n, index % n};
}

GamutVector sampleLab(const GamutRecord& record, int index) {
  const GamutSample& s = record.samples[static_cast<std::size_t>(index)];
  return {s.L, s.a, s.b};
}

GamutVector sampleDevice(const GamutRecord& record, int index) {
  const CubePoint p = cubePoint(record, index);
  return {record.positions[static_cast<std::size_t>(p.r)], record.positions[static_cast<std::size_t>(p.g)],
          record.positions[static_cast<std::size_t>(p.b)]};
}

// The cell below a device position and the fraction of the way through it.
struct AxisCell {
  int k;
  double t;
};

// The device value scaled to 0..255 and truncated indexes positionIndex, which gives the cell k.
// The fraction t is then linear between positions[k] and positions[k+1]. With positions 0, 0.5, 1
// and p = 0.75, index 191 must give k = 1, and t = (0.75 - 0.5) / 0.5 = 0.5.
AxisCell axisCell(const GamutRecord& record, double position) {
  const double p = clamp01(position);
  const int k = record.positionIndex[static_cast<std::size_t>(255.0 * p)];
  const double low = record.positions[static_cast<std::size_t>(k)];
  const double high = record.positions[static_cast<std::size_t>(k) + 1];
  return {k, (p - low) / (high - low)};
}

// One offset to a neighbour on the cube.
struct Offset {
  int dr, dg, db;
};
constexpr Offset Rp{1, 0, 0}, Rm{-1, 0, 0}, Gp{0, 1, 0}, Gm{0, -1, 0}, Bp{0, 0, 1}, Bm{0, 0, -1};

struct NeighbourList {
  int count;
  std::array<Offset, 6> offsets;
};

// The neighbours of a cube point by its position class (0 at index 0, 1 at n - 1, 2
// inside) on each axis, case = class(r) + 3 class(g) + 9 class(b). Neighbours next to each
// other in a list, and the last with the first, span the triangles examined.
constexpr std::array<NeighbourList, 27> kSurfaceNeighbours = {{
    {3, {Rp, Gp, Bp}},          {3, {Rm, Gp, Bp}},          {4, {Rm, Gp, Bp, Rp}},
    {3, {Rp, Gm, Bp}},          {3, {Rm, Gm, Bp}},          {4, {Rm, Gm, Bp, Rp}},
    {4, {Rp, Gm, Bp, Gp}},      {4, {Rm, Gm, Bp, Gp}},      {4, {Rm, Gm, Rp, Gp}},
    {3, {Rp, Gp, Bm}},          {3, {Rm, Gp, Bm}},          {4, {Rm, Gp, Bm, Rp}},
    {3, {Rp, Gm, Bm}},          {3, {Rm, Gm, Bm}},          {4, {Rm, Gm, Bm, Rp}},
    {4, {Rp, Gm, Bm, Gp}},      {4, {Rm, Gm, Bm, Gp}},      {4, {Rm, Gm, Rp, Gp}},
    {4, {Rp, Bm, Gp, Bp}},      {4, {Rm, Bm, Gp, Bp}},      {4, {Rm, Bm, Rp, Bp}},
    {4, {Rp, Bm, Gm, Bp}},      {4, {Rm, Bm, Gm, Bp}},      {4, {Rm, Bm, Rp, Bp}},
    {4, {Bp, Gm, Bm, Gp}},      {4, {Bp, Gm, Bm, Gp}},      {6, {Bm, Gm, Rm, Bp, Gp, Rp}},
}};

// For n = 5: index 0 gives 0, index 4 gives 1, and 1..3 give 2.
int positionClass(int index, int n) { return index == 0 ? 0 : index == n - 1 ? 1 : 2; }

// The sample nearest to `lab` by squared Lab distance, an earlier one winning ties; only
// surface samples when `surfaceOnly`. -1 when no distance is below the start value.
int nearestSample(const GamutRecord& record, const GamutVector& lab, bool surfaceOnly, double& bestDistance) {
  const int n = record.samplesPerSide;
  bestDistance = kFarAway;
  int best = -1;
  int index = 0;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g) {
      // When r or g lies on a face, every b in the row is a surface sample; otherwise only b = 0
      // and b = n - 1 are.
      const bool faceRow = r == 0 || r == n - 1 || g == 0 || g == n - 1;
      for (int b = 0; b < n; ++b, ++index) {
        // continue still runs ++index in the loop header, so index stays equal to the storage
        // index of (r, g, b).
        if (surfaceOnly && !faceRow && b != 0 && b != n - 1) continue;
        const GamutSample& s = record.samples[static_cast<std::size_t>(index)];
        const double dl = lab[0] - s.L, da = lab[1] - s.a, db = lab[2] - s.b;
        const double d = dl * dl + da * da + db * db;
        // The strict comparison lets an earlier sample win ties and never lets a NaN distance win.
        if (d < bestDistance) {
          bestDistance = d;
          best = index;
        }
      }
    }
  return best;
}

// Written as a negated conjunction so that a NaN component also counts as outside.
bool outsideBounds(const GamutRecord& record, const GamutVector& lab) {
  return !(lab[0] >= record.minL && lab[0] <= record.maxL && lab[1] >= record.minA && lab[1] <= record.maxA &&
           lab[2] >= record.minB && lab[2] <= record.maxB);
}

std::string sampleLine(const GamutRecord& record, int position, int index) {
  const CubePoint p = cubePoint(record, index);
  const GamutVector lab = sampleLab(record, index);
  const GamutVector device = sampleDevice(record, index);
  return padded(position, 4) + " > " + padded(p.r, 4) + padded(p.g, 4) + padded(p.b, 4) + " Lab" + fixed(lab[0], 8, 2) +
         fixed(lab[1], 8, 2) + fixed(lab[2], 8, 2) + " Rgb" + fixed(device[0], 6, 3) + fixed(device[1], 6, 3) +
         fixed(device[2], 6, 3) + "\n";
}

}  // namespace

void InterpolateSampleLab(const GamutRecord& record, const GamutVector& device, GamutVector& lab) noexcept {
  const AxisCell r = axisCell(record, device[0]);
  const AxisCell g = axisCell(record, device[1]);
  const AxisCell b = axisCell(record, device[2]);
  const int n = record.samplesPerSide;
  // Storage index of the cell's lower corner; the eight corners lie at base + i * samplesPerPlane
  // + j * n + k.
  const int base = r.k * record.samplesPerPlane + g.k * n + b.k;
  const double wr[2] = {1.0 - r.t, r.t};
  const double wg[2] = {1.0 - g.t, g.t};
  const double wb[2] = {1.0 - b.t, b.t};
  lab = {0.0, 0.0, 0.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        // The weights of the eight corners sum to 1; with all three t = 0.25 the lower corner gets
        // 0.75^3 = 0.42.
        const double w = wr[i] * wg[j] * wb[k];
        const GamutSample& s = record.samples[static_cast<std::size_t>(base + i * record.samplesPerPlane + j * n + k)];
        lab[0] += w * s.L;
        lab[1] += w * s.a;
        lab[2] += w * s.b;
      }
}

int FindDeviceForLab(const GamutRecord& record, const GamutVector& lab, double tolerance, GamutVector& device) noexcept {
  if (outsideBounds(record, lab)) return 0;
  double distance = 0;
  // Searches all samples, interior ones included, for a starting point.
  const int nearest = nearestSample(record, lab, false, distance);
  if (nearest < 0) return 0;
  const CubePoint p = cubePoint(record, nearest);
  // NEWTON's abort (0) becomes -1, so a caller can tell a failed inversion from a colour outside
  // the bounding box (0).
  return NEWTON(record, lab, p.r, p.g, p.b, tolerance, device) == 1 ? 1 : -1;
}

int NEWTON(const GamutRecord& record, const GamutVector& target, int ir, int ig, int ib, double tolerance,
           GamutVector& device) noexcept {
  const int n = record.samplesPerSide;
  // The start must be a sample of the cube; otherwise 0 is returned with device unchanged.
  if (ir < 0 || ig < 0 || ib < 0 || ir >= n || ig >= n || ib >= n) return 0;
  if (tracing(2)) trace("--> NEWTON iteration\n");
  const int start = sampleIndex(record, {ir, ig, ib});
  GamutVector p = sampleDevice(record, start);
  GamutVector lab = sampleLab(record, start);
  double previous = kFarAway;
  for (int iteration = 1;; ++iteration) {
    const GamutVector e = sub(target, lab);
    const double d = length(e);
    if (tracing(3))
      trace(std::to_string(iteration) + " delta LAB: " + fixed(e[0], 8, 2) + " " + fixed(e[1], 8, 2) + " " +
            fixed(e[2], 8, 2) + " d: " + fixed(d, 8, 2) + "\n");
    // Convergence is tested before progress, so a step that reaches the tolerance counts even if
    // it barely moved.
    if (d <= tolerance) {
      device = p;
      return 1;
    }
    // The negated form also aborts when d is NaN.
    if (!(std::fabs(previous - d) >= kNewtonMinimalDelta)) {
      if (tracing(1)) trace("Newton interation aborted, MINIMAL_DELTA reached\n");
      return 0;
    }
    Matrix3 jacobian;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      // Stepping down from values at or above 0.5 keeps the stepped point inside 0..1, where
      // axisCell would otherwise clamp it and flatten the difference.
      const double h = p[channel] < 0.5 ? kNewtonStep : -kNewtonStep;
      GamutVector stepped = p;
      stepped[channel] += h;
      GamutVector labStepped;
      InterpolateSampleLab(record, stepped, labStepped);
      // Forward difference: column `channel` holds the Lab change per unit of that channel.
      for (std::size_t row = 0; row < 3; ++row) jacobian[row][channel] = (labStepped[row] - lab[row]) / h;
    }
    const double det = determinant(jacobian);
    if (!(std::fabs(det) >= kNewtonMinDeterminant)) {
      if (tracing(1)) trace("Newton interation aborted, matrix not invertible\n");
      return 0;
    }
    const GamutVector change = solve(jacobian, det, e);
    // The Newton step is clamped into the cube, and the next Lab comes from the model, not from
    // the linear prediction.
    for (std::size_t c = 0; c < 3; ++c) p[c] = clamp01(p[c] + change[c]);
    InterpolateSampleLab(record, p, lab);
    // The limit is checked after the update, so at most 26 Jacobians are solved before the abort.
    if (iteration > kNewtonMaxIterations) {
      if (tracing(1)) trace("Newton interation aborted, MAX_ITERATIONS reached\n");
      return 0;
    }
    previous = d;
  }
}

int TRACE(const GamutRecord& record, const GamutVector& colour, const GamutVector& focus, double tolerance,
          GamutVector& lab, GamutVector& device, double& distance) noexcept {
  if (tracing(2)) trace("--> TRACE\n");
  // The sign of the tolerance is ignored.
  const double tol = std::fabs(tolerance);
  GamutVector found;
  // The focus must be reachable. Its device value seeds `found`, so if no bisection step succeeds
  // the result is the focus itself.
  if (FindDeviceForLab(record, focus, tol, found) != 1) {
    if (tracing(1)) trace("TRACE error, target out of GAMUT_DATA\n");
    return 0;
  }
  GamutVector q = focus;
  const double span = length(sub(focus, colour));
  // Rejects NaN or infinite colours before they reach the loop.
  if (!std::isfinite(span)) return 0;
  double hi = span;
  // A colour within tolerance of the focus skips bisection and returns the focus at distance span.
  if (tol < span) {
    const GamutVector u = scale(sub(focus, colour), 1.0 / span);
    double lo = 0;
    // Throughout, the point at hi is reachable and the point at lo is taken as not reachable. With
    // span 40 and tol 0.1 the loop stops after 9 halvings (40 / 512 = 0.078). If the line leaves
    // and re-enters the gamut, this finds one crossing, not necessarily the one nearest colour.
    for (int step = 0; step < kMaxTraceSteps && !(hi - lo < tol); ++step) {
      const double mid = (lo + hi) / 2;
      const GamutVector p = add(colour, scale(u, mid));
      GamutVector pDevice;
      if (FindDeviceForLab(record, p, tol, pDevice) == 1) {
        q = p;
        found = pDevice;
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  lab = q;
  device = found;
  // Distance along the line from colour to the returned point, which lies within tol of the
  // crossing found.
  distance = hi;
  if (tracing(3))
    trace(" Trace done, LAB: " + fixed(q[0], 8, 2) + " " + fixed(q[1], 8, 2) + " " + fixed(q[2], 8, 2) +
          "   dist:" + fixed(hi, 7, 2) + "  \n\n");
  return 1;
}

void MIN_DIST(const GamutRecord& record, const GamutVector& colour, GamutVector& lab, GamutVector& device,
              double& distance) noexcept {
  if (tracing(2)) trace("--> MIN_DIST function\n");
  double squared = 0;
  // Only surface samples, so the search below starts on the gamut boundary.
  int m = nearestSample(record, colour, true, squared);
  if (m < 0) m = 0;  // only a colour that is not a number gets here
  const CubePoint mp = cubePoint(record, m);
  const int n = record.samplesPerSide;
  if (tracing(1))
    trace("\nMinimum at (ir,ig,ib) : " + padded(mp.r, 4) + " " + padded(mp.g, 4) + " " + padded(mp.b, 4) +
          " with d : " + fixed(squared, 8, 2) + "\n");

  const GamutVector mLab = sampleLab(record, m);
  const GamutVector mDevice = sampleDevice(record, m);
  lab = mLab;
  device = mDevice;
  // Euclidean distance; the trace line above prints the squared one.
  distance = length(sub(colour, mLab));

  // Picks the neighbour list by position class. For n = 5 and point (0, 4, 2) the case is 0 + 3 *
  // 1 + 9 * 2 = 21, giving Rp, Bm, Gm, Bp: every neighbour that stays on the cube surface.
  const NeighbourList& list =
      kSurfaceNeighbours[static_cast<std::size_t>(positionClass(mp.r, n) + 3 * positionClass(mp.g, n) +
                                                  9 * positionClass(mp.b, n))];
  std::array<int, 6> neighbours{};
  for (int k = 0; k < list.count; ++k) {
    const Offset& o = list.offsets[static_cast<std::size_t>(k)];
    neighbours[static_cast<std::size_t>(k)] = sampleIndex(record, {mp.r + o.dr, mp.g + o.dg, mp.b + o.db});
  }
  if (tracing(3)) {
    trace(sampleLine(record, 0, m));
    for (int k = 0; k < list.count; ++k) trace(sampleLine(record, k + 1, neighbours[static_cast<std::size_t>(k)]));
  }

  // Triangles (m, first, second), each pair at most once in either order.
  std::array<std::array<int, 2>, 12> triangles{};
  int triangleCount = 0;
  // A triangle already listed with its two neighbours in either order is skipped. At most 6
  // neighbours each add 2 triangles, so the 12 slots cannot overflow.
  auto addTriangle = [&](int first, int second) {
    for (int t = 0; t < triangleCount; ++t) {
      const auto& [x, y] = triangles[static_cast<std::size_t>(t)];
      if ((x == first && y == second) || (x == second && y == first)) return;
    }
    triangles[static_cast<std::size_t>(triangleCount++)] = {first, second};
  };

  for (int k = 0; k < list.count; ++k) {
    const int neighbour = neighbours[static_cast<std::size_t>(k)];
    int hit = 0;
    GamutVector footLab, footDevice;
    double footDistance = 0;
    check_line_dist(mLab, sampleLab(record, neighbour), mDevice, sampleDevice(record, neighbour), colour, hit, footLab,
                    footDevice, footDistance);
    // The strict comparison keeps the earlier result on ties.
    const bool nearer = hit && footDistance < distance;
    if (tracing(3))
      trace(" line " + padded(m, 4) + " -" + padded(neighbour, 4) +
            (nearer ? " NEW minimum\n" : hit ? " hit, but farer\n" : " missed\n"));
    if (!nearer) continue;
    lab = footLab;
    device = footDevice;
    distance = footDistance;
    // Neighbours are cyclic: with 4 neighbours and k = 0, previous is entry 3 and next is entry 1.
    // The two triangles beside the nearer segment are queued.
    const int previous = neighbours[static_cast<std::size_t>((k + list.count - 1) % list.count)];
    const int next = neighbours[static_cast<std::size_t>((k + 1) % list.count)];
    addTriangle(neighbour, previous);
    addTriangle(neighbour, next);
  }

  // Triangles are checked only after every segment and compete with the best result so far, which
  // may be a segment foot.
  for (int t = 0; t < triangleCount; ++t) {
    const auto [first, second] = triangles[static_cast<std::size_t>(t)];
    if (tracing(3)) trace(" check triangle " + padded(m, 4) + padded(first, 4) + padded(second, 4) + "\n");
    int hit = 0;
    GamutVector footLab, footDevice;
    double footDistance = 0;
    check_plane_dist(mLab, sampleLab(record, first), sampleLab(record, second), mDevice, sampleDevice(record, first),
                     sampleDevice(record, second), colour, hit, footLab, footDevice, footDistance);
    const bool nearer = hit && footDistance < distance;
    if (tracing(3))
      trace(nearer ? " in this triangle:  NEW minimum\n" : hit ? " in this triangle:  hit, but farer\n"
                                                              : " in this triangle:  missed\n");
    if (!nearer) continue;
    lab = footLab;
    // The barycentric slack allows weights down to -0.01, which can push the blended device value
    // past 0..1, so it is clamped.
    device = {clamp01(footDevice[0]), clamp01(footDevice[1]), clamp01(footDevice[2])};
    distance = footDistance;
  }
}

void check_line_dist(const GamutVector& p0, const GamutVector& p1, const GamutVector& d0, const GamutVector& d1,
                     const GamutVector& x, int& hit, GamutVector& lab, GamutVector& device, double& distance) noexcept {
  // On a miss the outputs stay at these values, with hit 0 and distance -10.
  hit = 0;
  distance = -10;
  lab = {0, 0, 0};
  device = {0, 0, 0};
  const GamutVector v = sub(p1, p0);
  const double len = length(v);
  // The negated form also rejects NaN lengths.
  if (!(len >= kNotALine)) {
    if (tracing(2)) trace("check_line_dist: failed, it's not a line\n");
    return;
  }
  const GamutVector u = scale(v, 1.0 / len);
  // dot(u, u) is 1 up to rounding, so t is the distance of the foot from p0 along the segment, in
  // 0..len. For p0 (50, 0, 0), p1 (50, 10, 0) and x (55, 4, 3): t = 4, the foot is (50, 4, 0), the
  // distance is 5.83, and the device value is d0 + 0.4 (d1 - d0).
  const double t = dot(sub(x, p0), u) / dot(u, u);
  if (!(t >= 0 && t <= len)) {
    if (tracing(2)) trace("check_line_dist: failed, no actual intersection, t=" + fixed(t, 8, 3) + "\n");
    return;
  }
  lab = add(p0, scale(u, t));
  device = add(d0, scale(sub(d1, d0), t / len));
  distance = length(sub(lab, x));
  hit = 1;
}

void check_plane_dist(const GamutVector& p0, const GamutVector& p1, const GamutVector& p2, const GamutVector& d0,
                      const GamutVector& d1, const GamutVector& d2, const GamutVector& x, int& hit, GamutVector& lab,
                      GamutVector& device, double& distance) noexcept {
  hit = 0;
  distance = -10;
  lab = {0, 0, 0};
  device = {0, 0, 0};
  // Newell's normal over the edges p0-p1, p1-p2, p2-p0 (x = L, y = a, z = b).
  const std::array<const GamutVector*, 3> corners = {&p0, &p1, &p2};
  GamutVector normal{0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const GamutVector& a = *corners[static_cast<std::size_t>(i)];
    const GamutVector& b = *corners[static_cast<std::size_t>((i + 1) % 3)];
    // Newell's sums stay well defined for nearly degenerate triangles; their length is twice the
    // triangle area.
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const double normalLength = length(normal);
  if (!(normalLength >= kNotALine)) {
    if (tracing(2)) trace("check_plane_dist: failed, it's not a tringle\n");
    return;
  }
  normal = scale(normal, 1.0 / normalLength);
  // Points y on the plane satisfy dot(normal, y) + offset = 0.
  const double offset = -dot(normal, p0);

  // Project onto the two axes other than the normal's dominant one.
  const double ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
  // Projecting away the normal's largest component keeps the projected triangle from collapsing.
  // Dominant 0 keeps axes 1 and 2, dominant 1 keeps 0 and 2, and dominant 2 keeps 0 and 1.
  const std::size_t dominant = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
  const std::size_t ui = dominant == 0 ? 1 : 0;
  const std::size_t wi = dominant == 2 ? 1 : 2;
  const double u0 = p0[ui], w0 = p0[wi], u1 = p1[ui], w1 = p1[wi], u2 = p2[ui], w2 = p2[wi];
  // Twice the signed area of the projected triangle; it is the denominator of the barycentric
  // weights.
  const double m = (w2 - w0) * u1 + (w1 - w2) * u0 + (w0 - w1) * u2;
  if (!(std::fabs(m) >= kNotALine)) {
    if (tracing(2)) trace("check_plane_dist: failed, no denominator\n");
    return;
  }
  // Subtracts the signed distance along the unit normal; dot(normal, normal) is 1 after
  // normalising.
  const GamutVector foot = sub(x, scale(normal, (dot(normal, x) + offset) / dot(normal, normal)));
  const double uf = foot[ui], wf = foot[wi];
  // l1 and l2 weight p1 and p2; a foot equal to p1 gives l1 = 1 and l2 = 0.
  const double l1 = ((uf - u0) * (w2 - w0) - (u2 - u0) * (wf - w0)) / m;
  const double l2 = ((u1 - u0) * (wf - w0) - (uf - u0) * (w1 - w0)) / m;
  const double l0 = 1.0 - l1 - l2;
  auto inside = [](double l) { return l >= -kBarycentricSlack && l <= 1.0 + kBarycentricSlack; };
  // A miss leaves hit 0, distance -10, and Lab and device at zero.
  if (!inside(l0) || !inside(l1) || !inside(l2)) return;
  hit = 1;
  distance = length(sub(x, foot));
  lab = foot;
  device = add(add(scale(d0, l0), scale(d1, l1)), scale(d2, l2));
}

namespace gamut {

int SampleGamutLabToDevice(const GamutRecord& record, const GamutVector& lab, GamutVector& device) noexcept {
  // A colour Newton can invert is in gamut, and the result is 0.
  if (FindDeviceForLab(record, lab, kMappingTolerance, device) == 1) return 0;
  GamutVector surfaceLab;
  double distance = 0;
  // Ray tracing aims at mid grey (L 50). If the trace fails, MIN_DIST supplies the result; either
  // way the colour counts as mapped.
  if (record.rayTracing == 1) {
    if (TRACE(record, lab, {50.0, 0.0, 0.0}, kMappingTolerance, surfaceLab, device, distance) == 0)
      MIN_DIST(record, lab, surfaceLab, device, distance);
    return 1;
  }
  MIN_DIST(record, lab, surfaceLab, device, distance);
  // A surface point farther than kNearEnough is also traced toward the grey of the colour's own
  // lightness. The traced device value replaces it only when that point is nearer along its line
  // than the surface point is.
  if (distance > kNearEnough) {
    GamutVector tracedLab, tracedDevice;
    double traced = 0;
    if (TRACE(record, lab, {lab[0], 0.0, 0.0}, kMappingTolerance, tracedLab, tracedDevice, traced) == 1 &&
        traced < distance)
      device = tracedDevice;
  }
  return 1;
}

}  // namespace gamut

namespace {

// Truncates; the sample path adds 0.5 first to round, e.g. 0.5 * 255 + 0.5 = 128.0 gives 128.
int deviceByte(double value) {
  // NaN and out-of-range values end up at the limits.
  if (!(value >= 0.0)) return 0;
  return value >= 255.0 ? 255 : static_cast<int>(value);
}

// Lab from outside may be anything; a value that is not a number maps like 0.
float usable(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, -1.0e6f, 1.0e6f); }

}  // namespace

int GamutLabToDevice(int handle, float L, float a, float b, int& R, int& G, int& B) noexcept {
  // Cleared first, so every return leaves R, G, B set.
  R = G = B = 0;
  const GamutVector lab = {usable(L), usable(a), usable(b)};
  // A profile slot takes precedence over any record under the same handle.
  if (const ProfileSlot* slot = gamut::gamutTables().slot(handle)) {
    std::uint8_t rgb[3];
    slot->convertLabToDevice(lab[0], lab[1], lab[2], rgb);
    R = rgb[0];
    G = rgb[1];
    B = rgb[2];
    return 0;
  }
  const GamutRecord* record = gamut::gamutTables().record(handle);
  // No record or a channel gamut: 0, 0, 0 with result 0.
  if (record == nullptr || record->kind == kChannelGamut) return 0;
  int result = 0;
  if (record->kind == kComputedGamut && record->hasGridAxes()) {
    GamutVector rgb;
    GridLabToDevice(*record, lab, rgb);
    // The grid result goes to deviceByte without scaling or rounding, unlike the sample path
    // below.
    R = deviceByte(rgb[0]);
    G = deviceByte(rgb[1]);
    B = deviceByte(rgb[2]);
    // Result 0 unless the record asks for the hull test.
    result = record->hullCheck != 0 ? gamut::IsOutsideSamples(*record, lab) : 0;
  } else {
    GamutVector device;
    result = gamut::SampleGamutLabToDevice(*record, lab, device);
    // Scales 0..1 to 0..255 and rounds to nearest.
    R = deviceByte(device[0] * 255.0 + 0.5);
    G = deviceByte(device[1] * 255.0 + 0.5);
    B = deviceByte(device[2] * 255.0 + 0.5);
  }
  return result;
}

int GamutDeviceToLab(int handle, int R, int G, int B, float& L, float& a, float& b) noexcept {
  L = a = b = 0;
  if (const ProfileSlot* slot = gamut::gamutTables().slot(handle)) {
    double lab[3];
    // Values outside 0..255 wrap modulo 256 in the conversion to std::uint8_t.
    slot->convertDeviceToLab(static_cast<std::uint8_t>(R), static_cast<std::uint8_t>(G), static_cast<std::uint8_t>(B),
                             lab);
    L = static_cast<float>(lab[0]);
    a = static_cast<float>(lab[1]);
    b = static_cast<float>(lab[2]);
    return 1;
  }
  const GamutRecord* record = gamut::gamutTables().record(handle);
  if (record == nullptr) return 0;
  // A channel gamut reports success with 0, 0, 0.
  if (record->kind == kChannelGamut) return 1;
  GamutVector lab;
  // Scaled to 0..1; values outside that range are clamped by axisCell.
  InterpolateSampleLab(*record, {R / 255.0, G / 255.0, B / 255.0}, lab);
  L = static_cast<float>(lab[0]);
  a = static_cast<float>(lab[1]);
  b = static_cast<float>(lab[2]);
  return 1;
}

void SetGamutTraceLevel(int level) { gamut::gamutTables().setTraceLevel(level); }
