#pragma once

namespace hokc {

// The pointer position on the normalised absolute scale 0..65535 of the primary screen.
struct MouseTarget {
    long long Dx;
    long long Dy;
};

// dx = x * (65535 / width), dy = y * (65535 / height): the quotient first, in 64-bit-mantissa
// floating point, rounded to nearest with ties to even; not clamped to 65535.
MouseTarget ComputeMouseTarget(int x, int y, int width, int height);

}  // namespace hokc
