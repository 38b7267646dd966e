/*
 * Runs the test of one unit from start to verdict. RunTest refuses a second cycle, brings back the
 * first type of a chain and calls RunTestCycle, which clears the state of the unit and repeats one
 * measurement step while LoopAgain is 1. A step acquires, evaluates, judges, stores the records,
 * feeds the run statistics and, in chain mode, loads the next type. RunRecord carries progress and
 * verdict between these functions, g_Stage selects the row of the per-stage arrays, and the paint
 * requests collect what the screen is to show. The order inside a step matters, since loading the
 * next type replaces the setup that the counts rest on.
 */
#include "run/test_cycle.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/host/ui_host.h"
#include "data/curve_records.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/acquisition.h"
#include "measure/curve_ops.h"
#include "measure/graph_commands.h"  // g_ShowFirstTest
#include "measure/measure_state.h"
#include "measure/renderer.h"  // g_ReferenceMode
#include "measure/sweep.h"
#include "run/run_statistics.h"

RunRecord g_RunRecord{};
// Set from Step before a measurement and left alone when Step is raised after it, so in
// RecordedStep it still names the stage of the step just recorded.
int16_t g_Stage = 0;
char g_ChainStartType[kSystems][kTypeNameLen + 1]{};
// Entry t marks that test t failed in the stage, entry 0 that the unit was rejected in it; the
// judgement counts read entry 0.
int16_t g_UnitFailFlags[kStagesOfUnit][kTestCount]{};
// Test t sits at index t - 1 here, but at index t in g_ChainFailCount, which is filled straight
// from g_TestFail.
int16_t g_ChainTestCount[kStagesOfUnit][kTestCount]{};
int16_t g_ChainFailCount[kStagesOfUnit][kTestCount]{};
// Row 1 works as a logical AND over the later steps: the first step sets it to 1, and one later
// step whose limit flag is 0 pulls it to 0 for the rest of the unit.
int32_t g_ChainLimit2Pass[kStagesOfUnit][kSystems]{};
int32_t g_ChainLimit3Pass[kStagesOfUnit][kSystems]{};
int16_t g_FirstPolarityFail = 0;
uint32_t g_AutoIncrement[kSystems]{};
int16_t g_ChainRunning = 0;
int16_t g_RejectCountOfCycle = 0;
int16_t g_RepeatMark = 0;
char g_TestDateTime[13] = "";
RunPaintRequests g_RunPaint{};
RunPaintRequests g_ShownPaint{};
RunCommandStates g_RunCommands{};

namespace {

constexpr int kRow = WorkBuffers::kRow;
constexpr int kInputRow = WorkBuffers::kInputRow;
constexpr int kA = 0, kC = 2;

// Save flags of a type.
constexpr int kSaveApprovedData = 1;
constexpr int kSaveRejectedData = 2;
constexpr int kSaveResults = 4;

bool g_CycleActive = false;  // a cycle is running: a second one is refused

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }
// Keeps the curve copies inside one row of the work buffers; a negative count becomes 0 and copies
// nothing.
int ClampPoints(int n) { return std::clamp(n, 0, kRow); }

// The run mode's switches that count as ON only with an upper-case 'N'.
bool UpperOn(int slot) { return g_SwConfig[slot][1] == 'N'; }

bool ScreenStatisticsOn() { return UpperOn(SwConfig::ScreenStatistics); }

bool AutomaticStart() {
  const char c = g_SwConfig[SwConfig::StartControl][1];
  return c == 'A' || c == 'a';
}

// Whether the configuration and the type's save flags store the result, the
// approved unit's data and the rejected unit's data.
bool StoresResults(int s) {
  // The save flags are single bits that matter where IsAut holds: a value of 5 = 4 + 1 stores
  // results and approved data but no rejected data.
  return IsOn(SwConfig::StoreResults) || (IsAut(SwConfig::StoreResults) && (g_SaveFlags[s] & kSaveResults) != 0);
}
bool StoresApprovedData(int s) {
  return IsOn(SwConfig::StoreApprovedData) ||
         (IsAut(SwConfig::StoreApprovedData) && (g_SaveFlags[s] & kSaveApprovedData) != 0);
}
bool StoresRejectedData(int s) {
  return IsOn(SwConfig::StoreRejectedData) ||
         (IsAut(SwConfig::StoreRejectedData) && (g_SaveFlags[s] & kSaveRejectedData) != 0);
}

bool ChannelValid(int s, int ch) { return g_ChValid[s][ch] == 1; }
// The resonance test applies: channel C valid and a resonance window.
bool ResApplies(int s) { return ChannelValid(s, kC) && g_ResStart[s] >= 0 && g_ResStart[s] < g_ResEnd[s]; }

