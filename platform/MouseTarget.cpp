#include "MouseTarget.h"

#include <cfenv>
#include <cmath>

namespace hokc {

namespace {

long long Scale(int coordinate, int extent) {
    if (extent <= 0) {
        return 0;
    }
    const long double quotient = 65535.0L / static_cast<long double>(extent);
    const long double scaled = static_cast<long double>(coordinate) * quotient;
    // llrintl rounds in the current mode; nearest-even is the default, but make sure of it.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long long rounded = std::llrint(scaled);
    std::fesetround(previous);
    return rounded;
}

}  // namespace

MouseTarget ComputeMouseTarget(int x, int y, int width, int height) {
    return MouseTarget{Scale(x, width), Scale(y, height)};
}

}  // namespace hokc
