/*
 * Converts level words between the stored scale, the displayed window and physical units, and
 * supplies the legend texts of the curves. StoredToDisplayWord stretches the visible part of the
 * stored scale over the full word range, and LevelToUnit turns such a display word into volts,
 * ohms, dB or percent. Both take range and window from the same clamping helpers, so they agree on
 * the visible section. Setup words are clamped before they index a table.
 */
#include "measure/level.h"

#include <algorithm>
#include <cmath>

#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"

// Full scale in volts by gain word, from 100 V down to 3.16 mV.
const double g_RangeFullScale[kInputRanges] = {100,  50,   31.6, 20,   10,   5,    3.16, 2,    1,
                                               0.5,  0.316, 0.2, 0.1,  0.05, 0.0316, 0.02, 0.01, 0.00316};

// The same scales in dBV, so 100 V is 40. Entry 17 (-46) has no gain word of its own, and the last
// entries serve the filter gain; InputTopIndex handles both.
const int kInputRangeTopDbv[kInputRangeTops] = {40,  34,  30,  26,  20,  14,  10,  6,   0,   -6,  -10, -14,
                                                -20, -26, -30, -34, -40, -46, -50, -54, -60, -66, -70};

namespace {

constexpr int kChannelC = 2;
constexpr int kMaxDbRange = 7;
constexpr int kMaxImpedanceRange = 4;

int ClampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }
bool ValidChannel(int ch) { return ch >= 0 && ch < kChannels; }

// Top in dB of the gain-adjust list, entry k (0..25).
int GainAdjustTop(int k) {
  // The list is not monotonic: 0..17 run from 120 down to -50, 18..23 from 180 down to 130, and
  // the last two continue below -50.
  if (k <= 17) return 120 - 10 * k;
  if (k <= 23) return 180 - 10 * (k - 18);
  return k == 24 ? -60 : -70;
}

// The entry 20 dB lower than entry k, taken with the filter gain on.
int GainAdjustFilterIndex(int k) {
  // Two entries down are 20 dB, except where the list jumps: -40 goes to entry 24 (-60), and 140
  // goes to entry 0 (120). Entries 24 and 25 have nothing lower and stay.
  if (k <= 15) return k + 2;
  if (k == 16) return 24;
  if (k == 17) return 25;
  if (k <= 21) return k + 2;
  if (k == 22) return 0;
  if (k == 23) return 1;
  return k;
}

// Index into the input-range tops of a channel's gain word.
int InputTopIndex(int gain, bool filterGain) {
  int g = ClampInt(gain, 0, kInputRanges - 1);
  // Skips the -46 entry, so gain 17 finds its -50. Four entries further down are always 20 dB
  // lower, for example 34 to 14, and the highest index reached is 22.
  if (g == 17) g = 18;
  if (filterGain) g += 4;
  return g;
}

