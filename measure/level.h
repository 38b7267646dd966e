#pragma once
// Level words: the 12-bit points of every curve, their display words in a
// zoomed pane, their conversion into the physical unit of a channel, the
// curve identifiers of the graph code and the output voltage of an
// attenuation.

#include <cstdint>
#include <string>

// A curve point: a 16-bit integer holding a level from 0 to 4095. On a dB
// channel 4096 units span 80 dB (51.2 units per dB); on channel C a
// logarithmic curve spans 50 dB re 1 ohm and a linear one 50, 500 or 5000 ohm.
using LevelWord = int16_t;

constexpr LevelWord kLevelMin = 0;         // bottom; an upper limit after a reset
constexpr LevelWord kLevelMax = 4095;      // top; a lower limit after a reset
constexpr LevelWord kMasterNeutral = 2047; // neutral value of difference curves
constexpr LevelWord kCompNeutral = 2560;   // neutral value of the compensation curve
constexpr double kUnitsPerDb = 51.2;       // stored dB curve: 4096 units = 80 dB

// The one clamp of every write of a level word: limits to 0..4095.
LevelWord ClampLevelWord(int64_t value);
// A computed level: truncated toward zero, then clamped to 0..4095; NaN is 0.
LevelWord LevelWordFromDouble(double value);

// Full-scale volts of the 18 input ranges (index = the channel's gain word).
constexpr int kInputRanges = 18;
extern const double g_RangeFullScale[kInputRanges];
// Top of the input ranges in dBV; range 17 reads entry 18, the filter gain
// adds 4 to the index (20 dB lower).
constexpr int kInputRangeTops = 23;
extern const int kInputRangeTopDbv[kInputRangeTops];

// Span in dB of a pane of a dB channel by display range R (0..7): 80 - 10 R.
int DbSpan(int range);
// Span of a pane of channel C (dBR, or decades of ohm) by R (0..4): 50 - 10 R.
int ImpedanceSpan(int range);

// The display range R and window W of a channel as the conversions use them:
// R limited to the span table of the channel's kind (0..7, channel C 0..4),
// W limited to 0..R.
int EffectiveDisplayRange(int system, int channel);
int EffectiveDisplayWindow(int system, int channel);

// The impedance decade M of channel C: from the sense-resistor code in
// voltage drive (<=19: 0, 20..199: 1, >=200: 2), g_CurGain / 3 in current drive.
int ImpedanceDecade(int system);

// True when the channel is channel B or D shown relative to its filter
// (display code 1: dB, 2: percent).
bool IsRelativeDisplay(int system, int channel);
// True when channel B's or D's +20 dB filter gain is on.
bool FilterGainOn(int system, int channel);

// The curve identifiers of the renderer, the legend, the curve selection and
// the graph commands.
enum class CurveId : int16_t {
  Data = 0,
  Upper = 1,
  Lower = 2,
  DataSel = 3,
  Comp = 5,
  ConvertData = 6,   // targets of the curve-convert operations
  ConvertUpper = 7,
  ConvertLower = 8,
  Min = 9,
  Ave = 10,
  Max = 11,
  Master = 12,
  MasterComp = 13,
  PlusStd = 14,
  MinusStd = 15,
  CompressOut = 16,
  UpperTol = 17,
  LowerTol = 18,
  User = 19,
  Upper2 = 20,
  Lower2 = 21,
  Upper3 = 22,
  Lower3 = 23,
  // Further addresses of the statistics curves: 24..28 and 29..33 stand for
  // the minimum, mean, maximum, mean + k sigma and mean - k sigma.
  MinAlias1 = 24,
  AveAlias1 = 25,
  MaxAlias1 = 26,
  PlusStdAlias1 = 27,
  MinusStdAlias1 = 28,
  MinAlias2 = 29,
  AveAlias2 = 30,
  MaxAlias2 = 31,
  PlusStdAlias2 = 32,
  MinusStdAlias2 = 33,
  MasterTest = 34,
};

// The id a statistics alias (24..33) stands for (9, 10, 11, 14 or 15); every
// other id unchanged.
int CanonicalCurveId(int id);

// The legend text of a curve for channel 0..3, or "" when the curve has none.
// The sigma curves read k from the first character of the sigma-factor
// setting ('5', '4', '3', otherwise 2).
std::string CurveLegendText(int id, int channel);

// The display word of stored word w in the pane of the channel, by the
// channel's display range and window; the compress-output curve (id 16) is
// drawn upside down. Truncated toward zero, clamped to 0..4095.
LevelWord StoredToDisplayWord(int channel, int w, int system, int curveId = 0);

// A display word of the channel (0..3) in its unit: volts or dBV, dB SPL,
// dB or percent relative, dB of a gain-adjusted channel, ohm or dBR on
// channel C. Reads the channel's current display range and window; a stored
// word converts with both at 0.
double LevelToUnit(int channel, int16_t d, int system);

// The output voltage that an attenuation (0.01 dB) below the output
// reference stands for.
double ZeroDbVolts(int16_t attenuation);