void CopyTypeName(char* to, const char* from) {
  // Copies the full kTypeNameLen bytes even past a terminator, so the source must be a buffer of
  // at least that length.
  std::memcpy(to, from, kTypeNameLen);
  to[kTypeNameLen] = '\0';
}

bool BlankName(const std::string& key) { return key.find_first_not_of(' ') == std::string::npos; }

void ClearRequestsForTest() {
  // The struct is cleared as a whole, so the two graph requests are saved and put back around it.
  const int32_t graph = g_ReqGraph;
  const int32_t view = g_GraphViewOn;
  g_RunPaint = RunPaintRequests{};
  g_ReqGraph = graph;
  g_GraphViewOn = view;
}

// The values of the unit as the result writers record them. The formatters
// also keep the stage's values for the on-screen statistics, so they run for
// every recorded step whether or not anything is stored.
ResultValues MakeResultValues(const RunRecord& r) {
  const int s = r.System;
  ResultValues v;
  v.system = s;
  v.positionSet = PositionSetInForce(g_ChainRunning, g_ShowFirstTest);
  v.resultBits = static_cast<uint16_t>(r.ResultBits & 0xFFFF);
  v.resFail = r.ResFail;
  v.polarityFail = g_PolarityFail;
  v.fChar = r.FChar;
  v.loudChar = r.LoudChar;
  v.qChar = r.QChar;
  v.loudValue = r.LoudValue;
  v.zfVal = FormatFrequencyValue(0, s);
  v.zvVal = FormatImpedanceValue(0, s, g_Stage);
  v.zfMin = FormatFrequencyValue(1, s);
  v.zvMin = FormatImpedanceValue(1, s, g_Stage);
  v.zqVal = FormatQValue(s);
  v.fVal = FormatFByQValue(s, g_Stage);
  v.testDateTime = g_TestDateTime;
  return v;
}

RunStepValues MakeStepValues(const RunRecord& r) {
  const int s = r.System;
  const int stage = StageOfStep(r.Step);
  RunStepValues v;
  v.system = s;
  v.step = r.Step;
  v.loudnessApplies = ChannelValid(s, kA) && g_Loudness[s] >= 1 && g_Loudness[s] <= 6;
  v.loudnessPassed = r.LoudChar == '0';
  v.loudness = 0.0;
  v.resonanceApplies = ResApplies(s);
  v.resonancePassed = r.ResFail == 0;
  v.resonanceFreq = g_SweepFreq[s][std::clamp<int>(g_ResPeakIndex, 0, kMaxSweepPoints - 1)];
  // This value and the two like it are kept in g_StatParamValue by the formatters that
  // MakeResultValues calls, so that function has to run first. The statistics write the same
  // number back, which changes nothing.
  v.resonanceImpedance = g_StatParamValue[stage][kStatResImpedance];
  v.zMinFreq = g_SweepFreq[s][std::clamp<int>(g_ZMinIndex, 0, kMaxSweepPoints - 1)];
  v.zMinImpedance = g_StatParamValue[stage][kStatZMinImpedance];
  v.qValue = g_QValue;
  v.fPassed = r.FChar == '0';
  v.fByQ = g_StatParamValue[stage][kStatFByQ];
  return v;
}

// Stores the result record or text line; a result that cannot be stored ends
// the program, since a tested unit must never go unrecorded.
void StoreResult(const RunRecord& r, const ResultValues& v) {
  if (!StoresResults(r.System)) return;
  if (WriteResultRecord(v) != 0) ShowFatalError("-run 1, ERROR in write O6STAT.DBF file !!!");
}

// Appends the data record; the kind is kept only when it is in the file, so
// that Delete never marks a record that was not written.
void StoreData(RunRecord& r, const ResultValues& v, int16_t kind) {
  if (WriteStatDataRecord(v) == 0) r.StoredDataKind = kind;
}

void RequestStatistics(bool chain) {
  if (!ScreenStatisticsOn()) return;
  if (chain) {
    g_ReqChainTestTable = 1;
    g_ReqChainResults = 1;
  } else {
    g_ReqTestStatistics = 1;
  }
}

void ApprovedBranch(RunRecord& r, int32_t l2, int32_t l3, bool chain) {
  const int s = r.System;
  r.Rejected = 0;
  int failed = 0;
  for (int t = 1; t <= 27; ++t) {
    if (t == 13 || t == 14) continue;
    if (g_TestFail[t] == 1) ++failed;
  }
  // A unit can be approved although a test flag is set; the remark tells this, provided one of the
  // two limit flags is 1.
  g_ApprovedWithRemark = ((l2 == 1 || l3 == 1) && failed >= 1) ? 1 : 0;
  g_ReqApprovedBox = 1;
  if (IsOn(SwConfig::BellOnApprove)) host::Host().bell();

  const ResultValues v = MakeResultValues(r);
  StoreResult(r, v);
  if (StoresApprovedData(s)) StoreData(r, v, 1);
  // Has to come before Step is raised, because Step still decides which stage the values belong to
  // and whether the unit itself is counted.
  AccumulateRunStatistics(MakeStepValues(r));
  // In a chain Step ends as the number of recorded steps, while a single test leaves it at 0;
  // RunTestCycle relies on that to choose what is shown.
  if (chain) r.Step += 1;
  RequestStatistics(chain);
  if (IsOn(SwConfig::DisplayGraphApproved)) g_ReqGraph = 1;
}