double Limit(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

LevelWord ClampLevelWord(int64_t value) {
  return static_cast<LevelWord>(std::clamp<int64_t>(value, kLevelMin, kLevelMax));
}

LevelWord LevelWordFromDouble(double value) {
  // NaN fails both comparisons below and would reach the integer cast, whose result is then
  // undefined.
  if (std::isnan(value)) return kLevelMin;
  if (value <= kLevelMin) return kLevelMin;
  if (value >= kLevelMax) return kLevelMax;
  return static_cast<LevelWord>(std::trunc(value));
}

// Never less than 10, so callers can divide by it.
int DbSpan(int range) { return 80 - 10 * ClampInt(range, 0, kMaxDbRange); }

int ImpedanceSpan(int range) { return 50 - 10 * ClampInt(range, 0, kMaxImpedanceRange); }

int EffectiveDisplayRange(int system, int channel) {
  if (!ValidSystem(system) || !ValidChannel(channel)) return 0;
  const int top = channel == kChannelC ? kMaxImpedanceRange : kMaxDbRange;
  return ClampInt(g_ChDispR[system][channel], 0, top);
}

int EffectiveDisplayWindow(int system, int channel) {
  if (!ValidSystem(system) || !ValidChannel(channel)) return 0;
  // The window cannot exceed the range, which keeps the visible section inside the stored scale:
  // range 2 shows 60 of 80 dB and leaves two shifts of 10 dB.
  return ClampInt(g_ChDispWin[system][channel], 0, EffectiveDisplayRange(system, channel));
}

int ImpedanceDecade(int system) {
  if (!ValidSystem(system)) return 0;
  // In mode 1 three successive gains share a decade, so g_CurGain 4 gives 1. Otherwise the gain
  // word of channel C decides, with steps at 20 and 200.
  if (g_CurrentMode == 1) return ClampInt(g_CurGain / 3, 0, 2);
  const int code = g_ChGain[system][kChannelC];
  if (code <= 19) return 0;
  if (code <= 199) return 1;
  return 2;
}

bool IsRelativeDisplay(int system, int channel) {
  if (!ValidSystem(system)) return false;
  if (channel == 1) return g_F2Disp[system] == 1 || g_F2Disp[system] == 2;
  if (channel == 3) return g_F4Disp[system] == 1 || g_F4Disp[system] == 2;
  return false;
}

bool FilterGainOn(int system, int channel) {
  if (!ValidSystem(system)) return false;
  if (channel == 1) return g_F2Gain[system] == 1;
  if (channel == 3) return g_F4Gain[system] == 1;
  return false;
}

int CanonicalCurveId(int id) {
  if (id >= 24 && id <= 33) {
    static const int kBase[5] = {9, 10, 11, 14, 15};
    // Two runs of five ids fold onto the same base curves: 24 and 29 both become 9, and 31 becomes
    // 11.
    return kBase[(id - 24) % 5];
  }
  return id;
}

std::string CurveLegendText(int id, int channel) {
  const char letter = static_cast<char>('A' + ClampInt(channel, 0, kChannels - 1));
  const char* format = nullptr;
  switch (CanonicalCurveId(id)) {
    case 1: format = "Ch %c Upper "; break;
    case 2: format = "Ch %c Lower "; break;
    case 3: format = "Ch %c Data  "; break;
    case 5: format = "Ch %c Comp. "; break;
    case 9: format = "Ch %c Min.  "; break;
    case 10: format = "Ch %c Ave.  "; break;
    case 11: format = "Ch %c Max.  "; break;
    case 12: format = "Ch %c Mast. "; break;
    case 13: format = "Ch %c M-co. "; break;
    case 14: format = "Ch %c +%cSTD "; break;
    case 15: format = "Ch %c -%cSTD "; break;
    case 19: format = "Ch %c User  "; break;
    case 20: format = "Ch %c Up. 2 "; break;
    case 21: format = "Ch %c Low 2 "; break;
    case 22: format = "Ch %c Up. 3 "; break;
    case 23: format = "Ch %c Low 3 "; break;
    default: return std::string();
  }
  const char k0 = g_SwConfig[SwConfig::SigmaFactor][0];
  // A setting other than 3, 4 or 5 counts as 2. Id 14 on channel 1 with '3' gives "Ch B +3STD ".
  const char k = (k0 == '5' || k0 == '4' || k0 == '3') ? k0 : '2';
  // The first "%c" is the channel letter, a second one the sigma factor.
  std::string text(format);
  const char fill[2] = {letter, k};
  for (int i = 0; i < 2; ++i) {
    const auto at = text.find("%c");
    if (at == std::string::npos) break;
    text.replace(at, 2, 1, fill[i]);
  }
  return text;
}

LevelWord StoredToDisplayWord(int channel, int w, int system, int curveId) {
  if (!ValidSystem(system) || !ValidChannel(channel)) return ClampLevelWord(w);
  const int r = EffectiveDisplayRange(system, channel);
  const int win = EffectiveDisplayWindow(system, channel);
  const bool linear = g_ChLinLog[system][channel] != 0;
  const bool compressOut = curveId == static_cast<int>(CurveId::CompressOut);
  if (channel == kChannelC) {
    const int span = ImpedanceSpan(r);
    if (linear) {
      // 819.2 words are 10 of the 50 units of the stored scale. The compress output curve is
      // mirrored, so its word 0 appears at 4095.
      double d = (w - 819.2 * (r - win)) * 50.0 / span;
      if (compressOut) d = 4095.0 - d;
      return LevelWordFromDouble(d);
    }
    // Integer arithmetic: C++ division truncates toward zero.
    return ClampLevelWord(static_cast<int64_t>(w + 819 * (win - r)) * 50 / span);
  }
  if (linear) return ClampLevelWord(compressOut ? 4095 - static_cast<int64_t>(w) : w);
  const int span = DbSpan(r);
  if (compressOut) return LevelWordFromDouble(4095.0 - w * 80.0 / span);
  // 512 words are 10 dB. With range 2 and window 1, word 512 maps to 0 and 2048 to 1536 * 80 / 60
  // = 2048. The 64-bit product is clamped afterwards, so words outside the window stick to its
  // edge.
  return ClampLevelWord(static_cast<int64_t>(w - 512 * (r - win)) * 80 / span);
}

double LevelToUnit(int channel, int16_t d, int system) {
  if (!ValidSystem(system) || !ValidChannel(channel)) return 0.0;
  const int r = EffectiveDisplayRange(system, channel);
  const int win = EffectiveDisplayWindow(system, channel);
  const bool filterGain = FilterGainOn(system, channel);
  const double frac = d / 4096.0;

  if (g_ChLinLog[system][channel] != 0) {
    if (channel == kChannelC) {
      // Decade 1, range 2, window 1 and word 2048 give 10 * (10 + 30 * 0.5) = 250 ohm.
      const double ohm = std::pow(10.0, ImpedanceDecade(system)) * (10.0 * (r - win) + ImpedanceSpan(r) * frac);
      return Limit(ohm, 0.0, 5000.0);
    }
    const int g = ClampInt(g_ChGain[system][channel], 0, kInputRanges - 1);
    return Limit(g_RangeFullScale[g] * frac, 0.0, 100.0);
  }
  if (channel == kChannelC) {
    const double dbr = 10.0 * ImpedanceDecade(system) + 10.0 * (r - win) + ImpedanceSpan(r) * frac;
    return Limit(dbr, 0.0, 70.0);
  }

  const int span = DbSpan(r);
  if (IsRelativeDisplay(system, channel)) {
    const double x = Limit(-10.0 * win - span + span * frac, -80.0, 0.0);
    const int code = channel == 1 ? g_F2Disp[system] : g_F4Disp[system];
    // Display code 1 returns the dB value; code 2 converts it to percent, so -40 dB becomes 1.
    return code == 1 ? x : 100.0 * std::pow(10.0, x / 20.0);
  }
  if (g_ChSpl[system][channel] == 1) {
    const double top = 210.0 - 10.0 * g_SplRange[system][channel] - 10.0 * win - (filterGain ? 20.0 : 0.0);
    return Limit(top - span + span * frac, filterGain ? -40.0 : -20.0, 210.0);
  }

  // The two dB rows keep every level of their stored scale (top - 80 .. top)
  // readable even where it lies beyond the usual readout limits: the
  // gain-adjust tops of 130..180 dB and the bottom of the 3.16 mV range.
  double rangeTop;
  double lo;
  double hi;
  if (g_SplGain[system][channel] != 0) {
    // The setup word counts from 1 because 0 means that no gain adjustment is set.
    int k = ClampInt(g_SplGain[system][channel] - 1, 0, 25);
    if (filterGain) k = GainAdjustFilterIndex(k);
    rangeTop = GainAdjustTop(k);
    lo = filterGain ? -140.0 : -120.0;
    hi = 120.0;
  } else {
    rangeTop = kInputRangeTopDbv[InputTopIndex(g_ChGain[system][channel], filterGain)];
    lo = filterGain ? -140.0 : -120.0;
    hi = 40.0;
  }
  // Uses the top before the window shift, so the limits do not move with the window. A top of -50
  // lowers the limit from -120 to -130.
  lo = std::min(lo, rangeTop - 80.0);
  hi = std::max(hi, rangeTop);
  const double top = rangeTop - 10.0 * win;
  return Limit(top - span + span * frac, lo, hi);
}

double ZeroDbVolts(int16_t attenuation) {
  double reference = 15.0;
  if (g_OutputRefVolts == 20.0) reference = 20.0;
  else if (g_OutputRefVolts == 5.0) reference = 5.0;
  // An amplifier voltage between the two bounds overrides the reference chosen above.
  if (g_AmpOutputVolts > 0.3 && g_AmpOutputVolts < 101.0) reference = static_cast<float>(g_AmpOutputVolts);
  // Attenuation is in hundredths of a dB: 15 V with 600 gives about 7.52 V.
  return reference / std::pow(10.0, attenuation / 2000.0);
}
