#pragma once
// The production test cycle: one press of Run 1 (or Run 2) measures a unit on
// one test system, evaluates every test of its type, judges it APPROVED or
// REJECTED, signals the judgement, records the result as the software
// configuration and the type's save flags say, counts it on screen and asks
// the run screen to repaint the parts that changed. In chain mode the type
// named in the CHAIN field of each type is loaded and measured in turn.
//
// The cycle draws nothing itself: it sets paint requests that the run window
// paints. It runs synchronously in the run window's thread; the measurement
// and the chain delay block that thread.

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/result_records.h"
#include "data/setup_arrays.h"
#include "measure/evaluation.h"

// The state of the test in progress.
struct RunRecord {
  // Failed curve tests: bits 0..3 channels A..D outside their limits, bit 4
  // the sensitivity test, bit 5 channel A outside its 2nd, bit 6 its 3rd limit.
  uint32_t ResultBits = 0;
  int16_t FitResult = 0;   // result of the level best fit of channel A, 0..3
  int16_t ResFail = 0;     // 1 = the resonance test failed
  char FChar = '*';        // F test: '0' pass, '1' fail, '*' not tested
  char QChar = '*';        // Q test, likewise
  char LoudValue[14] = "*";  // the loudness is not measured: always "*"
  char LoudChar = '0';     // always '0'
  int16_t StartSystem = 0;  // system whose chain start type is reloaded before the next test
  int16_t System = 0;       // test system of this test: 0 System 1, 1 System 2
  int16_t LoopAgain = 0;    // 1 while the cycle shall run another step
  int16_t Step = 0;         // chain steps recorded so far in this cycle
  int16_t Rejected = 0;     // 1 = the current step was rejected
  int16_t Measured = 0;     // 1 once a unit was measured since the run window opened
  int16_t FirstStored = 0;  // 1 once the curves of the first chain step were kept
  int16_t DeletedFirst = 0;  // 1 = the last result of the First set was deleted already
  int16_t DeletedChain = 0;  // the same for the Chain set
  int16_t StoredDataKind = 0;  // data record of this step: 0 none, 1 approved, 2 rejected
  char StepType[kTypeNameLen + 1] = "";  // type of the current chain step
};
extern RunRecord g_RunRecord;

constexpr int kStagesOfUnit = 2;  // 0 the first test of a unit, 1 every later chain step

// Working state of one cycle.
extern int16_t g_Stage;
extern char g_ChainStartType[kSystems][kTypeNameLen + 1];
// Per stage: [0] = 1 when the unit was rejected in this stage; [t] = 1 when a
// failure of test t was counted for this unit in this stage.
extern int16_t g_UnitFailFlags[kStagesOfUnit][kTestCount];
// Per stage: [t - 1] counts the chain steps of this unit that performed test t.
extern int16_t g_ChainTestCount[kStagesOfUnit][kTestCount];
// Stage 0: g_TestFail of the first step; stage 1: the sums over the later steps.
extern int16_t g_ChainFailCount[kStagesOfUnit][kTestCount];
// [stage][system]: 1 while every step of the stage passed the 2nd (3rd) limit.
extern int32_t g_ChainLimit2Pass[kStagesOfUnit][kSystems];
extern int32_t g_ChainLimit3Pass[kStagesOfUnit][kSystems];
extern int16_t g_FirstPolarityFail;  // the polarity result kept with the first-test curves
extern uint32_t g_AutoIncrement[kSystems];  // 1 = "Increase by 1" is on for the system
extern int16_t g_ChainRunning;  // 1 from the second step of a chain on
extern int16_t g_RejectCountOfCycle;  // rejected steps of the cycle
// 1 while a rejected unit is being measured again (repeat on reject).
extern int16_t g_RepeatMark;
// Month, day, two-digit year, hour, minute and second of the test: 12 digits.
extern char g_TestDateTime[13];

// A unit that keeps failing with repeat on reject is measured again at most
// this many times; then it is recorded and counted as rejected.
constexpr int kMaxRepeatsOnReject = 3;

// The paint requests of the run screen, which the run window paints in its
// fixed order after every cycle and clears as it chooses.
struct RunPaintRequests {
  int16_t Header = -1;          // header layout: -1 none, 3 one system, 4 two systems, 14 automatic start
  int32_t TestFlags = 0;        // the per-test results of a single-type test
  int32_t ApprovedBox = 0;      // the APPROVED box
  int32_t ApprovedWithRemark = 0;  // the APPROVED box yellow instead of green
  int32_t RejectedBox = 0;      // the REJECTED box
  int32_t TestStatistics = 0;   // the per-test reject statistics of a single-type run
  int32_t ChainTestTable = 0;   // the per-test table of a chain
  int32_t ChainResults = 0;     // the chain results table
  int32_t FirstCounts = 0;      // the "First:" unit counters
  int32_t RestCounts = 0;       // the "Rest :" unit counters
  int32_t Graph = 0;            // the graph screen
  int32_t GraphViewOn = 0;      // View is active: the graph screen stays after each test
  // While a unit is measured: 1 the "  RUNNING  " text on navy (graph display
  // delay on), 2 the run header in layout 4 with the RUNNING box; 0 otherwise.
  int32_t Running = 0;
  int32_t ResetDone = 0;        // the text "Reset statistics done"
};
extern RunPaintRequests g_RunPaint;
// The requests of the last cycle from TestFlags to RestCounts, which "Exit
// View" restores.
extern RunPaintRequests g_ShownPaint;