void RejectedBranch(RunRecord& r, bool chain) {
  const int s = r.System;
  g_RejectCountOfCycle += 1;
  r.Rejected = 1;
  g_ReqRejectedBox = 1;
  if (IsOn(SwConfig::BeepOnReject)) host::Host().beep(900, 500);

  const ResultValues v = MakeResultValues(r);
  StoreResult(r, v);
  // Marks the failures in g_UnitFailFlags, from which RecordedStep takes the judgement of stage 0
  // afterwards; with the order reversed a rejected first test would count as approved.
  CountTestRejects(s);
  if (StoresRejectedData(s)) StoreData(r, v, 2);
  AccumulateRunStatistics(MakeStepValues(r));
  if (chain) r.Step += 1;
  RequestStatistics(chain);
  if (IsOn(SwConfig::DisplayGraphRejected)) g_ReqGraph = 1;
}

std::string ChainLoopMessage(const std::string& type) {
  return "The chain leads back to the type " + type +
         ",\nwhich was already tested on this unit.\nThe chain is stopped.";
}

// The part of a recorded step after its branch: numbering, and in chain mode
// the counts of the step and the loading of the next type.
void RecordedStep(RunRecord& r, bool chain, std::vector<std::string>& visited) {
  const int s = r.System;
  // Reached once per recorded step, so the discarded measurements of a repeated unit do not call
  // the hook.
  if (g_AutoIncrement[s] == 1 && GetTestCycleHooks().incrementNumber) GetTestCycleHooks().incrementNumber(s);
  if (!chain) {
    r.LoopAgain = 0;
    return;
  }
  ChainFailCount();
  // Stage 0 consists of one step, so its judgement is final here; that of the later steps has to
  // wait for the end of the cycle.
  if (ScreenStatisticsOn() && g_Stage == 0) CountStageJudgement(0, s, g_UnitFailFlags[0][0] < 1);
  if (r.FirstStored == 0) {
    r.FirstStored = 1;
    StoreFirstTestCurves(s);
  }
  if (g_BreakOn == 1 && r.Rejected == 1) {
    r.LoopAgain = 0;
  } else {
    // A copy of the name, taken before the load below replaces the setup. With A leading to B and
    // B back to A, visited holds A when B is loaded, and A and B when A comes up again, so the
    // chain stops with the message.
    const std::string next = TypeKey(g_ChainType[s]);
    if (BlankName(next)) {
      r.LoopAgain = 0;
    } else if (std::find(visited.begin(), visited.end(), next) != visited.end()) {
      // Types whose chain names lead back to one already tested would test
      // the unit without end.
      ShowError(ChainLoopMessage(next));
      r.LoopAgain = 0;
    } else {
      // A type that cannot be loaded gives 0, which ends the cycle with the steps recorded so far.
      r.LoopAgain = static_cast<int16_t>(LoadTypeForRun(next, s, 0));
      visited.push_back(next);
      if (r.LoopAgain == 1 && g_ChainDelaySec > 0) {
        host::Host().waitPaintingOnly(std::chrono::seconds(g_ChainDelaySec));
      }
    }
  }
  // RunTest uses this at the next start to put the first type of the chain back into the same
  // system.
  r.StartSystem = static_cast<int16_t>(s);
}

