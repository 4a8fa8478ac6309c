// The gamma function and its relatives in double precision.
//
// Whole and half-whole arguments below 171 come from tables of n!, ln n!,
// Gamma(n + 0.5) and ln Gamma(n + 0.5) for n = 0 to 170, built once on first
// use (thread-safe) and never changed afterwards; an argument within 2^-50
// above a whole or half-whole number counts as that number. Every other
// positive argument is computed by a Lanczos approximation (so is one within
// 2^-50 above 0, which has no table entry). logGamma and Gamma are defined
// for x > 0 only: they give +infinity at 0 and NaN below 0 or for NaN.
#pragma once

// ln Gamma(x) for x > 0.
double logGamma(double x);
// Gamma(x) for x > 0.
double Gamma(double x);
// The lower incomplete gamma function gamma(a, x) (power series).
double lowerGamma(double a, double x);
// The upper incomplete gamma function Gamma(a, x) (continued fraction).
double upperGamma(double a, double x);
// The regularized lower function P(a, x) = gamma(a, x) / Gamma(a).
double GammaP(double a, double x);
// The regularized upper function Q(a, x) = 1 - P(a, x).
double GammaQ(double a, double x);
// The density at x of the gamma distribution with shape k and scale theta.
double Gammapdf(double x, double k, double theta);
