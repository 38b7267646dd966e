/*
 * Writes a small set of station files into the current folder and computes the records that go
 * with them. Configuration and text files come first; if either table already exists the work ends
 * there, otherwise two types with limits and one set of curves are stored. The same word functions
 * supply the limits and the curves, which is why the two fit each other. Everything passes through
 * the global set-up arrays and work buffers, so the buffers must be allocated and the tables open
 * before a type is written.
 */
#include "app/demo/demo_station.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "app/layer_hooks.h"
#include "measure/evaluation.h"
#include "measure/level.h"
#include "measure/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A closed-box woofer: second-order high-pass at 55 Hz (Q 0.8), second-order
// low-pass at 3 kHz (Q 0.6), 90 dB in the pass band.
double ResponseDb(double f) {
  // The frequency stays in hertz because the corner frequencies are in hertz too, and the factor 2
  // pi cancels. At 55 Hz the high-pass equals its Q of 0.8, about -1.9 dB, so the result is close
  // to 88 dB.
  const std::complex<double> s(0.0, f);
  auto hp = [&](double fc, double q) { return (s * s) / (s * s + s * fc / q + fc * fc); };
  auto lp = [&](double fc, double q) { return (fc * fc) / (s * s + s * fc / q + fc * fc); };
  return 90.0 + 20.0 * std::log10(std::abs(hp(55.0, 0.8) * lp(3000.0, 0.6)));
}

// Re 6 ohm, Qms 2.5, Qes 0.5 at 55 Hz, voice-coil inductance 0.4 mH.
double ImpedanceOhm(double f) {
  const double re = 6.0, fs0 = 55.0, qms = 2.5, qes = 0.5, le = 0.4e-3;
  const double res = re * qms / qes;
  // At resonance the imaginary part of the divisor is zero and the whole res = 6 * 2.5 / 0.5 = 30
  // ohms adds to re, giving a peak of about 36 ohms. Away from 55 Hz the term shrinks and the
  // coil's share grows with frequency.
  const std::complex<double> mot = res / std::complex<double>(1.0, qms * (f / fs0 - fs0 / f));
  return std::abs(re + mot + std::complex<double>(0.0, 2.0 * kPi * f * le));
}

int ClampWord(double w) { return ClampLevelWord(static_cast<long>(std::lround(w))); }

void WriteIfMissing(const std::string& name, const std::string& text) {
  if (fs::exists(AppFilePath(name))) return;
  WriteFileAtomically(AppFilePath(name), text);
}

void DemoSoftwareConfig() {
  ResetSwConfig();
  const std::pair<int, const char*> slots[] = {
      {SwConfig::DisplayGraphApproved, "OFF"}, {SwConfig::DisplayGraphRejected, "ON "},
      {SwConfig::StartControl, "KEY"},         {SwConfig::BeepOnReject, "ON "},
      {SwConfig::BellOnApprove, "OFF"},        {SwConfig::StoreApprovedData, "ON "},
      {SwConfig::GraphicScaleAuto, "OFF"},     {SwConfig::SpareP10, "OFF"},
      {SwConfig::Chain, "OFF"},                {SwConfig::Break, "OFF"},
      {SwConfig::StoreRejectedData, "ON "},    {SwConfig::UserId, "OFF"},
      {SwConfig::ScreenStatistics, "ON "},     {SwConfig::StatisticsInclude, "ALL "},
      {SwConfig::StoreResults, "ON "},         {SwConfig::ResultsFormat, "DBF"},
      {SwConfig::UserPassword, "OFF"},         {SwConfig::SigmaFactor, "3   "},
      {SwConfig::CancelRecord, "ON  "},        {SwConfig::ReloadStatistics, "ON "},
      {SwConfig::DisplayGraphDelay, "OFF"},    {SwConfig::BestFitReference, "AVE "},
      {SwConfig::UserLock, "OFF"},             {SwConfig::RepeatByReject, "OFF "},
  };
  for (const auto& [slot, text] : slots) SetSwSlot(slot, text);
  // These loops rely on the slots between the two named ends being numbered consecutively.
  for (int slot = SwConfig::ShowUpper; slot <= SwConfig::ShowMinusStd; ++slot) SetSwSlot(slot, "ON ");
  for (int slot = SwConfig::BestFitChannelA; slot <= SwConfig::BestFitChannelD; ++slot) SetSwSlot(slot, "ON ");
  g_ChainDelaySec = 0;
  g_AmpOutputVolts = 10.0;
  // The code is hundredths of an ohm less one: (99 + 1) / 100 = 1.00.
  g_ChGain[0][2] = g_ChGain[1][2] = 99;  // sense resistor 1 ohm
  g_SplSensitivity[0] = g_SplSensitivity[1] = 38.08;
  g_ReferencePath.clear();
  g_DataPath.clear();
  g_ResultsPath.clear();
}

