#pragma once
// Butterworth filter design by the bilinear transform with prewarping.
//
// A design of even order N is a cascade of N/2 second-order sections
//   H_k(z) = b0_k (1 + c1 z^-1 + z^-2) / (1 + a1_k z^-1 + a2_k z^-2)
// with c1 = +2 for a low-pass (both zeros at z = -1) and -2 for a high-pass
// (both zeros at z = 1). The coefficient array holds a1_k, a2_k of every
// section in turn (N numbers); the gain is the product of the b0_k, so the
// pass band has unity gain and the cut-off lies at -3.01 dB.

#include <vector>

struct ButterworthSection {
  double b0, b1, b2;  // numerator
  double a1, a2;      // denominator, a0 = 1
};

// The sections of an N-th order Butterworth low-pass or high-pass with
// cut-off fc at sample rate fs. Empty when N is not even and 2..24, or fc is
// not strictly between 0 and fs/2.
std::vector<ButterworthSection> DesignButterworth(bool highPass, int order, double fs, double fc);

// The filter-design entry of the measurement set-up: designs the filter that
// the design string names ("Lp" low-pass or "Hp" high-pass, "Bu" Butterworth,
// then the order, e.g. "LpBu4", "HpBu8", "HpBu12") at frequency freq1 (freq2
// is not used by these kinds), fills coef with the n_coef denominator
// coefficients and returns the gain. A design string it does not know, a count that is
// not the order, or a frequency outside (0, rate/2) fills coef with zeros and
// returns 0.
double fid_design_coef(double* coef, int n_coef, const char* spec, double rate, double freq1, double freq2);
