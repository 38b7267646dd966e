/*
 * Loads correction tables for two microphones and applies them to curves of level words from 0 to
 * 4095. A table is filled only when its switch is on, and a frequency of zero marks its end, so a
 * cleared table counts as not loaded. Applying picks the table by each channel's multiplexer
 * setting and looks up one correction per frequency point. Reading has to come first, because
 * without a loaded table the curves stay unchanged.
 */
#include "data/mic_calibration.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "app/host/ui_host.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"

float g_MicCalFreq[2][kMicCalPoints]{};
float g_MicCalDb[2][kMicCalPoints]{};
float g_MicRefLevel[2]{};

namespace {

float ParseFloat(const std::string& word) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // std::from_chars accepts a minus sign but no leading plus, so the plus is skipped here.
  if (first != last && *first == '+') ++first;
  double v = 0.0;
  auto res = std::from_chars(first, last, v);
  if (res.ec != std::errc()) return 0.0f;
  return static_cast<float>(v);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Empty lines are kept because the caller finds the switch by its line position.
    lines.push_back(line);
  }
  return lines;
}

// The number of points of the microphone's table.
int LoadedPoints(int mic) {
  // Counting stops at the first frequency that is not positive: 100, 200, 0, 400 makes two points.
  int n = 0;
  while (n < kMicCalPoints && g_MicCalFreq[mic][n] > 0.0f) ++n;
  return n;
}

}  // namespace

std::string MicOrgFile(int mic) { return mic == 0 ? "MicOrg1.txt" : "MicOrg2.txt"; }
std::string MicCalTableFile(int mic) { return mic == 0 ? "MicCalTable1.txt" : "MicCalTable2.txt"; }

int ReadMicCalibration(int mic) {
  if (mic > 1 || mic < 0) return 1;
  // Clearing before the switch is read makes a microphone that is now off lose its earlier table.
  std::memset(g_MicCalFreq[mic], 0, sizeof(g_MicCalFreq[mic]));
  std::memset(g_MicCalDb[mic], 0, sizeof(g_MicCalDb[mic]));

  std::string org;
  if (!ReadWholeFile(AppFilePath(MicOrgFile(mic)), org)) return 0;
  // The file holds the path on its first line and the switch on the second,
  // so a path with blanks does not shift the switch.
  std::vector<std::string> lines = Lines(org);
  std::string sw = lines.size() >= 2 ? lines[1] : std::string();
  size_t start = sw.find_first_not_of(" \t");
  sw = start == std::string::npos ? std::string() : sw.substr(start);
  bool on = sw.size() >= 2 && (sw[0] == 'O' || sw[0] == 'o') && (sw[1] == 'N' || sw[1] == 'n');
  if (!on) return 0;

  // This level stands unless a row starting with "*" in the table replaces it.
  g_MicRefLevel[mic] = -40.0f;
  std::string table;
  if (!ReadWholeFile(AppFilePath(MicCalTableFile(mic)), table)) {
    ShowWarning(nullptr, "Microphone " + std::to_string(mic + 1) + " calibration is ON but its table " +
                             MicCalTableFile(mic) + " is missing: no correction is applied.");
    return 1;
  }

  std::istringstream in(table);
  std::string a, b;
  int n = 0;
  while (n < kMicCalPoints && (in >> a >> b)) {
    if (a.size() > 10) a.resize(10);
    if (b.size() > 8) b.resize(8);
    if (a[0] == '*') {
      // A "*" row sets the reference level and takes no table slot, since continue skips the
      // increment of n.
      g_MicRefLevel[mic] = ParseFloat(b);
      continue;
    }
    g_MicCalFreq[mic][n] = ParseFloat(a);
    g_MicCalDb[mic][n] = ParseFloat(b);
    ++n;
  }
  return 0;
}

bool MicTableLoaded(int mic) { return mic >= 0 && mic <= 1 && g_MicCalFreq[mic][0] > 0.0f; }

// Returns the value of the first point at or above the frequency, without interpolation: with
// points at 100, 200 and 400, 150 takes the value at 200, and 500 stays on the last. The caller's
// index only moves forward, so it must start at 0 and the frequencies must ascend.
float MicCorrectionAt(int mic, float frequency, int& index) {
  const int points = LoadedPoints(mic);
  if (points == 0) return 0.0f;
  while (index < points - 1 && g_MicCalFreq[mic][index] < frequency) ++index;
  return g_MicCalDb[mic][index];
}

int16_t CorrectLevelWord(int16_t word, float db, bool linear, bool spl) {
  long v = word;
  if (!linear) {
    // Logarithmic words have 4096 steps per 80 dB, so 6 dB adds 307. With spl set the correction
    // is left out.
    if (!spl) v += static_cast<long>(std::trunc(static_cast<double>(db) * 4096.0 / 80.0));
  } else {
    // Linear words are scaled by the dB ratio and rounded up: 1000 with 6 dB becomes 1996.
    v = static_cast<long>(std::ceil(static_cast<double>(word) * std::pow(10.0, static_cast<double>(db) / 20.0)));
  }
  // Limiting happens while the value is still a long, before narrowing to 16 bits could wrap it.
  if (v < 0) v = 0;
  if (v > 4095) v = 4095;
  return static_cast<int16_t>(v);
}

void ApplyMicCalibrationTo(int16_t* const curves[4], const float* freq, int pointCount, int system) {
  const bool loaded[2] = {MicTableLoaded(0), MicTableLoaded(1)};
  if (!loaded[0] && !loaded[1]) return;
  int index[2] = {0, 0};
  static constexpr int kCorrected[3] = {0, 1, 3};  // A, B, D; C is the impedance channel
  for (int p = 0; p < pointCount; ++p) {
    // Both corrections are found once per point, so channels on the same microphone share one
    // value and one index step.
    float corr[2] = {0.0f, 0.0f};
    for (int m = 0; m < 2; ++m)
      if (loaded[m]) corr[m] = MicCorrectionAt(m, freq[p], index[m]);
    for (int ch : kCorrected) {
      if (!curves[ch]) continue;
      const int mux = g_ChMux[system][ch];
      int mic = mux == 11 ? 0 : (mux == 12 ? 1 : -1);
      if (mic < 0 || !loaded[mic]) continue;
      curves[ch][p] = CorrectLevelWord(curves[ch][p], corr[mic], g_ChLinLog[system][ch] != 0, g_ChSpl[system][ch] != 0);
    }
  }
}

void ResetMicCalibration() {
  std::memset(g_MicCalFreq, 0, sizeof(g_MicCalFreq));
  std::memset(g_MicCalDb, 0, sizeof(g_MicCalDb));
  g_MicRefLevel[0] = g_MicRefLevel[1] = 0.0f;
}
