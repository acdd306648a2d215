#pragma once

namespace hokc {

// The few distribution functions the figures need, for the Windows build as much as for Linux
// (its toolchain has no Boost): the regularised incomplete beta function and what follows from it.

// I_x(a, b), a > 0, b > 0, 0 <= x <= 1.
double IncompleteBeta(double a, double b, double x);
// P(T > t) for Student's t with `df` degrees of freedom.
double StudentUpperTail(double t, double df);
// P(F <= f) for Fisher's F with d1, d2 degrees of freedom.
double FisherCdf(double f, double d1, double d2);
// The F value below which lies `probability` of the distribution.
double FisherQuantile(double probability, double d1, double d2);
// P(Z <= z) for the standard normal distribution.
double NormalCdf(double z);

}  // namespace hokc