// One measurement of the current step. Returns false when the unit is to be
// measured again (repeat on reject), true when the step was recorded.
bool RunOneMeasurement(RunRecord& r, bool chain, int& repeats, std::vector<std::string>& visited) {
  const int s = r.System;
  if (chain) CopyTypeName(r.StepType, g_TypeName[s]);
  // Steps 0, 1, 2 and 3 give the stages 0, 1, 1 and 1.
  g_Stage = static_cast<int16_t>(std::min<int>(r.Step, 1));

  // Requested and painted before the acquisition and withdrawn after it, so the running display
  // covers just the measuring time.
  g_ReqRunning = UpperOn(SwConfig::DisplayGraphDelay) ? 1 : 2;
  if (GetTestCycleHooks().repaintNow) GetTestCycleHooks().repaintNow();
  r.Measured = 1;
  AcquireDemoMeasurement(g_Points[s], s);
  // Cleared so that Delete does not go by the kind of an earlier step when this one stores no
  // data.
  r.StoredDataKind = 0;
  g_ReqRunning = 0;

  ApplyChannelOffsets(s);
  MakeDateTimeStamp();
  EvaluateTest(r);

  const int32_t l2 = g_Limit2Pass;
  const int32_t l3 = g_Limit3Pass;
  const bool approved = IsApproved(r, l2, g_PolarityFail);

  // Repeat on reject: a rejected unit is measured again, unrecorded and
  // uncounted, until it is approved or the repetitions are used up; then it
  // is recorded once like any other unit.
  if (!approved && IsOn(SwConfig::RepeatByReject) && repeats < kMaxRepeatsOnReject) {
    ++repeats;
    g_RepeatMark = 1;
    return false;
  }
  g_RepeatMark = 0;
  repeats = 0;

  if (chain) {
    // FirstStored is set at the end of the first recorded step, so the chain counts as running
    // from the second one on. The branches below use the flag to choose the record set, so it must
    // be settled before them.
    if (r.FirstStored == 1) g_ChainRunning = 1;
    // Goes by the type loaded now, so it has to run before RecordedStep brings in the next one.
    ChainTestCount(s);
    if (g_Stage == 0) {
      g_ChainLimit2Pass[0][s] = l2;
      g_ChainLimit3Pass[0][s] = l3;
      g_ChainLimit2Pass[1][s] = 1;
      g_ChainLimit3Pass[1][s] = 1;
    } else {
      if (l2 == 0) g_ChainLimit2Pass[g_Stage][s] = 0;
      if (l3 == 0) g_ChainLimit3Pass[g_Stage][s] = 0;
    }
  } else {
    g_ReqTestFlags = 1;
  }

  if (approved) {
    ApprovedBranch(r, l2, l3, chain);
  } else {
    RejectedBranch(r, chain);
  }
  RecordedStep(r, chain, visited);
  return true;
}

}  // namespace

TestCycleHooks& GetTestCycleHooks() {
  // Created at the first call and handed out by reference, so hooks set by a caller stay in force.
  // The cycle tests a hook before calling it, so an empty one is skipped.
  static TestCycleHooks hooks;
  return hooks;
}

int RunTest(char systemChar) {
  if (g_CycleActive) return 1;  // no second cycle while one runs
  // The destructor opens the way for the next cycle on each exit from the function, an exception
  // included.
  struct ActiveGuard {
    ActiveGuard() { g_CycleActive = true; }
    ~ActiveGuard() { g_CycleActive = false; }
  } active;
  RunRecord& r = g_RunRecord;

  g_RepeatMark = 0;
  ClearRequestsForTest();
  g_ReqHeader = g_TwoSystems != 0 ? 4 : 3;
  r.System = systemChar == '2' ? 1 : 0;
  g_RunCommands.viewEnabled = true;

  // After a chain the system can still hold a later type, so the first one is read again before
  // the new unit is tested. FirstStored is the sign of that earlier chain and must be read before
  // RunTestCycle clears it.
  if (r.FirstStored == 1 && g_ChainOn == 1 && ValidSystem(r.StartSystem)) {
    LoadTypeForRun(g_ChainStartType[r.StartSystem], r.StartSystem, 0);
  }
  r.DeletedFirst = 0;
  r.DeletedChain = 0;

  RunTestCycle(r);

  // Copied before g_RunPaint is cleared for the graph below, where the boxes and tables of this
  // cycle would otherwise be lost.
  g_ShownPaint = RunPaintRequests{};
  g_ShownPaint.TestFlags = g_ReqTestFlags;
  g_ShownPaint.ApprovedBox = g_ReqApprovedBox;
  g_ShownPaint.ApprovedWithRemark = g_ApprovedWithRemark;
  g_ShownPaint.RejectedBox = g_ReqRejectedBox;
  g_ShownPaint.TestStatistics = g_ReqTestStatistics;
  g_ShownPaint.ChainTestTable = g_ReqChainTestTable;
  g_ShownPaint.ChainResults = g_ReqChainResults;
  g_ShownPaint.FirstCounts = g_ReqFirstCounts;
  g_ShownPaint.RestCounts = g_ReqRestCounts;

  if (g_ReqGraph == 1 || g_GraphViewOn == 1) {
    const int32_t graph = g_ReqGraph;
    const int32_t view = g_GraphViewOn;
    g_RunPaint = RunPaintRequests{};
    g_ReqGraph = graph;
    g_GraphViewOn = view;
    g_ReqHeader = -1;
    g_RunCommands.viewEnabled = false;
    g_RunCommands.exitViewEnabled = true;
    g_RunCommands.cursorEnabled = true;
  }
  return 1;
}

