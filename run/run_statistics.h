#pragma once
// The on-screen statistics of the run mode: per stage (0 the first test of a
// unit, 1 the later chain steps) and per test system the units counted,
// approved and rejected, the rejects of every test, and for seven measured
// parameters the sums from which the statistics windows compute mean, spread
// and a least-squares trend over the sample number. One snapshot undoes the
// last unit; "O6S_RUN.BIN" keeps the counters from one run to the next.
//
// The sums of sample numbers are 64-bit in memory, so they never wrap however
// long a run lasts; the file keeps 32-bit fields and gets them saturated.

#include <cstdint>
#include <string>

#include "data/setup_arrays.h"
#include "measure/evaluation.h"  // g_StatParamValue, kStatParams, kTestCount

constexpr int kStages = 2;
constexpr int kRejectTests = 28;  // g_RejectCount[..][..][i] counts test i + 1

// The parameters of the trend sums, k = 0..6.
enum StatParam : int {
  kStatLoudness = 0,
  kStatResFreq = 1,
  kStatResImpedance = 2,
  kStatZMinFreq = 3,
  kStatZMinImpedance = 4,
  kStatQ = 5,
  kStatFByQ = 6,
};

// Every counter and sum of the run statistics except the last values of the
// parameters, which live in g_StatParamValue (the evaluation sets three of
// them). Indexed [stage][system] unless said otherwise.
struct RunStatistics {
  // [j]: 0 units counted, 1 units counted whose Q was above 0.
  int32_t UnitCount[kStages][kSystems][2];
  // Sum of the sample numbers 1 + 2 + ... of the units in UnitCount.
  int64_t UnitSampleSum[kStages][kSystems][2];
  // Per parameter k: samples taken in PASS mode and the sum of their numbers.
  int32_t ParamCount[kStages][kSystems][kStatParams];
  int64_t ParamSampleSum[kStages][kSystems][kStatParams];
  // Sums of y, x*y, x*x and y*y of parameter k (x the sample number).
  double ParamSumY[kStages][kSystems][kStatParams];
  double ParamSumXY[kStages][kSystems][kStatParams];
  double ParamSumXX[kStages][kSystems][kStatParams];
  double ParamSumYY[kStages][kSystems][kStatParams];
  int32_t ApprovedCount[kStages][kSystems];
  int32_t RejectedCount[kStages][kSystems];
  // Rejects of test i + 1, counted at most once per unit and stage.
  int32_t RejectCount[kStages][kSystems][kRejectTests];
};

extern RunStatistics g_RunStatistics;

// The counters by their own names: g_UnitCount[stage][system][j] and so on.
inline auto& g_UnitCount = g_RunStatistics.UnitCount;
inline auto& g_UnitSampleSum = g_RunStatistics.UnitSampleSum;
inline auto& g_ParamCount = g_RunStatistics.ParamCount;
inline auto& g_ParamSampleSum = g_RunStatistics.ParamSampleSum;
inline auto& g_ParamSumY = g_RunStatistics.ParamSumY;
inline auto& g_ParamSumXY = g_RunStatistics.ParamSumXY;
inline auto& g_ParamSumXX = g_RunStatistics.ParamSumXX;
inline auto& g_ParamSumYY = g_RunStatistics.ParamSumYY;
inline auto& g_ApprovedCount = g_RunStatistics.ApprovedCount;
inline auto& g_RejectedCount = g_RunStatistics.RejectedCount;
inline auto& g_RejectCount = g_RunStatistics.RejectCount;

// Sample guards [stage][e]: e = 0 the loudness sample of this unit and stage
// was taken, e = 1 the resonance samples were. The test cycle clears a stage's
// guards at the start of every unit (ClearSampleGuards); the snapshot leaves
// them alone.
extern uint32_t g_SampleTaken[kStages][2];
void ClearSampleGuards(int stage);

// True when the statistics take a parameter's sample only when its own test
// passed: the first character of StatisticsInclude (p17) is an upper-case
// 'P'. Otherwise ("ALL ") every sample is taken. The statistics windows use
// the same test to pick the count and x sum that belong to the sums.
bool StatisticsPassMode();

// What one recorded step of the test cycle adds to the statistics.
struct RunStepValues {
  int system = 0;  // 0 System 1, 1 System 2
  int step = 0;    // chain steps recorded before this one in the cycle (0 = the first test)

  // The loudness sample: the type has a loudness test (LOUDNESS 1..6) on a
  // valid channel A. The station measures no loudness, so the value is 0.
  bool loudnessApplies = false;
  bool loudnessPassed = true;  // LoudChar '0'
  double loudness = 0.0;

  // The resonance samples: channel C is valid and RES_START >= 0 and
  // RES_START < RES_END.
  bool resonanceApplies = false;
  bool resonancePassed = true;         // ResFail 0
  double resonanceFreq = 0.0;          // Hz at the resonance peak
  double resonanceImpedance = 0.0;     // the kept value of the stage (g_StatParamValue[stage][2])
  double zMinFreq = 0.0;               // Hz at the impedance minimum
  double zMinImpedance = 0.0;          // the kept value of the stage (g_StatParamValue[stage][4])
  int qValue = 0;                      // Q in hundredths (g_QValue)
  bool fPassed = false;                // FChar '0'
  double fByQ = 0.0;                   // the kept value of the stage (g_StatParamValue[stage][6])
};

// The stage of a step: 0 for the first test of a unit, 1 for every later one.
inline int StageOfStep(int step) { return step == 0 ? 0 : 1; }

// Adds one recorded step: the unit to the unit counts (only for steps 0 and
// 1; later chain steps add no unit), then the loudness and resonance samples
// that apply and were not yet taken for this unit and stage.
void AccumulateRunStatistics(const RunStepValues& v);
// Adds the sample g_StatParamValue[stage][k] of parameter k to the sums of
// system s; j is the sample kind of the ALL mode (1 for Q and F, else 0).
void AccumulateStatisticSums(int k, int j, int s, int stage);

// Counts the judgement of a unit in a stage: approved or rejected.
void CountStageJudgement(int stage, int system, bool approved);
// Counts the failed tests of a step: every test t (1..28, but for 13, 14 and
// 27) with testFail[t] = 1 that counted[t] does not mark yet adds one reject
// and is marked, so a test counts at most once per unit and stage. Returns the
// number of failed tests seen.
int AddTestRejects(int stage, int system, const int16_t testFail[kTestCount], int16_t counted[kTestCount]);

// The snapshot that undoes the last unit: every counter, sum and last value.
void SnapshotStatistics();
void RestoreStatistics();
// Every counter, sum and last value to 0; the snapshot stays as it is.
void ResetRunStatistics();

// The run statistics file in the start-up folder.
constexpr const char* kRunStatisticsFile = "O6S_RUN.BIN";
constexpr int kRunStatFileSize = 1834;

// The file's bytes from the counters and the two type names.
std::string BuildRunStatisticsFile();
// Writes "O6S_RUN.BIN" whole through a temporary file; on failure the old
// file stays, an error is shown and false is returned.
bool SaveRunStatistics();
// Reads "O6S_RUN.BIN". A missing file resets the counters; a file that is not
// exactly 1834 bytes long is refused whole: the counters are reset and an
// error is shown. Returns 1 when the file was stored for other types than the
// ones loaded now (never in the automatic start mode), else 0.
int LoadRunStatistics();