const char kHelpText[] =
    "<html><head><title>DEMO-WOOFER</title></head><body>\r\n"
    "<h2>DEMO-WOOFER: 8 inch woofer in a closed box</h2>\r\n"
    "<p>Place the unit in the test box, connect the terminals (red = +) and press <b>1</b>.</p>\r\n"
    "<p>Tested: frequency response (channel A) and impedance (channel C) against their limits, and the polarity.</p>\r\n"
    "</body></html>\r\n";

// One demonstration type: channel A (response) and C (impedance) on, the
// polarity test on; its limits follow the demonstration curves by the bands.
bool WriteDemoType(const char* name, const char* memo, double lowShiftDb, double bandLowDb, double bandHighDb,
                   bool help) {
  // The defaults go in first, as the lines below override only some of the fields.
  SetDefaultSetup();
  // The name is padded with blanks or cut to 12 characters, so "DEMO-WOOFER" gets one trailing
  // blank.
  std::snprintf(g_TypeName[0], sizeof g_TypeName[0], "%-12.12s", name);
  std::snprintf(g_Memo[0], sizeof g_Memo[0], "%.27s", memo);
  g_Points[0] = 250;
  g_StartFreq[0] = 20;
  g_EndFreq[0] = 20000;
  g_ChValid[0][0] = 1;
  g_ChValid[0][1] = 0;
  g_ChValid[0][2] = 1;
  g_ChValid[0][3] = 0;
  g_ChMux[0][0] = 13;
  g_ChLinLog[0][0] = 0;
  g_ChLinLog[0][2] = 0;
  g_ChSpl[0][0] = 0;
  g_PulsOn[0] = 1;
  g_PulsPp[0] = 0;
  if (help) std::snprintf(g_HelpFile[0], sizeof g_HelpFile[0], "%s", "DEMO-WOOFER.htm");
  else g_HelpFile[0][0] = '\0';
  if (WriteSetupRecord(g_dbSetup) != 0) return false;

  // The limits below read g_SweepFreq, so the sweep is set up once the points and the frequency
  // range are in place.
  SetUpSystemSweep(0);
  const int n = g_Points[0];
  for (int ch = 0; ch < kChannels; ++ch) {
    int16_t* up = upper_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow;
    int16_t* lo = lower_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow;
    // The whole row is opened to 0..4095 first. The channels that are off and the places past the
    // last point keep these widest limits.
    for (int i = 0; i < WorkBuffers::kRow; ++i) {
      up[i] = 4095;
      lo[i] = 0;
    }
    if (ch != 0 && ch != 2) continue;
    for (int i = 0; i < n; ++i) {
      const double f = g_SweepFreq[0][i];
      const double word = ch == 0 ? DemoResponseWord(f) : DemoImpedanceWord(f);
      const double perDb = ch == 0 ? 4096.0 / 80.0 : 4096.0 / 50.0;
      const double band = f < 100.0 ? bandLowDb : bandHighDb;
      // Only the response is raised, and only below 100 Hz. For DEMO-TIGHT the centre moves up 4
      // dB (4 * 51.2 = 204.8 words) with a band of 1 dB, so the lower limit lies about 3 dB above
      // the curve and the curve fails there.
      const double centre = word + (ch == 0 && f < 100.0 ? lowShiftDb * perDb : 0.0);
      up[i] = static_cast<int16_t>(ClampWord(centre + band * perDb));
      lo[i] = static_cast<int16_t>(ClampWord(centre - band * perDb));
    }
  }
  return WriteLimitCurves() == 0;
}

// The stored channel C is the voltage across the sense resistor, which the
// evaluation turns into the impedance: the word whose conversion comes
// closest to each impedance word, found with the evaluation's own conversion
// (for the type's output level and input range, which are in the arrays).
std::vector<int> ImpedanceConversionTable() {
  std::vector<int> converted(4096);
  int16_t* c = input_data + 2 * WorkBuffers::kInputRow;
  const int16_t points = g_Points[0];
  // The words 0..4095 are converted in place in batches of 250, so the point count is borrowed and
  // restored below. The last batch starts at 4000 and holds 96 real words; its remainder is padded
  // with 4095 and not copied out.
  g_Points[0] = 250;
  for (int start = 0; start < 4096; start += 250) {
    for (int i = 0; i < 250; ++i) c[i] = static_cast<int16_t>(std::min(start + i, 4095));
    ComputeImpedanceVoltageDrive(0);
    for (int i = 0; i < 250 && start + i < 4096; ++i) converted[start + i] = c[i];
  }
  g_Points[0] = points;
  return converted;
}

// Searches the whole table rather than assuming that it rises steadily. The strict comparison
// keeps the lowest word when two are equally close.
int SenseVoltageWord(const std::vector<int>& converted, int impedanceWord) {
  int best = 0;
  for (int w = 1; w < 4096; ++w)
    if (std::abs(converted[w] - impedanceWord) < std::abs(converted[best] - impedanceWord)) best = w;
  return best;
}

