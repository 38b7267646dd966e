#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "run/run_statistics.h"
#include "support/temp_folder.h"

namespace {

// The file layout written out independently of the code under test: a stage
// block of 904 bytes per stage, in it the 7 last values and two system blocks
// of 424 bytes at 56 and 480, the type names at 1808.
class LayoutBytes {
 public:
  LayoutBytes() : b_(1834, '\0') {}
  static int System(int stage, int s) { return stage * 904 + 56 + s * 424; }
  void I32(int off, int32_t v) {
    for (int i = 0; i < 4; ++i) b_[off + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  }
  void F64(int off, double v) {
    uint64_t u = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) b_[off + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  }
  void Name(int s, const std::string& name) { b_.replace(1808 + 13 * s, name.size(), name); }
  const std::string& bytes() const { return b_; }

 private:
  std::string b_;
};

int32_t I32At(const std::string& b, int off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// One unit of a single-type run: counted, its rejects, its judgement.
struct Unit {
  double resFreq, resZ, zMinFreq, zMinZ;
  int q;
  bool resPassed, fPassed;
  std::vector<int> failedTests;
};

class RunStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSwConfig();
    ResetSetupArrays();
    ResetRunStatistics();
    ClearSampleGuards(0);
    ClearSampleGuards(1);
    g_StartFolder = folder.path().string();
    SetSwSlot(SwConfig::StatisticsInclude, "ALL ");
  }

  static void SetTypeName(int s, const char* name) {
    std::memset(g_TypeName[s], 0, sizeof(g_TypeName[s]));
    std::strncpy(g_TypeName[s], name, kTypeNameLen);
  }

  // Runs one unit as the test cycle does outside chain mode.
  static void RunUnit(int s, const Unit& u) {
    ClearSampleGuards(0);
    SnapshotStatistics();
    RunStepValues v;
    v.system = s;
    v.step = 0;
    v.loudnessApplies = true;
    v.resonanceApplies = true;
    v.resonancePassed = u.resPassed;
    v.resonanceFreq = u.resFreq;
    v.resonanceImpedance = u.resZ;
    v.zMinFreq = u.zMinFreq;
    v.zMinImpedance = u.zMinZ;
    v.qValue = u.q;
    v.fPassed = u.fPassed;
    v.fByQ = u.q > 0 ? u.resFreq * 100.0 / u.q : 0.0;
    int16_t fail[kTestCount]{};
    int16_t counted[kTestCount]{};
    for (int t : u.failedTests) fail[t] = 1;
    AddTestRejects(0, s, fail, counted);
    AccumulateRunStatistics(v);
    CountStageJudgement(0, s, u.failedTests.empty());
  }

  static RunStatistics Counters() { return g_RunStatistics; }
  static bool SameCounters(const RunStatistics& a, const RunStatistics& b) {
    return std::memcmp(&a, &b, sizeof(RunStatistics)) == 0;
  }