void RunTestCycle(RunRecord& r) {
  if (!ValidSystem(r.System)) return;
  const int s = r.System;
  const bool chain = g_ChainOn == 1;
  const bool screenStats = ScreenStatisticsOn();

  r.DeletedFirst = 0;
  r.DeletedChain = 0;
  g_ChainRunning = 0;
  g_ShowFirstTest = 0;
  g_RejectCountOfCycle = 0;
  // Taken before the first step and not again between steps, so a restore takes back the whole
  // chain of this unit and not its last step alone.
  if (screenStats) SnapshotStatistics();

  // Nothing of an earlier unit stays for Delete or the unit number to touch.
  g_LastDatNumberValid = 0;
  g_LastDatNumberValidChain = 0;
  ForgetLastRecords(kFirstSet);
  ForgetLastRecords(kChainSet);
  if (GetTestCycleHooks().clearNumberMarks) GetTestCycleHooks().clearNumberMarks();
  ResetChainCounters();

  if (chain) {
    g_ChainRunning = 0;
    r.FirstStored = 0;
    CopyTypeName(g_ChainStartType[s], g_TypeName[s]);
    // Row 1 needs clearing for a chain only, as a single test keeps Step at 0 and so stays in
    // stage 0.
    std::fill(std::begin(g_UnitFailFlags[1]), std::end(g_UnitFailFlags[1]), int16_t{0});
    ClearSampleGuards(1);
    if (screenStats) SnapshotStatistics();
  }
  r.LoopAgain = 1;
  r.Step = 0;
  std::fill(std::begin(g_UnitFailFlags[0]), std::end(g_UnitFailFlags[0]), int16_t{0});
  ClearSampleGuards(0);
  g_ReqGraph = 0;
  g_Stage = 0;

  // Starts with the type under test, so a type that names itself as its successor is caught at
  // once.
  std::vector<std::string> visited{TypeKey(g_TypeName[s])};
  int repeats = 0;
  while (r.LoopAgain == 1) RunOneMeasurement(r, chain, repeats, visited);

  // End of cycle: the unit counted once.
  if (screenStats) {
    // In a chain RecordedStep has already counted stage 0. Three steps with a reject in the second
    // give one approval in stage 0 and one rejection in stage 1; a chain that ends after its first
    // step adds nothing here because g_Stage is still 0.
    if (!chain) {
      CountStageJudgement(0, s, g_UnitFailFlags[0][0] < 1);
    } else if (g_Stage == 1) {
      CountStageJudgement(1, s, g_UnitFailFlags[1][0] < 1);
    }
    g_ReqFirstCounts = 1;
    if (chain) {
      g_ReqChainTestTable = 1;
      g_ReqChainResults = 1;
      g_ReqRestCounts = 1;
    }
  }
  if (r.Step <= 1) {
    g_ShowFirstTest = 1;
  } else {
    g_ShowFirstTest = 0;
    // The REJECTED box is painted after the APPROVED box of a later step.
    if (g_RejectCountOfCycle > 0) g_ReqRejectedBox = 1;
  }
}

