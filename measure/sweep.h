#pragma once
// The sweep of a test system: the frequency of every sweep point (the x axis
// of every curve of that system), the generator timing derived from the
// sweep and delay times, and the measurement filters of channels B and D.

#include <cstdint>

#include "data/setup_arrays.h"

constexpr int kMaxSweepPoints = 250;
constexpr int kGeneratorTable = 500;
constexpr int kMaxSweepFreq = 40000;

// Frequency in Hz of every sweep point, one row per test system; the entries
// past the type's point count are 0.
extern float g_SweepFreq[kSystems][kMaxSweepPoints];

// The generator set-up: two sweeps, always set alike.
struct SweepGenerator {
  struct Sweep {
    int32_t startFreq;
    int32_t stopFreq;
    int32_t points;
    int32_t enabled;
    float freq[kGeneratorTable];      // frequency of each point (first N used)
    int32_t position[kGeneratorTable]; // cumulative sample position at the end of each point
  };
  int32_t maxFreq;
  int32_t system;        // the system last set up
  int32_t delaySamples;
  int32_t sampleCounter;
  Sweep sweep[2];
  float duration;        // seconds
  int32_t totalSamples;
  int32_t extraSamples;  // added by the minimum length of a point
};
extern SweepGenerator g_SweepGen;

// Gain and coefficients of one designed filter (the layout of
// fid_design_coef: two denominator coefficients per second-order section).
struct LowPassCoef {
  double gain;
  double coef[4];
};
struct HighPassCoef {
  double gain;
  double coef[12];
};
constexpr int kFilteredChannels = 2;  // B and D
extern LowPassCoef g_LowPassCoef;
// Per test system, per filtered channel (0: B, 1: D) and per sweep point.
extern HighPassCoef g_HighPassCoef[kSystems][kFilteredChannels][kMaxSweepPoints];

// Sets up the sweep of system s from start S to stop E Hz with N points and
// fills row s of g_SweepFreq. 0 on success; 1 when the sweep is rejected
// (S < 5, E > 40000, S >= E, N outside 2..250, or s not a system), the row
// then all zero.
int init_osc_PC_setup(int s, int32_t startFreq, int32_t stopFreq, int32_t points);
// The two steps of the set-up, on g_SweepGen.
void BuildSweepFrequencies();
void BuildSweepTiming();
// Designs the input low-pass and the high-pass of every point of channels B
// and D of system s, after its sweep is set up.
void DesignFilters(int s);

// Highest cut-off of a high-pass at the sample rate; 0 when there is no limit.
double HighPassCutoffLimit(uint32_t sampleRate);

// The set-up every loader of a type runs: when start, stop and points of
// system s are all above 0, sets up its sweep (a rejected sweep is fatal:
// "-osc 1, ERROR: in init_osc_PC_setup") and designs its filters.
void SetUpSystemSweep(int s);

// Program-start values: all tables and coefficients zero.
void ResetSweepState();