inline auto& g_ReqHeader = g_RunPaint.Header;
inline auto& g_ReqTestFlags = g_RunPaint.TestFlags;
inline auto& g_ReqApprovedBox = g_RunPaint.ApprovedBox;
inline auto& g_ApprovedWithRemark = g_RunPaint.ApprovedWithRemark;
inline auto& g_ReqRejectedBox = g_RunPaint.RejectedBox;
inline auto& g_ReqTestStatistics = g_RunPaint.TestStatistics;
inline auto& g_ReqChainTestTable = g_RunPaint.ChainTestTable;
inline auto& g_ReqChainResults = g_RunPaint.ChainResults;
inline auto& g_ReqFirstCounts = g_RunPaint.FirstCounts;
inline auto& g_ReqRestCounts = g_RunPaint.RestCounts;
inline auto& g_ReqGraph = g_RunPaint.Graph;
inline auto& g_GraphViewOn = g_RunPaint.GraphViewOn;
inline auto& g_ReqRunning = g_RunPaint.Running;
inline auto& g_ReqResetDone = g_RunPaint.ResetDone;

// The command states that RunTest changes, read by the run window after it.
struct RunCommandStates {
  bool viewEnabled = false;
  bool exitViewEnabled = false;
  bool cursorEnabled = false;
};
extern RunCommandStates g_RunCommands;

// Services of the run window that the cycle calls. Each is empty until the
// run window installs it; an empty one is skipped.
struct TestCycleHooks {
  // Paints the RUNNING state (g_ReqRunning) at once, before the measurement.
  std::function<void()> repaintNow;
  // Gives the unit just recorded the next number of the system's set and
  // writes it into the records stored for it.
  std::function<void(int system)> incrementNumber;
  // At the start of every cycle: clears the number-written marks of both
  // record sets and empties the two last-number texts.
  std::function<void()> clearNumberMarks;
};
TestCycleHooks& GetTestCycleHooks();

// Run 1 ('0') or Run 2 ('2'): prepares the requests, reloads the chain start
// type when a chain left another type loaded, runs the cycle and keeps the
// shown requests. Returns 1.
int RunTest(char systemChar);
// One unit, one or more chain steps.
void RunTestCycle(RunRecord& record);
// Corrections and evaluation of the measured curves of record.System; fills
// ResultBits, FitResult, ResFail, FChar, QChar, LoudValue, LoudChar and
// g_TestFail.
void EvaluateTest(RunRecord& record);
// The F test of system s: '0' pass, '1' fail, '*' not tested.
char CheckFValue(int s);
// The judgement of an evaluated step: true = APPROVED. l2Pass is
// g_Limit2Pass as the evaluation left it.
bool IsApproved(const RunRecord& record, int32_t l2Pass, int16_t polarityFail);

// Counts the failed tests of a rejected step, at most once per unit and stage.
void CountTestRejects(int s);
// Counts the tests the step of system s performed, per stage.
void ChainTestCount(int s);
// Keeps the failures of the first step (stage 0) or adds those of a later one.
void ChainFailCount();
// Clears g_ChainTestCount and g_ChainFailCount of both stages.
void ResetChainCounters();

// Loads a type (its 12-character name) into system s with its sweep and
// curves; rangeMode goes to the SPL range choice. 1 = loaded; 0 = not (not in
// the set-up table: nothing changed; or a limit curve missing).
int LoadTypeForRun(std::string_view name, int s, int rangeMode);
// Sets up the sweep of system s when its start, end and points are above 0
// (a rejected sweep is fatal).
void SetupSweepForSystem(int s);
// Keeps the measured curves and the polarity result of the first chain step;
// the swap exchanges them with the current ones (First and Last commands).
void StoreFirstTestCurves(int s);
void SwapFirstAndCurrentCurves(int s);

// Fills g_TestDateTime from the local time.
void MakeDateTimeStamp();

// Prepares g_RunRecord when the run window opens.
void InitRunScreen(RunRecord& record);
// 'R' resets the on-screen statistics (before the first unit only), 'D'
// deletes the last stored result of the set in force.
void ResetOrDeleteStatistics(RunRecord& record, char cmd);

// Program-start values of the whole cycle state.
void ResetTestCycleState();