bool WriteDemoCurves() {
  SetUpSystemSweep(0);
  // The arrays still hold DEMO-TIGHT, the type written last, and the conversion depends on the
  // type in them.
  if (SeekAndReadSetup(g_dbSetup, "DEMO-WOOFER", 0) != 0) return false;
  const std::vector<int> converted = ImpedanceConversionTable();
  // Fills the full row, not just the type's points. Channels B and D get a flat line at half of
  // 4096.
  for (int i = 0; i < WorkBuffers::kRow; ++i) {
    const double f = g_SweepFreq[0][i];
    demo_data[0 * WorkBuffers::kRow + i] = static_cast<int16_t>(DemoResponseWord(f));
    demo_data[1 * WorkBuffers::kRow + i] = static_cast<int16_t>(2048);
    demo_data[2 * WorkBuffers::kRow + i] = static_cast<int16_t>(SenseVoltageWord(converted, DemoImpedanceWord(f)));
    demo_data[3 * WorkBuffers::kRow + i] = static_cast<int16_t>(2048);
    demo_data[4 * WorkBuffers::kRow + i] = static_cast<int16_t>(DemoPulseWord(i));
  }
  const char* names[] = {"DEMO0", "DEMO1", "DEMO2", "DEMO3"};
  for (int ch = 0; ch < 4; ++ch)
    if (WriteCurveRecord(names[ch], ch, kCurveDemoA + ch) != 0) return false;
  if (WriteCurveRecord("DEMO4", 4, kCurveDemoPulse) != 0) return false;  // pulse row 4
  return d4flush(g_dbCurve) == 0;
}

}  // namespace

// Word 0 stands for 40 dB and each dB is 51.2 words, so the 90 dB pass band lies at 50 * 51.2 =
// 2560.
int DemoResponseWord(double f) { return ClampWord((ResponseDb(f) - 40.0) * 4096.0 / 80.0); }

// For 6 ohms: 20 * log10(6) = 15.56 dB, less 10 is 5.56 dB, times 81.92 words per dB gives 456.
int DemoImpedanceWord(double f) {
  // The impedance channel with the 1 ohm sense resistor spans 50 dB from
  // 10 dB re 1 ohm.
  return ClampWord((20.0 * std::log10(ImpedanceOhm(f)) - 10.0) * 4096.0 / 50.0);
}

int DemoPulseWord(int i) {
  // A positive pulse: the peak comes before the trough, then it dies away.
  const double t = i;
  // The pulse rests at 2047, peaks near sample 20 at about 3642 and dips near sample 34 to about
  // 1347.
  double v = 0.0;
  if (t >= 10) v = 1600.0 * std::exp(-(t - 20.0) * (t - 20.0) / 18.0) - 700.0 * std::exp(-(t - 34.0) * (t - 34.0) / 40.0);
  return ClampWord(2047.0 + v);
}

bool MakeDemoStation(std::string& message) {
  InstallLayerHooks();
  g_StartFolder = fs::current_path().string();
  if (!fs::exists(AppFilePath("ORV6-SW.CFG"))) {
    DemoSoftwareConfig();
    WriteSwConfig();
  }
  WriteIfMissing("ORV6-HW.CFG", "CUR = 20\r\nZAT = 0\r\nPSW = TXT\r\n");
  WriteIfMissing("ORV6.KEY", std::string(kDemoSetupCode) + "\r\n");
  WriteIfMissing("DEMO-WOOFER.htm", kHelpText);
  // One existing table is enough to stop, with success, so that no demonstration records are added
  // to a user's own tables.
  if (fs::exists(AppFilePath("O6SETUP.DBF")) || fs::exists(AppFilePath("O6CURVE.DBF"))) return true;

  // The configuration is read back from the files, so a kept file counts as much as one just
  // written.
  ReadSwConfig();
  ReadHardwareConfig();
  AllocWorkBuffers();
  bool ok = OpenSetupDatabases() == 0;
  if (!ok) {
    message = "the demonstration tables could not be created";
  } else {
    // Each step runs only if the one before succeeded; the curves need the DEMO-WOOFER record that
    // the first call writes.
    ok = WriteDemoType("DEMO-WOOFER", "8\" woofer, closed box", 0.0, 6.0, 3.0, true) &&
         WriteDemoType("DEMO-TIGHT", "same woofer, narrow limits", 4.0, 1.0, 3.0, false) && WriteDemoCurves();
    if (!ok) message = "the demonstration type could not be written";
    // Writing the second type left its name in the array; the first type's name is put back before
    // the tables are closed.
    std::snprintf(g_TypeName[0], sizeof g_TypeName[0], "%-12.12s", "DEMO-WOOFER");
    CloseSetupDatabases();
  }
  FreeWorkBuffers();
  return ok;
}
