#pragma once
// The frequency-response correction of the two measuring microphones
// (input 11 is microphone 1, input 12 microphone 2).

#include <cstdint>
#include <string>

constexpr int kMicCalPoints = 500;

extern float g_MicCalFreq[2][kMicCalPoints];
extern float g_MicCalDb[2][kMicCalPoints];
extern float g_MicRefLevel[2];

// "MicOrg1.txt" / "MicOrg2.txt": the chosen calibration file and the switch.
std::string MicOrgFile(int mic);
// "MicCalTable1.txt" / "MicCalTable2.txt": the station's copy of the table.
std::string MicCalTableFile(int mic);

// Loads the table of microphone 0 or 1. 1 when mic is above 1 or when the
// calibration is switched on but its table file is missing (then a warning is
// shown, since the measurements would go uncorrected), else 0.
int ReadMicCalibration(int mic);

// True when the microphone's table holds points (first frequency above 0).
bool MicTableLoaded(int mic);

// The correction in dB of the microphone at a frequency: the first point at
// or above it, without interpolation; below the first point the first
// point's value, above the last loaded point the last point's value.
// Advances the caller's search index, which only moves forward.
float MicCorrectionAt(int mic, float frequency, int& index);

// Corrects one level word of a channel by dB: on a logarithmic channel that
// is not an SPL channel trunc(dB * 51.2) is added, an SPL channel is left as
// it is, on a linear channel the word is multiplied by 10^(dB/20) and rounded
// up; the result is clamped to 0..4095.
int16_t CorrectLevelWord(int16_t word, float db, bool linear, bool spl);

// Corrects the first pointCount points of channels A, B and D of the given
// curves (channel C is never corrected) whose input code is 11 or 12 and
// whose microphone has a table; freq gives the frequency of every point.
void ApplyMicCalibrationTo(int16_t* const curves[4], const float* freq, int pointCount, int system);

void ResetMicCalibration();