// The curves are finished first, by smoothing, input correction, impedance, reference and
// compensation, and judged afterwards. The outcome is left in RunRecord and g_TestFail for
// IsApproved and the reject counts.
void EvaluateTest(RunRecord& r) {
  const int s = r.System;
  if (!ValidSystem(s)) return;
  const int n = ClampPoints(g_Points[s]);
  const bool buffers = WorkBuffersAllocated();

  if (buffers) {
    for (int c = 0; c < kChannels; ++c) {
      // Kept before SmoothCurve runs in the second loop, so the curve as measured is still at hand
      // afterwards.
      if (g_DSmooth[s][c] > 0) std::copy_n(input_data + kInputRow * c, n, input_data_unsmoothed + kInputRow * c);
    }
    for (int c = 0; c < kChannels; ++c) {
      if (g_DSmooth[s][c] > 0) SmoothCurve(n, s, c);
    }
    if (g_ChainOn == 1 && r.Step == 0 && n > 0) std::copy_n(input_bak_a, n, input_bak_a2);
  }
  ApplyInputCorrection(s);

  if (g_CurrentMode == 1) {
    if (g_DSmooth[s][kC] > 0) ComputeImpedanceCurrentDrive(1);
    ComputeImpedanceCurrentDrive(0);
  } else {
    if (g_DSmooth[s][kC] > 0) ComputeImpedanceVoltageDrive(1);
    ComputeImpedanceVoltageDrive(0);
  }
  ApplyReferenceChannel(0);
  ApplyReferenceChannel(1);
  if (g_HasMasterComp[s] == 1) {
    ApplyMasterCompensation(n, s, 0);
    ApplyMasterCompensation(n, s, 1);
  }
  if (g_HasCompCurve[s] == 1) {
    ApplyCompensation(s, n, 0);
    ApplyCompensation(s, n, 1);
  }

  // Emptied before the checks, as flags that this unit does not set would otherwise carry over
  // from the previous one.
  std::fill(std::begin(g_TestFail), std::end(g_TestFail), int16_t{0});
  g_FitShift = 0;  // a shift of the previous unit must not reach this one's readouts
  r.FitResult = 0;

  // The impedance evaluation also yields Q and the values of the records;
  // its verdict counts only where the resonance test applies.
  const int res = EvaluateImpedance(s);
  r.ResFail = static_cast<int16_t>(ResApplies(s) && res != 0 ? 1 : 0);
  r.ResultBits = static_cast<uint32_t>(CheckAgainstLimits(s));
  r.FChar = CheckFValue(s);

  r.QChar = '*';
  if (g_ResStart[s] >= 0 && g_ResEnd[s] >= 0 && ChannelValid(s, kC) && g_QHigh[s] != 0 && g_QLow[s] != 0 &&
      g_QValue > 0) {
    // Both limits are inclusive: with 50 and 80, a value of 80 gives '0' and 81 gives '1'. Where
    // the test does not apply the '*' stays, which IsApproved lets pass.
    r.QChar = (g_QValue > g_QHigh[s] || g_QValue < g_QLow[s]) ? '1' : '0';
  }
  // Two bytes, the star and its terminator. With LoudChar fixed at '0', loudness cannot reject a
  // unit.
  std::memcpy(r.LoudValue, "*", 2);
  r.LoudChar = '0';

  g_TestFail[2] = g_PolarityFail;
  g_TestFail[4] = 0;
  g_TestFail[7] = r.ResFail;
  g_TestFail[8] = r.FChar == '1' ? 1 : 0;
  g_TestFail[10] = r.QChar == '1' ? 1 : 0;
  g_TestFail[26] = 0;

  // Level best fit of channel A.
  constexpr uint32_t kSenBit = 16;
  if (g_FreqMove[s] != 0 && (r.ResultBits & kLimitFailA) != 0) {
    r.FitResult = static_cast<int16_t>(FitCurveIntoLimits(s, n));
    // Result 0 clears the failure of channel A, 1 clears it but sets bit value 16, 3 keeps it and
    // sets 16 as well, and other results change nothing. Both masks in IsApproved contain 16, so
    // results 1 and 3 leave the unit rejected.
    switch (r.FitResult) {
      case 0:
        r.ResultBits &= ~static_cast<uint32_t>(kLimitFailA);
        g_TestFail[1] = 0;
        break;
      case 1:
        r.ResultBits &= ~static_cast<uint32_t>(kLimitFailA);
        r.ResultBits |= kSenBit;
        g_TestFail[1] = 0;
        break;
      case 3:
        r.ResultBits |= kSenBit;
        break;
      default:
        break;
    }
  }
  g_TestFail[3] = (r.ResultBits & kSenBit) != 0 ? 1 : 0;
}

char CheckFValue(int s) {
  if (!ValidSystem(s)) return '*';
  // The condition on g_QValue also keeps the division below from a zero divisor.
  if (!(g_ResStart[s] >= 0 && g_ResEnd[s] >= 0 && ChannelValid(s, kC) && g_FHigh[s] != 0 && g_FHigh[s] > g_FLow[s] &&
        g_QValue > 0)) {
    return '*';
  }
  const int index = std::clamp<int>(g_ResPeakIndex, 0, kMaxSweepPoints - 1);
  // g_QValue holds hundredths and the limits are in tenths: a peak at 800 Hz with 250 (Q 2.5)
  // gives 800 * 1000 / 250 = 3200, that is 320.0. Cutting toward zero lets 3200.9 pass an upper
  // limit of 3200.
  const double f = static_cast<double>(g_SweepFreq[s][index]) * 1000.0 / g_QValue;
  const long long tenths = static_cast<long long>(f);  // toward zero
  return (g_FLow[s] <= tenths && tenths <= g_FHigh[s]) ? '0' : '1';
}

bool IsApproved(const RunRecord& r, int32_t l2Pass, int16_t polarityFail) {
  // With l2Pass at 1 the bit 0x20 is left out, so result bits of 0x20 alone do not reject the
  // unit, while with 0 they do. The five lower bits reject in both cases.
  const uint32_t mask = l2Pass == 1 ? 0x1F : 0x3F;
  auto passes = [](char c) { return c == '0' || c == '*'; };
  return (r.ResultBits & mask) == 0 && polarityFail == 0 && r.ResFail == 0 && passes(r.FChar) && passes(r.QChar) &&
         passes(r.LoudChar);
}

