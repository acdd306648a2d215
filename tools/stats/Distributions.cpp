/*
 * Builds Student's t, Fisher's F and the standard normal distribution out of the regularised
 * incomplete beta function. That function is evaluated as a continued fraction with modified Lentz
 * steps; its symmetry keeps x in the range where the fraction converges. The F quantile inverts
 * FisherCdf by bisection, and the normal CDF comes from erfc.
 */
#include "Distributions.h"

#include <cmath>

namespace hokc {

namespace {

// The continued fraction of the incomplete beta function (modified Lentz), for x < (a+1)/(a+b+2).
double BetaFraction(double a, double b, double x) {
    // tiny stands in for a zero denominator so no step divides by zero; iteration stops when a
    // step is within 1e-15 of 1, or after 10000 rounds with the last value.
    constexpr double tiny = 1e-300;
    constexpr double epsilon = 1e-15;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    if (std::abs(d) < tiny)
        d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 10'000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + aa * d;
        d = std::abs(d) < tiny ? tiny : d;
        c = 1 + aa / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + aa * d;
        d = std::abs(d) < tiny ? tiny : d;
        c = 1 + aa / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::abs(step - 1) < epsilon)
            break;
    }
    return h;
}

}  // namespace

double IncompleteBeta(double a, double b, double x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // x^a·(1−x)^b / B(a, b), computed in logarithms so large a and b do not overflow.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // Past (a+1)/(a+b+2) the symmetry I_x(a, b) = 1 − I_{1−x}(b, a) is used, so the fraction
    // always gets the side where it converges.
    if (x < (a + 1) / (a + b + 2))
        return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

double StudentUpperTail(double t, double df) {
    // The beta value is the two-sided P(|T| > t), and half of it is one tail. At t = 0, x = 1
    // gives 0.5.
    const double tail = 0.5 * IncompleteBeta(df / 2, 0.5, df / (df + t * t));
    return t >= 0 ? tail : 1 - tail;
}

double FisherCdf(double f, double d1, double d2) {
    if (f <= 0)
        return 0;
    return IncompleteBeta(d1 / 2, d2 / 2, d1 * f / (d1 * f + d2));
}

double FisherQuantile(double probability, double d1, double d2) {
    double low = 0, high = 1;
    // Doubles the upper bound until it holds the probability (stopping at 1e12), then bisects up
    // to 200 times or until the width falls below 1e-12 of the bound.
    while (FisherCdf(high, d1, d2) < probability && high < 1e12)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double mid = (low + high) / 2;
        (FisherCdf(mid, d1, d2) < probability ? low : high) = mid;
    }
    return (low + high) / 2;
}

double NormalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

}  // namespace hokc
