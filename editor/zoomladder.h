#pragma once

#include <array>

// The fixed zoom steps of every scene view: 1.15^k for k = -17 ... 10, ascending, from about a
// tenth (a scene of a few hundred bodies on one screen) to four times. One wheel notch moves
// exactly one step; zoom to fit may land between steps, and the next notch returns to one.
namespace zoomladder {

inline constexpr int kStepsBelowOne = 17;
inline constexpr int kSteps = kStepsBelowOne + 11;

const std::array<double, kSteps> &steps();

// The smallest step above zoom, or the largest step when none is above.
double stepUp(double zoom);
// The largest step below zoom, or the smallest step when none is below.
double stepDown(double zoom);

} // namespace zoomladder
