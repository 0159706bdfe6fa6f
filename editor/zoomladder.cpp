#include "editor/zoomladder.h"

namespace zoomladder {

namespace {

// Built by repeated division and multiplication from 1.0 so that the steps are the same
// doubles wherever the ladder is used.
std::array<double, kSteps> buildSteps()
{
    constexpr double factor = 1.15;
    constexpr int below = kStepsBelowOne;
    std::array<double, kSteps> result{};
    double z = 1.0;
    for (int i = below - 1; i >= 0; --i) {
        z /= factor;
        result[i] = z;
    }
    z = 1.0;
    result[below] = z;
    for (int i = below + 1; i < kSteps; ++i) {
        z *= factor;
        result[i] = z;
    }
    return result;
}

} // namespace

const std::array<double, kSteps> &steps()
{
    static const std::array<double, kSteps> ladder = buildSteps();
    return ladder;
}

double stepUp(double zoom)
{
    for (double step : steps()) {
        if (step > zoom)
            return step;
    }
    return steps().back();
}

double stepDown(double zoom)
{
    const auto &ladder = steps();
    for (auto it = ladder.rbegin(); it != ladder.rend(); ++it) {
        if (*it < zoom)
            return *it;
    }
    return ladder.front();
}

} // namespace zoomladder
