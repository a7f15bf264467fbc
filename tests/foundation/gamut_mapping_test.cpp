/*
 * Tests sample-based gamut mapping on synthetic RGB devices whose Lab values are known exactly: an
 * affine device with a parallelepiped gamut and a curved linear-RGB model. The fixture builds a
 * 9-point affine gamut as handle 1 and keeps its record. Tests call FindDeviceForLab, TRACE,
 * MIN_DIST, InterpolateSampleLab and SampleGamutLabToDevice directly on that record, and reach
 * GamutLabToDevice and GamutDeviceToLab through the handle. Local geometry helpers compute exact
 * distances to the parallelepiped, so the mapping's nearest-surface search can be checked against
 * them.
 */
#include "foundation/gamut/gamut_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "foundation/gamut/gamut_handles.h"
#include "tests/foundation/gamut_test_models.h"

namespace {

using gamut_test::affineDevice;
using gamut_test::affineLab;

double distance(const GamutVector& p, const GamutVector& q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// The slack absorbs rounding in device values that should lie exactly on a face.
bool insideCube(const GamutVector& d, double slack = 1e-9) {
  for (double v : d)
    if (v < -slack || v > 1 + slack) return false;
  return true;
}

double dot(const GamutVector& a, const GamutVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Gives base + u e1 + v e2. With v = 0 it walks along a single segment.
GamutVector along(const GamutVector& base, const GamutVector& e1, double u, const GamutVector& e2, double v) {
  return {base[0] + u * e1[0] + v * e2[0], base[1] + u * e1[1] + v * e2[1], base[2] + u * e1[2] + v * e2[2]};
}

double distanceToSegment(const GamutVector& x, const GamutVector& a, const GamutVector& b) {
  const GamutVector ab = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const GamutVector ax = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
  // The foot of the perpendicular is clamped to the ends. For example, a = (0, 0, 0), b = (10, 0,
  // 0) and x = (4, 3, 0) give t = 0.4 and a distance of 3.
  const double t = std::clamp(dot(ax, ab) / dot(ab, ab), 0.0, 1.0);
  return distance(x, along(a, ab, t, ab, 0));
}

// The distance from x to the surface of the affine device's parallelepiped: over its six
// faces, the foot of the perpendicular when it falls inside the face, else the edges.
double distanceToAffineGamut(const GamutVector& x) {
  double best = 1e300;
  // Each face fixes one device axis at 0 or 1 and is spanned by the other two axes.
  for (std::size_t axis = 0; axis < 3; ++axis)
    for (double side : {0.0, 1.0}) {
      GamutVector d{};
      d[axis] = side;
      const GamutVector base = affineLab(d);
      const GamutVector& e1 = gamut_test::kAxes[(axis + 1) % 3];
      const GamutVector& e2 = gamut_test::kAxes[(axis + 2) % 3];
      const GamutVector r = {x[0] - base[0], x[1] - base[1], x[2] - base[2]};
      // Solves the 2 x 2 normal equations for the foot (u, v) in the face's own coordinates. det
      // is nonzero because the three axes are independent.
      const double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2);
      const double det = a11 * a22 - a12 * a12;
      const double u = (a22 * dot(r, e1) - a12 * dot(r, e2)) / det;
      const double v = (a11 * dot(r, e2) - a12 * dot(r, e1)) / det;
      // An interior foot counts only when it lies within the face. Otherwise the nearest point is
      // on an edge or corner, and the clamped segments below cover those.
      if (u >= 0 && u <= 1 && v >= 0 && v <= 1) best = std::min(best, distance(x, along(base, e1, u, e2, v)));
      const GamutVector c00 = base, c10 = along(base, e1, 1, e2, 0), c01 = along(base, e1, 0, e2, 1),
                        c11 = along(base, e1, 1, e2, 1);
      best = std::min({best, distanceToSegment(x, c00, c10), distanceToSegment(x, c00, c01),
                       distanceToSegment(x, c10, c11), distanceToSegment(x, c01, c11)});
    }
  return best;
}

class GamutMappingTest : public testing::Test {
 protected:
  void SetUp() override {
    gamut::resetGamutTablesForTesting();
    handle_ = gamut_test::createRgbGamut(9, affineLab);
    // After a reset, the first sample gamut is handle 1, while profile slots start at 200. record_
    // stays valid until TearDown resets the tables.
    ASSERT_EQ(handle_, 1);
    record_ = gamut::gamutTables().record(handle_);
  }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }

  int handle_ = 0;
  const GamutRecord* record_ = nullptr;
};

TEST_F(GamutMappingTest, ASampleLabMapsToItsCubePosition) {
  // Grid point (1, 4, 7) was measured at R = 255 / 8 = 31 by integer division. The mapping instead
  // finds the model's exact fractions and rounds them: 31.875 gives 32, 127.5 gives 128, and
  // 223.125 gives 223.
  const GamutSample& sample = record_->samples[1 * 81 + 4 * 9 + 7];
  EXPECT_EQ(sample.R, 31) << "the sample was measured at R 31";
  int R = 0, G = 0, B = 0;
  EXPECT_EQ(GamutLabToDevice(handle_, static_cast<float>(sample.L), static_cast<float>(sample.a),
                             static_cast<float>(sample.b), R, G, B),
            0);
  EXPECT_EQ(R, 32) << "the model places it at 255 x 1 / 8";
  EXPECT_EQ(G, 128);
  EXPECT_EQ(B, 223);
}

TEST_F(GamutMappingTest, ColoursInsideRoundTripThroughTheModel) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 255);
  for (int i = 0; i < 50; ++i) {
    const int r = level(random), g = level(random), b = level(random);
    float L, a, bb;
    ASSERT_EQ(GamutDeviceToLab(handle_, r, g, b, L, a, bb), 1);
    const GamutVector exact = affineLab({r / 255.0, g / 255.0, b / 255.0});
    // Trilinear interpolation reproduces the affine model exactly, so L agrees to 1e-4.
    EXPECT_NEAR(L, exact[0], 1e-4);
    int R, G, B;
    EXPECT_EQ(GamutLabToDevice(handle_, L, a, bb, R, G, B), 0);
    EXPECT_NEAR(R, r, 1);
    EXPECT_NEAR(G, g, 1);
    EXPECT_NEAR(B, b, 1);
  }
  float L, a, b;
  // The white corner must return the last sample's Lab exactly, with no interpolation error.
  GamutDeviceToLab(handle_, 255, 255, 255, L, a, b);
  const GamutSample& last = record_->samples.back();
  EXPECT_EQ(L, static_cast<float>(last.L));
  EXPECT_EQ(a, static_cast<float>(last.a));
  EXPECT_EQ(b, static_cast<float>(last.b));
}

