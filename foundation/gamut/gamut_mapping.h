#pragma once
// Gamut mapping: a sample gamut as a device model. Device RGB goes to Lab by trilinear
// interpolation of the samples; Lab goes to device RGB by Newton inversion of that model.
// A colour the device cannot reach is mapped onto the gamut surface, either by ray tracing
// (bisection along the line toward a focal point on the grey axis) or by a nearest-point
// search over the surface of the sample cube around its nearest surface sample.
//
// Device values inside this file are doubles 0..1 per channel; the model places sample k
// at positions[k], never at the R, G, B stored with it. Positions outside 0..1 are
// clamped. The conversions allocate nothing and touch no shared state except the trace
// level, so they may run on several threads at once over one record.
//
// Trace lines go to standard output by level (SetGamutTraceLevel): 1 the nearest surface
// sample and failed traces and Newton runs, 2 entry into each routine and failed segment
// and triangle checks, 3 every step.

#include <array>

#include "foundation/gamut/gamut_record.h"

// A Lab colour (L, a, b) or a device point (R, G, B in 0..1).
using GamutVector = std::array<double, 3>;

// The Lab of a device point: the trilinear interpolation of the eight samples of its
// cell, weights t and 1 - t per axis.
void InterpolateSampleLab(const GamutRecord& record, const GamutVector& device, GamutVector& lab) noexcept;

// 1 with the device point of `lab` (Newton from the nearest sample); 0 when `lab` lies
// outside the bounding box of the samples; -1 when Newton failed.
int FindDeviceForLab(const GamutRecord& record, const GamutVector& lab, double tolerance, GamutVector& device) noexcept;

// Newton inversion from sample (ir, ig, ib): 1 converged to within `tolerance`, 0 aborted
// (no progress, a Jacobian that cannot be inverted, or 26 steps).
int NEWTON(const GamutRecord& record, const GamutVector& lab, int ir, int ig, int ib, double tolerance,
           GamutVector& device) noexcept;

// Bisection along the line from `colour` toward `focus` for the last point the device can
// make: 1 with that point, its device value and its distance from `colour` along the
// line; 0 when the focus itself has no device value.
int TRACE(const GamutRecord& record, const GamutVector& colour, const GamutVector& focus, double tolerance,
          GamutVector& lab, GamutVector& device, double& distance) noexcept;

// The nearest point found on the surface around the nearest surface sample: that sample,
// the segments to its neighbours and the triangles beside the segments that came nearer.
void MIN_DIST(const GamutRecord& record, const GamutVector& colour, GamutVector& lab, GamutVector& device,
              double& distance) noexcept;

// The foot of the perpendicular from x on the segment p0-p1 (hit 1 when it lies on the
// segment), its device value between d0 and d1 and its distance from x.
void check_line_dist(const GamutVector& p0, const GamutVector& p1, const GamutVector& d0, const GamutVector& d1,
                     const GamutVector& x, int& hit, GamutVector& lab, GamutVector& device, double& distance) noexcept;

// The foot of the perpendicular from x on the plane of the triangle p0 p1 p2 (hit 1 when
// its barycentric coordinates lie within -0.01..1.01), its device value by those
// coordinates and its distance from x.
void check_plane_dist(const GamutVector& p0, const GamutVector& p1, const GamutVector& p2, const GamutVector& d0,
                      const GamutVector& d1, const GamutVector& d2, const GamutVector& x, int& hit, GamutVector& lab,
                      GamutVector& device, double& distance) noexcept;

namespace gamut {

// Lab to device through a sample gamut: 1 when the colour lay outside and was mapped onto
// the surface, else 0.
int SampleGamutLabToDevice(const GamutRecord& record, const GamutVector& lab, GamutVector& device) noexcept;

}  // namespace gamut

// Lab to device RGB 0..255 through any handle: a profile slot's transform (result 0), a
// sample gamut's model, a computed gamut's grid (result: the hull test when the record's
// hullCheck is set, else 0), a channel gamut (0, 0, 0, result 0). 1 when the colour lay
// outside the gamut and was mapped onto it. R, G, B are always set; a handle that names
// nothing gives 0, 0, 0.
int GamutLabToDevice(int handle, float L, float a, float b, int& R, int& G, int& B) noexcept;

// Device RGB (0..255) to Lab through any handle; a channel gamut gives 0, 0, 0. 1; 0 (and
// 0, 0, 0) for a handle that names nothing.
int GamutDeviceToLab(int handle, int R, int G, int B, float& L, float& a, float& b) noexcept;

void SetGamutTraceLevel(int level);
