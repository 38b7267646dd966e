/*
 * Collects counters and regression sums per stage and system for the tested units, and converts
 * them to and from a fixed-size little-endian file image. A recorded step raises the unit counts
 * first and adds its samples afterwards, because the sums take their sample number from counts
 * already raised. The counter names are references into g_RunStatistics, so snapshot, restore,
 * reset and load replace them by one struct assignment; the last parameter values are a separate
 * array and have to be copied alongside. The marks in g_SampleTaken limit a stage to one loudness
 * and one resonance sample per unit and must be cleared before the next unit.
 */
#include "run/run_statistics.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/host/ui_host.h"
#include "data/app_files.h"
#include "data/sw_config.h"

RunStatistics g_RunStatistics{};
uint32_t g_SampleTaken[kStages][2]{};

namespace {

// The snapshot of the last unit: the counters and the last parameter values.
RunStatistics g_SnapshotCounters{};
// Held beside g_SnapshotCounters because g_StatParamValue is no member of RunStatistics; saving
// just one of the two would restore sums next to last values of another unit.
double g_SnapshotParamValue[kStages][kStatParams]{};

// Protects the array indexing of the public functions: with an index out of range they return
// without counting.
bool ValidStageSystem(int stage, int system) {
  return stage >= 0 && stage < kStages && system >= 0 && system < kSystems;
}

// File layout: two stage blocks, then the two type names.
constexpr int kStageBlock = 904;
constexpr int kSystemBlockStart = 56;  // after the 7 last values of the stage
// Worked address: the block of parameter 5 in stage 1, system 1 starts at 904 + 56 + 424 + 16 + 5
// * 40 = 1600. The asserts below tie these numbers to the array sizes, so a changed kStatParams,
// kSystems or kRejectTests stops the build instead of shifting the fields of files already stored.
constexpr int kSystemBlock = 424;
constexpr int kParamBlockStart = 16;
constexpr int kParamBlock = 40;
constexpr int kApprovedOffset = 296;
constexpr int kRejectedOffset = 300;
constexpr int kRejectsOffset = 312;
constexpr int kNamesOffset = 2 * kStageBlock;
constexpr int kNameBytes = kTypeNameLen + 1;
static_assert(kSystemBlockStart + kSystems * kSystemBlock == kStageBlock);
static_assert(kParamBlockStart + kStatParams * kParamBlock == kApprovedOffset);
static_assert(kRejectsOffset + kRejectTests * 4 == kSystemBlock);
static_assert(kNamesOffset + kSystems * kNameBytes == kRunStatFileSize);

// A wide sum in a 32-bit field: the nearest value the field can hold.
int32_t Saturate32(int64_t v) {
  // The sum 1 + 2 + ... + n still fits at n = 65535 (2147450880) and passes the limit at n = 65536
  // (2147516416), from where 2147483647 is stored. A plain cast would turn it negative.
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Writes the low byte first by shifting, so the file does not depend on the byte order of the
// host. The string must already reach past off + 3, since indexing does not extend it.
void PutU32(std::string& b, int off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutI32(std::string& b, int off, int32_t v) { PutU32(b, off, static_cast<uint32_t>(v)); }
void PutF64(std::string& b, int off, double v) {
  // The exact bit pattern is stored, so GetF64 gives back the same sum with no rounding.
  uint64_t u = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) b[off + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int32_t GetI32(const std::string& b, int off) {
  uint32_t v = 0;
  // The step through unsigned char matters: where char is signed, a byte 0xFF would widen to
  // 0xFFFFFFFF and its ones would spoil the higher bytes.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
  return static_cast<int32_t>(v);
}
double GetF64(const std::string& b, int off) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
  return std::bit_cast<double>(u);
}

// The sample number of the next sample of parameter k: its PASS-mode count
// (already increased by the caller), or the unit count of kind j.
double SampleNumber(int k, int j, int s, int stage) {
  int32_t x = StatisticsPassMode() ? g_ParamCount[stage][s][k] : g_UnitCount[stage][s][j];
  return static_cast<double>(x);
}

// One more PASS-mode sample of parameter k.
void CountPassSample(int stage, int s, int k) {
  // The sum grows by the new sample number: after three samples the count is 3 and the sum 1 + 2 +
  // 3 = 6.
  g_ParamCount[stage][s][k] += 1;
  g_ParamSampleSum[stage][s][k] += g_ParamCount[stage][s][k];
}

}  // namespace

void ClearSampleGuards(int stage) {
  if (stage < 0 || stage >= kStages) return;
  g_SampleTaken[stage][0] = 0;
  g_SampleTaken[stage][1] = 0;
}

bool StatisticsPassMode() { return g_SwConfig[SwConfig::StatisticsInclude][0] == 'P'; }

void AccumulateStatisticSums(int k, int j, int s, int stage) {
  if (!ValidStageSystem(stage, s) || k < 0 || k >= kStatParams || j < 0 || j > 1) return;
  // The caller must have stored the value and raised the count by now, else the sample is entered
  // under the number of the previous one. Example: a second sample with y = 0.5 has x = 2 and adds
  // 0.5, 1.0, 4.0 and 0.25 to the four sums.
  double x = SampleNumber(k, j, s, stage);
  double y = g_StatParamValue[stage][k];
  g_ParamSumY[stage][s][k] += y;
  g_ParamSumXY[stage][s][k] += x * y;
  g_ParamSumXX[stage][s][k] += x * x;
  g_ParamSumYY[stage][s][k] += y * y;
}

void AccumulateRunStatistics(const RunStepValues& v) {
  const int s = v.system;
  const int t = StageOfStep(v.step);
  // StageOfStep maps a negative step to stage 1, which passes the range check, so it is refused
  // separately.
  if (!ValidStageSystem(t, s) || v.step < 0) return;
  const bool pass = StatisticsPassMode();
  const bool qAbove0 = v.qValue > 0;

  // The unit itself, once per stage: the later chain steps add no unit.
  if (v.step == 0 || v.step == 1) {
    // Steps 0 and 1 open stage 0 and stage 1, so a unit with four chain steps adds one to each
    // stage. This has to precede the samples, which in ALL mode read these counts as x.
    g_UnitCount[t][s][0] += 1;
    g_UnitSampleSum[t][s][0] += g_UnitCount[t][s][0];
    if (qAbove0) {
      g_UnitCount[t][s][1] += 1;
      g_UnitSampleSum[t][s][1] += g_UnitCount[t][s][1];
    }
  }

  if (v.loudnessApplies && g_SampleTaken[t][0] == 0) {
    // Marked before the verdict is looked at, so in PASS mode a failed loudness test uses up the
    // sample of the stage and a later chain step cannot supply it.
    g_SampleTaken[t][0] = 1;
    if (!pass || v.loudnessPassed) {
      if (pass) CountPassSample(t, s, kStatLoudness);
      g_StatParamValue[t][kStatLoudness] = v.loudness;
      AccumulateStatisticSums(kStatLoudness, 0, s, t);
    }
  }

  if (v.resonanceApplies && g_SampleTaken[t][1] == 0) {
    g_SampleTaken[t][1] = 1;
    if (pass && !v.resonancePassed) return;  // a failed resonance test gives no sample at all
    if (pass) {
      CountPassSample(t, s, kStatResFreq);
      // The four resonance values are sampled together, so the other three take over the count and
      // sum of the resonance frequency instead of counting for themselves.
      for (int k = kStatResImpedance; k <= kStatZMinImpedance; ++k) {
        g_ParamCount[t][s][k] = g_ParamCount[t][s][kStatResFreq];
        g_ParamSampleSum[t][s][k] = g_ParamSampleSum[t][s][kStatResFreq];
      }
    }
    g_StatParamValue[t][kStatResFreq] = v.resonanceFreq;
    AccumulateStatisticSums(kStatResFreq, 0, s, t);
    g_StatParamValue[t][kStatResImpedance] = v.resonanceImpedance;
    AccumulateStatisticSums(kStatResImpedance, 0, s, t);
    g_StatParamValue[t][kStatZMinFreq] = v.zMinFreq;
    AccumulateStatisticSums(kStatZMinFreq, 0, s, t);
    g_StatParamValue[t][kStatZMinImpedance] = v.zMinImpedance;
    AccumulateStatisticSums(kStatZMinImpedance, 0, s, t);

    if (qAbove0) {
      if (pass) CountPassSample(t, s, kStatQ);
      // From hundredths to Q itself: 250 becomes 2.5. The kind 1 passed in the next call makes ALL
      // mode number the sample by the units with Q above 0.
      g_StatParamValue[t][kStatQ] = v.qValue * 0.01;
      AccumulateStatisticSums(kStatQ, 1, s, t);
      // F takes a sample whenever Q does in ALL mode, only when F passed in PASS mode.
      if (!pass || v.fPassed) {
        if (pass) CountPassSample(t, s, kStatFByQ);
        g_StatParamValue[t][kStatFByQ] = v.fByQ;
        AccumulateStatisticSums(kStatFByQ, 1, s, t);
      }
    }
  }
}

void CountStageJudgement(int stage, int system, bool approved) {
  if (!ValidStageSystem(stage, system)) return;
  if (approved)
    g_ApprovedCount[stage][system] += 1;
  else
    g_RejectedCount[stage][system] += 1;
}

int AddTestRejects(int stage, int system, const int16_t testFail[kTestCount], int16_t counted[kTestCount]) {
  if (!ValidStageSystem(stage, system)) return 0;
  int failed = 0;
  for (int t = 1; t <= kRejectTests; ++t) {
    if (t == 13 || t == 14 || t == 27) continue;
    if (testFail[t] != 1) continue;
    // A test already marked in this stage is found again but not counted again: when test 7 fails
    // in steps 1 and 2, both calls include it in their result, yet entry 6 of the reject counts
    // rises by one.
    ++failed;
    if (counted[t] == 0) g_RejectCount[stage][system][t - 1] += 1;
    counted[t] = 1;
  }
  if (failed > 0) counted[0] = 1;  // the unit was rejected in this stage
  return failed;
}

// There is one level of undo: a new call overwrites the earlier snapshot, so it has to run before
// the unit adds anything.
void SnapshotStatistics() {
  g_SnapshotCounters = g_RunStatistics;
  std::memcpy(g_SnapshotParamValue, g_StatParamValue, sizeof(g_SnapshotParamValue));
}

void RestoreStatistics() {
  // The snapshot itself is left unchanged, so a second restore gives the same counters.
  g_RunStatistics = g_SnapshotCounters;
  std::memcpy(g_StatParamValue, g_SnapshotParamValue, sizeof(g_StatParamValue));
}

void ResetRunStatistics() {
  g_RunStatistics = RunStatistics{};
  for (auto& stage : g_StatParamValue)
    for (double& v : stage) v = 0.0;
}

std::string BuildRunStatisticsFile() {
  std::string b(kRunStatFileSize, '\0');
  for (int t = 0; t < kStages; ++t) {
    const int stageAt = t * kStageBlock;
    for (int k = 0; k < kStatParams; ++k) PutF64(b, stageAt + 8 * k, g_StatParamValue[t][k]);
    for (int s = 0; s < kSystems; ++s) {
      const int at = stageAt + kSystemBlockStart + s * kSystemBlock;
      PutI32(b, at + 0, Saturate32(g_UnitSampleSum[t][s][0]));
      PutI32(b, at + 4, g_UnitCount[t][s][0]);
      PutI32(b, at + 8, Saturate32(g_UnitSampleSum[t][s][1]));
      PutI32(b, at + 12, g_UnitCount[t][s][1]);
      for (int k = 0; k < kStatParams; ++k) {
        const int p = at + kParamBlockStart + k * kParamBlock;
        PutI32(b, p + 0, g_ParamCount[t][s][k]);
        PutI32(b, p + 4, Saturate32(g_ParamSampleSum[t][s][k]));
        PutF64(b, p + 8, g_ParamSumY[t][s][k]);
        PutF64(b, p + 16, g_ParamSumXY[t][s][k]);
        PutF64(b, p + 24, g_ParamSumXX[t][s][k]);
        PutF64(b, p + 32, g_ParamSumYY[t][s][k]);
      }
      PutI32(b, at + kApprovedOffset, g_ApprovedCount[t][s]);
      PutI32(b, at + kRejectedOffset, g_RejectedCount[t][s]);
      // The second words of the two counters (304, 308) stay 0.
      for (int i = 0; i < kRejectTests; ++i) PutI32(b, at + kRejectsOffset + 4 * i, g_RejectCount[t][s][i]);
    }
  }
  // Each name up to its terminator, the rest of its 13 bytes zero.
  for (int s = 0; s < kSystems; ++s)
    for (int i = 0; i < kTypeNameLen && g_TypeName[s][i] != '\0'; ++i)
      b[kNamesOffset + s * kNameBytes + i] = g_TypeName[s][i];
  return b;
}

bool SaveRunStatistics() {
  if (WriteFileAtomically(AppFilePath(kRunStatisticsFile), BuildRunStatisticsFile())) return true;
  ShowError(std::string("ERROR: can not write ") + kRunStatisticsFile +
            ", the On-Screen statistics are not saved");
  return false;
}

int LoadRunStatistics() {
  const std::string path = AppFilePath(kRunStatisticsFile);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    ResetRunStatistics();
    return 0;
  }
  // The length is checked before anything is read, so a huge file is never
  // taken into memory and a short one is never taken in part.
  const auto size = std::filesystem::file_size(path, ec);
  std::string b;
  // The string stays empty when the size is wrong or unknown, so that case falls through to the
  // length error below, while a failed read of a file of the right size resets without a message.
  if (!ec && size == static_cast<uintmax_t>(kRunStatFileSize) && !ReadWholeFile(path, b)) {
    ResetRunStatistics();  // present but unreadable: as if missing
    return 0;
  }
  // The length of the bytes really read also covers a file that changed between the size query and
  // the read.
  if (ec || b.size() != static_cast<size_t>(kRunStatFileSize)) {
    ResetRunStatistics();
    ShowError(std::string("ERROR: ") + kRunStatisticsFile +
              " has a wrong length, the On-Screen statistics are reset");
    return 0;
  }

  // Decoded into locals with the same offsets as in BuildRunStatisticsFile; a field moved in one
  // has to be moved in the other. The 32-bit sums widen to 64 bits, and one that was saved
  // saturated continues from 2147483647.
  RunStatistics r{};
  double values[kStages][kStatParams]{};
  for (int t = 0; t < kStages; ++t) {
    const int stageAt = t * kStageBlock;
    for (int k = 0; k < kStatParams; ++k) values[t][k] = GetF64(b, stageAt + 8 * k);
    for (int s = 0; s < kSystems; ++s) {
      const int at = stageAt + kSystemBlockStart + s * kSystemBlock;
      r.UnitSampleSum[t][s][0] = GetI32(b, at + 0);
      r.UnitCount[t][s][0] = GetI32(b, at + 4);
      r.UnitSampleSum[t][s][1] = GetI32(b, at + 8);
      r.UnitCount[t][s][1] = GetI32(b, at + 12);
      for (int k = 0; k < kStatParams; ++k) {
        const int p = at + kParamBlockStart + k * kParamBlock;
        r.ParamCount[t][s][k] = GetI32(b, p + 0);
        r.ParamSampleSum[t][s][k] = GetI32(b, p + 4);
        r.ParamSumY[t][s][k] = GetF64(b, p + 8);
        r.ParamSumXY[t][s][k] = GetF64(b, p + 16);
        r.ParamSumXX[t][s][k] = GetF64(b, p + 24);
        r.ParamSumYY[t][s][k] = GetF64(b, p + 32);
      }
      r.ApprovedCount[t][s] = GetI32(b, at + kApprovedOffset);
      r.RejectedCount[t][s] = GetI32(b, at + kRejectedOffset);
      for (int i = 0; i < kRejectTests; ++i) r.RejectCount[t][s][i] = GetI32(b, at + kRejectsOffset + 4 * i);
    }
  }
  g_RunStatistics = r;
  std::memcpy(g_StatParamValue, values, sizeof(g_StatParamValue));

  // In the automatic start mode the types are not compared.
  const char startMode = g_SwConfig[SwConfig::StartControl][1];
  // The loaded counters are already in force here, so a result of 1 reports other types without
  // dropping the statistics.
  if (startMode == 'A' || startMode == 'a') return 0;
  int otherTypes = 0;
  for (int s = 0; s < kSystems; ++s) {
    const char* stored = b.data() + kNamesOffset + s * kNameBytes;
    for (int i = 0; i < kTypeNameLen && g_TypeName[s][i] != '\0'; ++i)
      if (stored[i] != g_TypeName[s][i]) otherTypes = 1;
  }
  return otherTypes;
}