TEST_F(GamutMappingTest, NewtonInvertsACurvedModel) {
  // The reset drops the fixture's gamut, so this 11-point curved model is created afresh. Levels
  // 10..245 keep the test colours away from the cube faces.
  gamut::resetGamutTablesForTesting();
  const int handle = gamut_test::createRgbGamut(11, gamut_test::linearRgbLab);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> level(10, 245);
  for (int i = 0; i < 40; ++i) {
    const int r = level(random), g = level(random), b = level(random);
    float L, a, bb;
    GamutDeviceToLab(handle, r, g, b, L, a, bb);
    int R, G, B;
    EXPECT_EQ(GamutLabToDevice(handle, L, a, bb, R, G, B), 0);
    EXPECT_NEAR(R, r, 1);
    EXPECT_NEAR(G, g, 1);
    EXPECT_NEAR(B, b, 1);
  }
}

TEST_F(GamutMappingTest, OutsideTheBoundingBoxNeverReachesNewton) {
  GamutVector device{0.5, 0.5, 0.5};
  // The highest L in the affine gamut is 10 + 30 + 40 + 15 = 95 at device (1, 1, 1), so L 120
  // fails the bounding-box test. The starting device value must stay untouched.
  EXPECT_EQ(FindDeviceForLab(*record_, {120, 0, 0}, 0.1, device), 0);
  EXPECT_EQ(device, (GamutVector{0.5, 0.5, 0.5}));
  int R, G, B;
  // Through the handle, an out-of-gamut colour returns 1 but still gives channels within 0..255.
  EXPECT_EQ(GamutLabToDevice(handle_, 120, 0, 0, R, G, B), 1);
  EXPECT_GE(std::min({R, G, B}), 0);
  EXPECT_LE(std::max({R, G, B}), 255);
  // Not a number maps like 0 and still gives a colour.
  EXPECT_EQ(GamutLabToDevice(handle_, NAN, INFINITY, -INFINITY, R, G, B), 1);
}