  TempFolder folder;
  host::ScopedScriptedHost h;
};

// The known run: three approved and one rejected unit of System 1, in PASS
// mode so that the sample counts of the parameters are filled as well. The
// rejected unit failed its resonance test and gives no parameter sample.
TEST_F(RunStatisticsTest, KnownRunWritesTheLayoutByteForByte) {
  SetSwSlot(SwConfig::StatisticsInclude, "PASS");
  SetTypeName(0, "WOOFER-8    ");
  const std::vector<Unit> units = {
      {52.5, 6.25, 180.0, 5.5, 250, true, true, {}},
      {55.0, 6.5, 190.0, 5.75, 300, true, false, {}},
      {50.0, 6.0, 170.0, 5.25, 200, true, true, {}},
      {99.0, 9.0, 400.0, 8.0, 150, false, true, {7}},
  };
  for (const Unit& u : units) RunUnit(0, u);
  ASSERT_TRUE(SaveRunStatistics());
  const std::string file = folder.read("O6S_RUN.BIN");

  // The spot values: 4 units, 3 approved, 1 rejected, 1834 bytes.
  ASSERT_EQ(file.size(), 1834u);
  EXPECT_EQ(I32At(file, 56 + 4), 4);
  EXPECT_EQ(I32At(file, 56 + 296), 3);
  EXPECT_EQ(I32At(file, 56 + 300), 1);

  LayoutBytes want;
  const int at = LayoutBytes::System(0, 0);
  want.I32(at + 0, 1 + 2 + 3 + 4);  // unit sample sum
  want.I32(at + 4, 4);
  want.I32(at + 8, 1 + 2 + 3 + 4);  // every unit has Q above 0
  want.I32(at + 12, 4);
  // Loudness: four samples of 0 (every loudness result passes).
  want.I32(at + 16, 4);
  want.I32(at + 20, 10);
  want.F64(at + 40, 1.0 + 4.0 + 9.0 + 16.0);
  // Parameters 1..6 from the three approved units (x = 1, 2, 3); F passed
  // on units 1 and 3 only (x = 1, 2).
  auto param = [&](int k, std::vector<double> ys) {
    const int p = at + 16 + 40 * k;
    double sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
      const double x = static_cast<double>(i + 1);
      sy += ys[i], sxy += x * ys[i], sxx += x * x, syy += ys[i] * ys[i];
    }
    const int n = static_cast<int>(ys.size());
    want.I32(p, n);
    want.I32(p + 4, n * (n + 1) / 2);
    want.F64(p + 8, sy);
    want.F64(p + 16, sxy);
    want.F64(p + 24, sxx);
    want.F64(p + 32, syy);
  };
  param(1, {52.5, 55.0, 50.0});
  param(2, {6.25, 6.5, 6.0});
  param(3, {180.0, 190.0, 170.0});
  param(4, {5.5, 5.75, 5.25});
  param(5, {250 * 0.01, 300 * 0.01, 200 * 0.01});
  param(6, {52.5 * 100.0 / 250, 50.0 * 100.0 / 200});
  want.I32(at + 296, 3);
  want.I32(at + 300, 1);
  want.I32(at + 312 + 4 * 6, 1);  // test 7, RES
  // The last values of stage 0: those of the last unit that gave a sample.
  want.F64(8 * 1, 50.0);
  want.F64(8 * 2, 6.0);
  want.F64(8 * 3, 170.0);
  want.F64(8 * 4, 5.25);
  want.F64(8 * 5, 200 * 0.01);
  want.F64(8 * 6, 50.0 * 100.0 / 200);
  want.Name(0, "WOOFER-8    ");

  ASSERT_EQ(file.size(), want.bytes().size());
  for (size_t i = 0; i < file.size(); ++i)
    ASSERT_EQ(static_cast<unsigned char>(file[i]), static_cast<unsigned char>(want.bytes()[i])) << "offset " << i;
  EXPECT_TRUE(h.messages().empty());
}

// Every counter of both stages and systems survives save, reset and load.
TEST_F(RunStatisticsTest, SaveResetLoadRestoresEveryCounter) {
  SetTypeName(0, "TWEETER     ");
  SetTypeName(1, "MID-RANGE 5 ");
  // A distinct value in every element, each within the file's range.
  int n = 1;
  for (int t = 0; t < kStages; ++t) {
    for (int k = 0; k < kStatParams; ++k) g_StatParamValue[t][k] = n++ * 1.25;
    for (int s = 0; s < kSystems; ++s) {
      for (int j = 0; j < 2; ++j) g_UnitCount[t][s][j] = n++, g_UnitSampleSum[t][s][j] = n++;
      for (int k = 0; k < kStatParams; ++k) {
        g_ParamCount[t][s][k] = n++;
        g_ParamSampleSum[t][s][k] = n++;
        g_ParamSumY[t][s][k] = n++ / 3.0;
        g_ParamSumXY[t][s][k] = -n++ / 7.0;
        g_ParamSumXX[t][s][k] = n++ * 1e9;
        g_ParamSumYY[t][s][k] = n++ * 1e-9;
      }
      g_ApprovedCount[t][s] = n++;
      g_RejectedCount[t][s] = n++;
      for (int i = 0; i < kRejectTests; ++i) g_RejectCount[t][s][i] = n++;
    }
  }
  const RunStatistics saved = Counters();
  double savedValues[kStages][kStatParams];
  std::memcpy(savedValues, g_StatParamValue, sizeof(savedValues));
  ASSERT_TRUE(SaveRunStatistics());

  ResetRunStatistics();
  EXPECT_TRUE(SameCounters(Counters(), RunStatistics{}));
  EXPECT_EQ(g_StatParamValue[1][6], 0.0);

  EXPECT_EQ(LoadRunStatistics(), 0) << "stored for the types loaded now";
  EXPECT_TRUE(SameCounters(Counters(), saved));
  EXPECT_EQ(std::memcmp(savedValues, g_StatParamValue, sizeof(savedValues)), 0);

  // Another type on either system: the file belongs to other types, unless
  // the run starts automatically.
  SetTypeName(1, "MID-RANGE 6 ");
  EXPECT_EQ(LoadRunStatistics(), 1);
  EXPECT_TRUE(SameCounters(Counters(), saved)) << "the counters are loaded all the same";
  SetSwSlot(SwConfig::StartControl, "MAN");  // second character 'A': automatic start
  EXPECT_EQ(LoadRunStatistics(), 0);

  // Reset, then save: 1808 zero bytes and the two names.
  ResetRunStatistics();
  ASSERT_TRUE(SaveRunStatistics());
  const std::string file = folder.read("O6S_RUN.BIN");
  ASSERT_EQ(file.size(), 1834u);
  EXPECT_EQ(file.substr(0, 1808), std::string(1808, '\0'));
  EXPECT_EQ(file.substr(1808), std::string("TWEETER     \0MID-RANGE 6 \0", 26));
  EXPECT_TRUE(h.messages().empty());
}

