#pragma once

#include <array>

// The fixed zoom steps of every scene view: 1.15^k for k = -3 ... 10, ascending. One wheel
// notch moves exactly one step, so the zoom is always 1.0 or one of these values.
namespace zoomladder {

inline constexpr int kSteps = 14;

const std::array<double, kSteps> &steps();

// The smallest step above zoom, or the largest step when none is above.
double stepUp(double zoom);
// The largest step below zoom, or the smallest step when none is below.
double stepDown(double zoom);

} // namespace zoomladder