TEST_F(GamutMappingTest, RayTracingStopsWhereTheLineLeavesTheGamut) {
  const GamutVector grey = {50, 0, 0};
  for (const GamutVector& colour : {GamutVector{60, 90, 10}, GamutVector{30, -80, -40}, GamutVector{90, 0, 90}}) {
    // The trace goes from each colour toward grey. All three colours lie outside the
    // parallelepiped.
    SCOPED_TRACE(colour[1]);
    // Along the line, the device point is affine in the parameter: find where it enters the cube.
    double outside = 0, inside = 1;
    // Sixty halvings of [0, 1] narrow the entry point far below the 0.25 tolerance. inside keeps
    // the last parameter whose device point lies in the cube.
    for (int step = 0; step < 60; ++step) {
      const double t = (outside + inside) / 2;
      const GamutVector p = {colour[0] + t * (grey[0] - colour[0]), colour[1] + t * (grey[1] - colour[1]),
                             colour[2] + t * (grey[2] - colour[2])};
      (insideCube(affineDevice(p)) ? inside : outside) = t;
    }
    const double length = distance(colour, grey);
    GamutVector lab, device;
    double along = 0;
    // TRACE reports, in along, the distance from the colour to where the line enters the gamut.
    ASSERT_EQ(TRACE(*record_, colour, grey, 0.1, lab, device, along), 1);
    // To within the bisection's tolerance and Newton's (points that near count as made).
    EXPECT_NEAR(along, inside * length, 0.25);
    EXPECT_LT(distance(affineLab(device), lab), 0.1);
    EXPECT_TRUE(insideCube(device));

    // With rayTracing switched on, the handle's result must match this trace to within 1.5 steps.
    // The flag is cleared again so that the next colour starts in the default mode.
    gamut::gamutTables().record(handle_)->rayTracing = 1;
    int R, G, B;
    EXPECT_EQ(GamutLabToDevice(handle_, static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                               static_cast<float>(colour[2]), R, G, B),
              1);
    EXPECT_NEAR(R, device[0] * 255, 1.5);
    EXPECT_NEAR(G, device[1] * 255, 1.5);
    EXPECT_NEAR(B, device[2] * 255, 1.5);
    gamut::gamutTables().record(handle_)->rayTracing = 0;
  }
  GamutVector lab, device;
  double along = 0;
  // A focus outside the gamut makes the trace fail.
  EXPECT_EQ(TRACE(*record_, {50, 0, 0}, {99, 99, 99}, 0.1, lab, device, along), 0) << "focus outside";
}

TEST_F(GamutMappingTest, NearestPointLiesOnTheSurface) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  for (int i = 0; i < 25; ++i) {
    // A point just outside a face: a point on the face pushed out along the face normal.
    const int axis = i % 3;
    // (x + 1) / 2 maps -1..1 onto 0..1, so the two free coordinates fall in 0.15..0.85, away from
    // the edges.
    GamutVector onFace = {0.15 + 0.7 * (coordinate(random) + 1) / 2, 0.15 + 0.7 * (coordinate(random) + 1) / 2,
                          0.15 + 0.7 * (coordinate(random) + 1) / 2};
    // The side alternates with i % 2 while the axis cycles with i % 3, so over 25 points all six
    // faces are used.
    onFace[static_cast<std::size_t>(axis)] = (i % 2) ? 1.0 : 0.0;
    const GamutVector surface = affineLab(onFace);
    const GamutVector centre = affineLab({0.5, 0.5, 0.5});
    GamutVector out = {surface[0] + 0.06 * (surface[0] - centre[0]), surface[1] + 0.06 * (surface[1] - centre[1]),
                       surface[2] + 0.06 * (surface[2] - centre[2])};
    GamutVector lab, device;
    double d = 0;
    MIN_DIST(*record_, out, lab, device, d);
    EXPECT_TRUE(insideCube(device)) << i;
    // d must be exactly the distance to the returned surface point.
    EXPECT_NEAR(d, distance(out, lab), 1e-9);
    EXPECT_LT(distance(affineLab(device), lab), 1e-6) << "the point lies on the model's surface";
    // The search may miss the true nearest point by at most 0.05.
    EXPECT_LE(d, distanceToAffineGamut(out) + 0.05) << i;
  }
}

TEST_F(GamutMappingTest, WithoutRayTracingAFarColourTakesTheTraceOnlyWhenNearer) {
  // Near (at most 3.0 from the surface point): the nearest point is kept.
  const GamutVector centre = affineLab({0.5, 0.5, 0.5});
  const GamutVector surface = affineLab({0.5, 0.5, 1.0});
  const GamutVector normal = {surface[0] - centre[0], surface[1] - centre[1], surface[2] - centre[2]};
  const double n = distance(surface, centre);
  for (double away : {2.0, 25.0}) {
    SCOPED_TRACE(away);
    const GamutVector colour = {surface[0] + away * normal[0] / n, surface[1] + away * normal[1] / n,
                                surface[2] + away * normal[2] / n};
    GamutVector nearestLab, nearestDevice;
    double nearest = 0;
    MIN_DIST(*record_, colour, nearestLab, nearestDevice, nearest);
    GamutVector tracedLab, tracedDevice;
    // Starting at 1e300 means that a failed trace can never count as nearer.
    double traced = 1e300;
    const bool tracedOk = TRACE(*record_, colour, {colour[0], 0, 0}, 0.1, tracedLab, tracedDevice, traced) == 1;
    // The rule under test: past 3.0, the trace toward (L, 0, 0) replaces the nearest point only if
    // it succeeded and is shorter. The exact comparison at 597 requires the mapper to return one
    // of the two results unchanged.
    const GamutVector expected = nearest > 3.0 && tracedOk && traced < nearest ? tracedDevice : nearestDevice;
    GamutVector device;
    EXPECT_EQ(gamut::SampleGamutLabToDevice(*record_, colour, device), 1);
    EXPECT_EQ(device, expected);
  }
}