// A file that is not exactly 1834 bytes long is refused whole: no field of it
// is taken, the counters start from zero and the operator is told.
TEST_F(RunStatisticsTest, WrongLengthFileIsRefusedWhole) {
  SetTypeName(0, "WOOFER-8    ");
  RunUnit(0, {52.5, 6.25, 180.0, 5.5, 250, true, true, {}});
  ASSERT_TRUE(SaveRunStatistics());
  const std::string good = folder.read("O6S_RUN.BIN");

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte short", good.substr(0, 1833)},
      {"the names cut off", good.substr(0, 1808)},
      {"one byte more", good + '\0'},
      {"twice over", good + good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.events.clear();
    g_ApprovedCount[1][1] = 77;  // left from before: must not survive
    folder.write("O6S_RUN.BIN", c.bytes);
    EXPECT_EQ(LoadRunStatistics(), 0);
    EXPECT_TRUE(SameCounters(Counters(), RunStatistics{}));
    EXPECT_EQ(g_StatParamValue[0][1], 0.0);
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_NE(h.messages()[0].find("O6S_RUN.BIN"), std::string::npos);
  }

  // A missing file resets silently.
  std::filesystem::remove(folder.file("O6S_RUN.BIN"));
  h.events.clear();
  g_ApprovedCount[0][0] = 5;
  EXPECT_EQ(LoadRunStatistics(), 0);
  EXPECT_TRUE(SameCounters(Counters(), RunStatistics{}));
  EXPECT_TRUE(h.messages().empty());
}

// A save that cannot be written keeps the old file and says so.
TEST_F(RunStatisticsTest, FailedSaveKeepsTheOldFile) {
  RunUnit(0, {52.5, 6.25, 180.0, 5.5, 250, true, true, {}});
  ASSERT_TRUE(SaveRunStatistics());
  const std::string before = folder.read("O6S_RUN.BIN");
  g_StartFolder = folder.file("no-such-folder");
  RunUnit(0, {55.0, 6.5, 190.0, 5.75, 300, true, true, {}});
  EXPECT_FALSE(SaveRunStatistics());
  EXPECT_EQ(h.messages().size(), 1u);
  EXPECT_EQ(folder.read("O6S_RUN.BIN"), before);
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(e.path().filename(), "O6S_RUN.BIN") << "no temporary file is left";
}

// Delete undoes the last unit only: counters, sums, rejects and the last
// values return to their state before it.
TEST_F(RunStatisticsTest, RestoreUndoesTheLastUnit) {
  RunUnit(0, {52.5, 6.25, 180.0, 5.5, 250, true, true, {}});
  RunUnit(0, {55.0, 6.5, 190.0, 5.75, 300, true, true, {}});
  const RunStatistics afterTwo = Counters();
  const double lastFreq = g_StatParamValue[0][1];

  RunUnit(0, {99.0, 9.0, 400.0, 8.0, 150, false, false, {1, 7, 8}});
  ASSERT_FALSE(SameCounters(Counters(), afterTwo));
  RestoreStatistics();
  EXPECT_TRUE(SameCounters(Counters(), afterTwo));
  EXPECT_EQ(g_StatParamValue[0][1], lastFreq);

  // A second Delete finds the same snapshot: the unit before is not undone.
  RestoreStatistics();
  EXPECT_TRUE(SameCounters(Counters(), afterTwo));
  EXPECT_EQ(g_UnitCount[0][0][0], 2);

  // Reset leaves the snapshot: a restore after it brings the counters back.
  ResetRunStatistics();
  RestoreStatistics();
  EXPECT_TRUE(SameCounters(Counters(), afterTwo));
}