void CountTestRejects(int s) {
  const int r = std::clamp<int>(g_Stage, 0, kStagesOfUnit - 1);
  if (ScreenStatisticsOn()) {
    AddTestRejects(r, s, g_TestFail, g_UnitFailFlags[r]);
    return;
  }
  // Not shown: the unit's failures are still marked, uncounted.
  bool any = false;
  for (int t = 1; t <= kRejectTests; ++t) {
    if (t == 13 || t == 14 || t == 27) continue;
    if (g_TestFail[t] != 1) continue;
    any = true;
    g_UnitFailFlags[r][t] = 1;
  }
  if (any) g_UnitFailFlags[r][0] = 1;
}

// Counts the tests that the loaded type brings to this step, whatever their outcome. Tests 8 and
// 10 also need a positive g_QValue, so the evaluation has to be done before.
void ChainTestCount(int s) {
  if (!ValidSystem(s)) return;
  const int r = std::clamp<int>(g_Stage, 0, kStagesOfUnit - 1);
  auto count = [&](int t) { g_ChainTestCount[r][t - 1] += 1; };
  if (ChannelValid(s, 0)) {
    count(1);
    if (g_PulsOn[s] != 0) count(2);
    if (g_FreqMove[s] != 0) count(3);
    if (g_ThreeLimit[s] == 1) {
      count(11);
      count(12);
    }
  }
  if (ChannelValid(s, 1)) count(5);
  if (ChannelValid(s, kC)) count(6);
  if (ResApplies(s)) {
    count(7);
    if (g_FHigh[s] > 0 && g_FLow[s] < g_FHigh[s] && g_QValue > 0) count(8);
    if (g_QHigh[s] > 0 && g_QLow[s] < g_QHigh[s] && g_QValue > 0) count(10);
  }
  if (ChannelValid(s, 3)) count(9);
}

void ChainFailCount() {
  // Stage 0 has one step, so its flags are simply copied. The later steps share row 1 and are
  // added up: a test that fails in steps 1 and 3 shows 2.
  if (g_Stage == 0) {
    std::copy(std::begin(g_TestFail), std::end(g_TestFail), g_ChainFailCount[0]);
    return;
  }
  for (int t = 0; t < kTestCount; ++t) g_ChainFailCount[1][t] = static_cast<int16_t>(g_ChainFailCount[1][t] + g_TestFail[t]);
}

void ResetChainCounters() {
  std::memset(g_ChainTestCount, 0, sizeof(g_ChainTestCount));
  std::memset(g_ChainFailCount, 0, sizeof(g_ChainFailCount));
}

int LoadTypeForRun(std::string_view name, int s, int rangeMode) {
  if (!ValidSystem(s) || g_dbSetup == nullptr) return 0;
  const std::string key = TypeKey(name);
  if (SeekAndReadSetup(g_dbSetup, key, s) != 0) return 0;
  SetUpSystemSweep(s);
  const int curves = ReadTypeCurves(key, s, rangeMode);
  std::fill(std::begin(g_DataSmoothed[s]), std::end(g_DataSmoothed[s]), int16_t{0});
  // A result of 1 needs both the setup and the curves. When the curves fail, the setup has already
  // been read, so 0 does not mean that the previous type is still loaded.
  return curves == 0 ? 1 : 0;
}

void SetupSweepForSystem(int s) {
  if (!ValidSystem(s)) return;
  // A system without a positive start, end and point count is skipped without a message, while a
  // failed setup of a usable one is fatal.
  if (g_StartFreq[s] > 0 && g_EndFreq[s] > 0 && g_Points[s] > 0) {
    if (init_osc_PC_setup(s, g_StartFreq[s], g_EndFreq[s], g_Points[s]) != 0) {
      ShowFatalError("-osc 1, ERROR: in init_osc_PC_setup");
    }
  }
}

void StoreFirstTestCurves(int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  const int n = ClampPoints(g_Points[s]);
  for (int row = 0; row < kChannels; ++row) std::copy_n(input_data + kInputRow * row, n, input_bak + kInputRow * row);
  std::copy_n(puls_data, n, puls_data_bak);
  // The polarity verdict belongs to these curves and travels with them, here and in the swap.
  g_FirstPolarityFail = g_PolarityFail;
}

// A second call undoes the first, provided g_Points[s] is the same both times.
void SwapFirstAndCurrentCurves(int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  const int n = ClampPoints(g_Points[s]);
  for (int row = 0; row < kChannels; ++row) {
    std::swap_ranges(input_data + kInputRow * row, input_data + kInputRow * row + n, input_bak + kInputRow * row);
  }
  std::swap_ranges(puls_data, puls_data + n, puls_data_bak);
  std::swap(g_PolarityFail, g_FirstPolarityFail);
}

void MakeDateTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Six fields of two digits fill the 12 characters before the terminator. tm_mon counts from 0,
  // so March is 2 + 1 = 3 and is written as 03.
  const int parts[6] = {t.tm_mon + 1, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec};
  for (int i = 0; i < 6; ++i) {
    g_TestDateTime[2 * i] = static_cast<char>('0' + parts[i] / 10 % 10);
    g_TestDateTime[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  g_TestDateTime[12] = '\0';
}

void InitRunScreen(RunRecord& r) {
  r.System = (g_TwoSystems != 0 && g_RunSystem == 2) ? 1 : 0;
  g_ReferenceMode = 0;
  if (AutomaticStart()) {
    g_ReqHeader = 14;
  } else {
    if (init_osc_PC_setup(0, g_StartFreq[0], g_EndFreq[0], g_Points[0]) != 0) {
      ShowFatalError("-osc 1, ERROR: in init_osc_PC_setup");
    }
    if (g_TwoSystems != 0 && g_StartFreq[1] > 0 && g_EndFreq[1] > 0 && g_Points[1] > 0) {
      if (init_osc_PC_setup(1, g_StartFreq[1], g_EndFreq[1], g_Points[1]) != 0) {
        ShowFatalError("-osc 1, ERROR: in init_osc_PC_setup");
      }
    }
    g_ReqHeader = 3;
  }
  r.Rejected = 0;
  r.Measured = 0;
  // Keeps RunTest from reloading the start type of a chain that ran before the screen was opened.
  r.FirstStored = 0;
  g_ReqGraph = 0;
  r.StartSystem = r.System;
}

void ResetOrDeleteStatistics(RunRecord& r, char cmd) {
  if (cmd == 'R') {
    // The first measurement sets Measured to 1, so from then on this command leaves the counters
    // alone until InitRunScreen or a state reset clears the mark.
    if (r.Measured == 0 && UpperOn(SwConfig::ReloadStatistics) && UpperOn(SwConfig::ScreenStatistics)) {
      ResetRunStatistics();
      g_ReqResetDone = 1;
    }
    return;
  }
  if (cmd != 'D') return;
  const bool chainSet = g_ChainRunning == 1 && g_ShowFirstTest == 0;
  // A reference, so the assignment further down marks the right set. The first test and the chain
  // set have separate marks, which RunTestCycle clears, so one deletion of each is possible per
  // cycle.
  int16_t& guard = chainSet ? r.DeletedChain : r.DeletedFirst;
  if (guard == 1 || !IsOn(SwConfig::CancelRecord)) return;
  const int s = ValidSystem(r.System) ? r.System : 0;
  const int set = PositionSetInForce(g_ChainRunning, g_ShowFirstTest);
  const bool data = StoresApprovedData(s) || StoresRejectedData(s);
  const bool results = StoresResults(s);
  // StoredDataKind is above 0 only after StoreData wrote its record, so a failed write does not
  // lead to the marking of an older one.
  if (data && r.StoredDataKind > 0) MarkLastStatDataDeleted(set);
  if (results) {
    const char f = g_SwConfig[SwConfig::ResultsFormat][0];
    if (f == 'T' || f == 't') {  // the writers' own test of the format
      MarkLastTextResultDeleted(set);
    } else {
      MarkLastResultDeleted(set);
    }
  }
  // When the switches store nothing there is no record to delete, and the statistics keep the unit
  // too.
  if (!data && !results) return;
  guard = 1;
  RestoreStatistics();
}

// The hooks, the run statistics and their snapshot are left as they are. Because g_CycleActive is
// cleared too, a call from within a running cycle would let a second one start.
void ResetTestCycleState() {
  g_RunRecord = RunRecord{};
  g_Stage = 0;
  std::memset(g_ChainStartType, 0, sizeof(g_ChainStartType));
  std::memset(g_UnitFailFlags, 0, sizeof(g_UnitFailFlags));
  ResetChainCounters();
  std::memset(g_ChainLimit2Pass, 0, sizeof(g_ChainLimit2Pass));
  std::memset(g_ChainLimit3Pass, 0, sizeof(g_ChainLimit3Pass));
  g_FirstPolarityFail = 0;
  std::fill(std::begin(g_AutoIncrement), std::end(g_AutoIncrement), 0u);
  g_ChainRunning = 0;
  g_RejectCountOfCycle = 0;
  g_RepeatMark = 0;
  std::memset(g_TestDateTime, 0, sizeof(g_TestDateTime));
  g_RunPaint = RunPaintRequests{};
  g_ShownPaint = RunPaintRequests{};
  g_RunCommands = RunCommandStates{};
  g_CycleActive = false;
}