TEST(GamutSurfaceChecks, SegmentsAndTriangles) {
  int hit = 0;
  GamutVector lab, device;
  double d = 0;
  const GamutVector p0{0, 0, 0}, p1{10, 0, 0}, p2{0, 10, 0};
  const GamutVector d0{0, 0, 0}, d1{1, 0, 0}, d2{0, 1, 0};

  // The foot falls at 4 on a segment of length 10, so the device value is interpolated at 0.4 and
  // the distance is 3.
  check_line_dist(p0, p1, d0, d1, {4, 3, 0}, hit, lab, device, d);
  EXPECT_EQ(hit, 1);
  EXPECT_DOUBLE_EQ(d, 3);
  EXPECT_DOUBLE_EQ(device[0], 0.4);
  check_line_dist(p0, p1, d0, d1, {-1, 3, 0}, hit, lab, device, d);
  EXPECT_EQ(hit, 0) << "the foot lies before the segment";
  // On a miss, d is set to -10.
  EXPECT_EQ(d, -10);
  check_line_dist(p0, p0, d0, d1, {1, 1, 1}, hit, lab, device, d);
  EXPECT_EQ(hit, 0) << "not a line";

  // The triangle lies in the plane z = 0, so the distance is 5 and the barycentric device value is
  // (0.2, 0.3).
  check_plane_dist(p0, p1, p2, d0, d1, d2, {2, 3, 5}, hit, lab, device, d);
  EXPECT_EQ(hit, 1);
  EXPECT_NEAR(d, 5, 1e-12);
  EXPECT_NEAR(device[0], 0.2, 1e-12);
  EXPECT_NEAR(device[1], 0.3, 1e-12);
  check_plane_dist(p0, p1, p1, d0, d1, d2, {2, 3, 5}, hit, lab, device, d);
  EXPECT_EQ(hit, 0) << "two equal corners";
  // Barycentric l0 = -0.005 (just beyond the long edge) still hits; -0.02 misses.
  check_plane_dist(p0, p1, p2, d0, d1, d2, {5.025, 5.025, 1}, hit, lab, device, d);
  EXPECT_EQ(hit, 1);
  check_plane_dist(p0, p1, p2, d0, d1, d2, {5.1, 5.1, 1}, hit, lab, device, d);
  EXPECT_EQ(hit, 0);
}

TEST_F(GamutMappingTest, ChannelGamutsAndEmptyHandlesGiveBlack) {
  // A 4-channel gamut with a 3-point grid. Its Lab-to-device result is all zeros with return 0,
  // and device-to-Lab returns 1 but all zeros.
  const int channels = CreateGamut(3, 4, gamut_test::channelMeasurements(3, 4));
  int R = 9, G = 9, B = 9;
  EXPECT_EQ(GamutLabToDevice(channels, 50, 10, 10, R, G, B), 0);
  EXPECT_EQ(R + G + B, 0);
  float L = 9, a = 9, b = 9;
  EXPECT_EQ(GamutDeviceToLab(channels, 10, 20, 30, L, a, b), 1);
  EXPECT_EQ(L + a + b, 0);
  R = G = B = 9;
  // Handle 0 gives black with 0, and the unopened handle 33 returns 0.
  EXPECT_EQ(GamutLabToDevice(0, 50, 10, 10, R, G, B), 0);
  EXPECT_EQ(R + G + B, 0);
  EXPECT_EQ(GamutDeviceToLab(33, 1, 2, 3, L, a, b), 0);
}

TEST_F(GamutMappingTest, DevicePositionsOutsideTheCubeAreClamped) {
  GamutVector inside, outside;
  InterpolateSampleLab(*record_, {1.0, 0.0, 0.5}, inside);
  // (7, -3, 0.5) clamps to (1, 0, 0.5), which is the first position.
  InterpolateSampleLab(*record_, {7.0, -3.0, 0.5}, outside);
  EXPECT_EQ(inside, outside);
}

}  // namespace