// The sum of the sample numbers passes 2^31 at 65,536 units; in memory it
// stays exact, and the file's 32-bit field holds the largest value it can
// instead of a wrapped, negative one.
TEST_F(RunStatisticsTest, SampleSumsDoNotWrapAfter65536Units) {
  RunStepValues v;
  v.qValue = 100;
  v.resonanceApplies = true;
  v.resonanceFreq = 60.0;
  const int64_t units = 65536;
  for (int64_t i = 0; i < units; ++i) {
    ClearSampleGuards(0);
    AccumulateRunStatistics(v);
  }
  const int64_t sum = units * (units + 1) / 2;
  ASSERT_GT(sum, int64_t{INT32_MAX});
  EXPECT_EQ(g_UnitCount[0][0][0], units);
  EXPECT_EQ(g_UnitSampleSum[0][0][0], sum);
  EXPECT_EQ(g_UnitSampleSum[0][0][1], sum);
  EXPECT_DOUBLE_EQ(g_ParamSumXX[0][0][1], static_cast<double>(units * (units + 1) * (2 * units + 1) / 6));

  ASSERT_TRUE(SaveRunStatistics());
  const std::string file = folder.read("O6S_RUN.BIN");
  EXPECT_EQ(I32At(file, 56 + 0), INT32_MAX);
  EXPECT_EQ(I32At(file, 56 + 4), units);
  EXPECT_EQ(I32At(file, 56 + 8), INT32_MAX);
}

// Which samples a step adds, in PASS and ALL mode and along a chain.
TEST_F(RunStatisticsTest, StepsAddTheSamplesThatApply) {
  RunStepValues failedRes;
  failedRes.resonanceApplies = true;
  failedRes.resonancePassed = false;
  failedRes.resonanceFreq = 70.0;
  failedRes.qValue = 250;
  failedRes.fPassed = false;
  failedRes.fByQ = 28.0;

  // PASS: a failed resonance test adds no sample, the unit still counts.
  SetSwSlot(SwConfig::StatisticsInclude, "PASS");
  AccumulateRunStatistics(failedRes);
  EXPECT_EQ(g_UnitCount[0][0][0], 1);
  EXPECT_EQ(g_UnitCount[0][0][1], 1);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(g_ParamCount[0][0][k], 0) << k;
    EXPECT_EQ(g_ParamSumXX[0][0][k], 0.0) << k;
  }

  // ALL: every parameter takes its sample, F as well though it failed;
  // x is the unit count.
  ResetRunStatistics();
  ClearSampleGuards(0);
  SetSwSlot(SwConfig::StatisticsInclude, "ALL ");
  AccumulateRunStatistics(failedRes);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g_ParamSumXX[0][0][k], 1.0) << k;
  EXPECT_DOUBLE_EQ(g_ParamSumY[0][0][6], 28.0);
  EXPECT_DOUBLE_EQ(g_ParamSumY[0][0][5], 2.5);

  // A lower-case 'p' is not PASS mode.
  ResetRunStatistics();
  ClearSampleGuards(0);
  SetSwSlot(SwConfig::StatisticsInclude, "pass");
  AccumulateRunStatistics(failedRes);
  EXPECT_EQ(g_ParamSumXX[0][0][1], 1.0);

  // A chain of three steps on System 2: the unit once in stage 0 and once in
  // stage 1; the third step adds nothing, and a test failed in steps 2 and 3
  // counts one reject of stage 1.
  ResetRunStatistics();
  ClearSampleGuards(0);
  ClearSampleGuards(1);
  int16_t counted[kStages][kTestCount]{};
  int16_t fail[kTestCount]{};
  fail[6] = 1;
  RunStepValues step;
  step.system = 1;
  step.resonanceApplies = true;
  step.resonanceFreq = 80.0;
  for (int i = 0; i < 3; ++i) {
    step.step = i;
    if (i > 0) {
      EXPECT_EQ(AddTestRejects(1, 1, fail, counted[1]), 1);
    }
    AccumulateRunStatistics(step);
  }
  EXPECT_EQ(g_UnitCount[0][1][0], 1);
  EXPECT_EQ(g_UnitCount[1][1][0], 1);
  EXPECT_EQ(g_ParamSumY[1][1][1], 80.0) << "one resonance sample per stage";
  EXPECT_EQ(g_RejectCount[1][1][5], 1);
  EXPECT_EQ(g_RejectCount[0][1][5], 0);
  EXPECT_EQ(counted[1][0], 1) << "the unit is marked rejected in stage 1";
  EXPECT_EQ(g_UnitCount[0][0][0], 0) << "System 1 untouched";
}

}  // namespace
