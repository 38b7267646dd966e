#pragma once
// The measuring station at its start state, for the test fixtures and the
// benchmarks of the acquisition, the evaluation, the test cycle and the graphs.

// The tables closed and forgotten, every set-up array, configuration value,
// curve record state, the microphone calibration and every measurement state
// (sweep, curve arithmetic, evaluation) at its start value; the sample rate
// is 48000 Hz. The work buffers are left as they are.
void ResetStationState();

// Every set-up array, configuration value and curve record state, the
// measurement, renderer, graph and graph command states at their start
// values: the station the graph views draw in. The work buffers are left as
// they are.
void ResetGraphViewState();

// The points and frequency range of system s (a type of `points` points).
void SetSweepRange(int s, int points, int start = 20, int end = 20000);

// Sets up system s with a logarithmic sweep from start to end Hz with the
// given points; the result of the sweep set-up, 0 when it succeeded.
int SetUpLogSweep(int s, int points, int start = 20, int end = 20000);
