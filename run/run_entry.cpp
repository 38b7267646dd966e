/*
 * Takes the chosen type into run mode, decides which run window commands are available, and keeps
 * the unit number in memory and in the stored records. RunMain loads setup and curves and ends in
 * ShowRunWindow; RunWindowCreated then sets the start state that the command functions build on.
 * Each command tests its enable flag and g_RunCommandActive, acts, and sets the flags for what may
 * follow. Numbers exist twice, for the first set and the chain set, and ChainShown picks the one
 * in force. A changed number is also patched into the record last stored, after a check that the
 * record is still the same one.
 */
#include "run/run_entry.h"

#include <cstdio>
#include <cstring>

#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/result_records.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/type_list.h"
#include "measure/curve_ops.h"
#include "measure/graph_commands.h"
#include "measure/sweep.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"

char g_LastRunType[kSystems][kTypeNameLen + 1] = {"            ", "            "};
// 1 after the Disable choice: RunWindowClosing then skips SaveRunStatistics. Valid for one run
// window; opening and closing both set it back to 0.
uint16_t g_KeepStoredStatistics = 0;

// Command states, 1 = available. Run, View, Exit View, First, Last, Reset and Delete return false
// without acting while their flag is 0.
int32_t g_EnableRun1 = 0;
int32_t g_EnableRun2 = 0;
int32_t g_EnableView = 0;
int32_t g_EnableExitView = 0;
int32_t g_EnableCursor = 0;
int32_t g_EnableFirst = 0;
int32_t g_EnableLast = 0;
int32_t g_EnableReset = 0;
int32_t g_EnableDelete = 0;
int32_t g_EnableStatA = 0;
int32_t g_EnableStatB = 0;
int32_t g_EnableUserNumber = 0;
int32_t g_EnableExit = 1;
int32_t g_EnableType = 0;

// Current unit number per system, one array for each set. It stays when ClearNumberMarks empties
// the last-number texts, so counting goes on from it.
char g_CurrentNumber[kSystems][kNumberLen + 2] = {};
char g_CurrentNumberChain[kSystems][kNumberLen + 2] = {};
char g_LastNumberText[kNumberLen + 1] = {};
char g_LastNumberTextChain[kNumberLen + 1] = {};
uint16_t g_NumberWritten = 0;
uint16_t g_NumberWrittenChain = 0;

namespace {

// True while RunTest is executing. The window commands refuse to act meanwhile, because they would
// change the type, curves or statistics under the running test.
bool g_RunCommandActive = false;

// The run mode tests these switches for an upper-case 'N' only.
bool StrictOn(int slot) { return g_SwConfig[slot][1] == 'N'; }

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }

// Falls back to system 0 for a record without a valid system, so the result can index the
// per-system arrays.
int SystemOfRecord() { return ValidSystem(g_RunRecord.System) ? g_RunRecord.System : 0; }

int HeaderLayout() { return g_TwoSystems != 0 ? 4 : 3; }

// Cuts text that is too long and always terminates. size must be at least 1, since size - 1 would
// wrap at 0, and text must not overlap the target.
void CopyText(char* to, size_t size, std::string_view text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

// Reads a fixed-width field that may have no terminator within its max characters.
std::string_view CText(const char* text, size_t max) { return {text, strnlen(text, max)}; }

// The number set follows the step on screen, so switching between First and Last also switches
// which number is counted and rewritten.
bool ChainShown() { return PositionSetInForce(g_ChainRunning, g_ShowFirstTest) == kChainSet; }

char* CurrentNumberOf(int s) { return ChainShown() ? g_CurrentNumberChain[s] : g_CurrentNumber[s]; }

// Stores t as the last-number text and the current number of the set in force
// and marks it written.
void StoreNumber(int s, const std::string& t) {
  if (ChainShown()) {
    CopyText(g_LastNumberTextChain, sizeof g_LastNumberTextChain, t);
    CopyText(g_CurrentNumberChain[s], sizeof g_CurrentNumberChain[s], t);
    g_NumberWrittenChain = 1;
  } else {
    CopyText(g_LastNumberText, sizeof g_LastNumberText, t);
    CopyText(g_CurrentNumber[s], sizeof g_CurrentNumber[s], t);
    g_NumberWritten = 1;
  }
}

// The command states after a chain: First while its last step is shown, Last
// while its first step is.
void EnableFirstOrLastAfterChain() {
  // Only sets a flag and clears neither, so callers that need exactly one of the two must set the
  // other themselves.
  if (g_ChainRunning != 1) return;
  if (g_ShowFirstTest == 0) {
    g_EnableFirst = 1;
  } else {
    g_EnableLast = 1;
  }
}

// DoView applies this to g_RunPaint alone; RunWindowExitView takes the requests back from
// g_ShownPaint.
void ClearShownRequests(RunPaintRequests& r) {
  r.TestFlags = r.ApprovedBox = r.ApprovedWithRemark = r.RejectedBox = 0;
  r.TestStatistics = r.ChainTestTable = r.ChainResults = r.FirstCounts = r.RestCounts = 0;
}

void DoView() {
  g_GraphViewOn = 1;
  g_EnableCursor = 1;
  g_EnableExitView = 1;
  g_EnableView = 0;
  ClearShownRequests(g_RunPaint);
  g_ReqHeader = -1;
  EnableFirstOrLastAfterChain();
}

// Writes bytes at an offset of an existing file without making it longer.
// expectAt/expected: bytes that must be there first (skipped when empty).
bool PatchFile(const std::string& path, long at, std::string_view bytes, long expectAt, std::string_view expected) {
  if (path.empty() || at < 0) return false;
  // Mode rb+ neither creates nor truncates, so a file that has gone is reported as false rather
  // than made anew.
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  // The bytes must fit inside the present file: 17 bytes at offset 100 need a size of at least
  // 117.
  ok = ok && size >= at + static_cast<long>(bytes.size());
  if (ok && !expected.empty()) {
    std::string seen(expected.size(), '\0');
    ok = expectAt >= 0 && size >= expectAt + static_cast<long>(expected.size()) &&
         std::fseek(f, expectAt, SEEK_SET) == 0 && std::fread(seen.data(), 1, seen.size(), f) == seen.size() &&
         seen == expected;
  }
  // This seek is needed even when the position happens to match: C requires one between reading
  // and writing the same stream.
  ok = ok && std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The flush stands first so that it also runs after a failure. Flush and close errors count as a
  // failed patch, because buffered bytes may be refused only then.
  ok = std::fflush(f) == 0 && ok;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// The NUMBER field of the last result record of the set, in the table that
// received it, when the record there is still that unit's.
void RewriteTableNumber(int set, std::string_view number) {
  const LastRecordFiles& last = g_LastRecordFiles[set];
  const long recNo = set == kChainSet ? g_LastStatRecNoChain : g_LastStatRecNo;
  if (last.statTable.empty() || recNo <= 0) return;
  // If the record went to the main results table, the handle already open is used; any other table
  // is opened in a session of its own and closed again below.
  const bool mainTable = g_dbStat != nullptr && last.statTable == JoinFolder(g_ResultsPath, "O6STAT.DBF");
  Code4 own;
  Data4* db = g_dbStat;
  if (!mainTable) {
    code4initLow(&own);
    // The private session opens the table without its index file, and a failed open gives a null
    // handle instead of an error message.
    own.autoOpen = 0;
    own.errOpen = 0;
    db = d4open(&own, last.statTable);
  }
  if (db != nullptr) {
    Field4* field = d4field(db, "NUMBER");
    Field4* date = d4field(db, "DATE");
    Field4* hour = d4field(db, "HOUR");
    Field4* minute = d4field(db, "MINUTE");
    // The record number alone does not prove identity, so date, hour and minute must equal the
    // stamp kept at storing. d4goLow has to come before f4str, which reads the current record.
    if (field && date && hour && minute && d4goLow(db, recNo) == 0 &&
        f4str(date) + f4str(hour) + f4str(minute) == last.statStamp) {
      if (f4assign(field, number) == 0) d4flush(db);
    }
  }
  if (!mainTable) {
    // The files of the private session are closed before the session itself is released.
    code4close(&own);
    code4initUndo(&own);
  }
}

// With the setting on AUT, the bit of value 4 in the system's save flags decides.
bool ResultsStored(int s) {
  return IsOn(SwConfig::StoreResults) || (IsAut(SwConfig::StoreResults) && (g_SaveFlags[s] & 4) != 0);
}

bool ResultsAsText() {
  const char c = g_SwConfig[SwConfig::ResultsFormat][0];
  return c == 'T' || c == 't';
}

}  // namespace

RunEntryHooks& GetRunEntryHooks() {
  static RunEntryHooks hooks;
  return hooks;
}

// Both switches must be on, as the counters need the screen statistics and their storage needs the
// reload switch. The same test guards loading and saving, so the two stay paired.
bool RunStatisticsKept() { return StrictOn(SwConfig::ReloadStatistics) && StrictOn(SwConfig::ScreenStatistics); }

void ApplyStatisticsResetChoice(StatResetChoice choice) {
  switch (choice) {
    case StatResetChoice::Reset: ResetRunStatistics(); break;
    case StatResetChoice::Disable:
      // Disable starts from zero as Reset does, but also keeps the closing window from saving over
      // the stored statistics.
      ResetRunStatistics();
      g_KeepStoredStatistics = 1;
      break;
    case StatResetChoice::Keep: break;
  }
}

void AskStatisticsReset() {
  const auto& ask = GetRunEntryHooks().askStatisticsReset;
  // Without an installed hook nobody can be asked, and the loaded counters are kept.
  ApplyStatisticsResetChoice(ask ? ask() : StatResetChoice::Keep);
}

void ShowRunWindow(host::Window opener) {
  // Must come before the question, whose Disable answer sets the flag to 1 for this window.
  g_KeepStoredStatistics = 0;
  if (RunStatisticsKept()) {
    if (LoadRunStatistics() == 1) AskStatisticsReset();
  } else {
    ResetRunStatistics();
  }
  if (GetRunEntryHooks().openRunWindow) GetRunEntryHooks().openRunWindow(opener);
}

void RunMain(host::Window mainFrame) {
  RunEntryHooks& hooks = GetRunEntryHooks();
  // Two systems would need both types chosen before the run mode starts,
  // which nothing in the station does: units are tested on System 1 alone.
  g_TwoSystems = 0;

  // A type is asked for only when none is chosen; any answer but 'C' leaves without opening the
  // window.
  if (g_TypeChosen[0] == 0) {
    g_RunSystem = 0;
    if (SelectSetupType(g_dbSetup, 0) != 'C') return;
  }

  // A setting that is neither on nor off refuses run mode, as does a missing or unsuccessful code
  // entry.
  if (IsOn(SwConfig::UserId)) {
    if (!hooks.enterUserIdCode || hooks.enterUserIdCode() != 1) return;
  } else if (!IsOff(SwConfig::UserId)) {
    return;
  }

  g_AutoIncrement[0] = 0;
  if (SeekAndReadSetup(g_dbSetup, CText(g_TypeName[0], kTypeNameLen), 0) != 0) {
    // Dropping the choice makes the next RunMain ask for a type instead of failing on the same one
    // again.
    g_TypeChosen[0] = g_TypeChosen[1] = 0;
    return;
  }
  if (ReadTypeCurves(CText(g_TypeName[0], kTypeNameLen), 0, 0) != 0) {
    ShowFatalError("-run 2, ERROR in read O6CURVE.xxx file !!!");
  }
  // The curves have just been read afresh, so no channel counts as smoothed any more.
  for (int c = 0; c < kChannels; ++c) g_DataSmoothed[0][c] = 0;

  // Compares the full field width, so trailing blanks count as part of the name.
  if (std::memcmp(g_TypeName[0], g_LastRunType[0], kTypeNameLen) != 0) {
    CopyText(g_LastRunType[0], sizeof g_LastRunType[0], TypeKey(CText(g_TypeName[0], kTypeNameLen)));
  }
  if (ResultsInTypeFolder(0)) CreateTypeStatTable(0);
  if (g_HelpFile[0][0] != '\0' && hooks.showTypeHelpFile) hooks.showTypeHelpFile(mainFrame, 0);

  ShowRunWindow(mainFrame);
}

void RunWindowCreated() {
  g_RunRecord.DeletedFirst = 0;
  g_RunRecord.DeletedChain = 0;
  g_ShowFirstTest = 0;
  g_RunSystem = g_TwoSystems != 0 ? 1 : 0;
  // Only a chain of this window leaves a start type to give back at its end;
  // one left by an earlier window must not be loaded over the chosen type.
  for (auto& t : g_ChainStartType) t[0] = '\0';
  g_ChainRunning = 0;

  InitRunScreen(g_RunRecord);
  // Header request 14 is carried over into the new window; any other value gives way to the normal
  // layout. It is read before the paint requests are cleared.
  const int16_t header = g_ReqHeader == 14 ? int16_t{14} : static_cast<int16_t>(HeaderLayout());
  const RunPaintRequests cleared{};
  g_RunPaint = cleared;
  g_ShownPaint = cleared;
  g_ReqHeader = header;

  // Start control X or A disables both Run commands; with any other letter Run 1 is available, and
  // Run 2 only with two systems.
  const char start = g_SwConfig[SwConfig::StartControl][1];
  const bool noKeyStart = start == 'X' || start == 'x' || start == 'A' || start == 'a';
  g_EnableRun1 = noKeyStart ? 0 : 1;
  g_EnableRun2 = !noKeyStart && g_TwoSystems > 0 ? 1 : 0;
  g_EnableReset = 1;
  g_EnableExit = 1;
  g_EnableView = g_EnableExitView = g_EnableCursor = g_EnableFirst = g_EnableLast = 0;
  g_EnableDelete = g_EnableStatA = g_EnableStatB = g_EnableUserNumber = g_EnableType = 0;

  // The high-pass of a tracking filter is computed from g_SweepFreq and g_Points, so the sweep of
  // the type must be set up before this.
  DesignFilters(0);
  if (g_TwoSystems != 0) DesignFilters(1);
  InstallRunNumberHooks();
}

bool RunCycleActive() { return g_RunCommandActive; }

bool RunWindowRun(char systemChar) {
  const bool second = systemChar == '2';
  // The active test comes first, so a second start during a test is refused even though its Run
  // flag is still 1.
  if (g_RunCommandActive || (second ? g_EnableRun2 : g_EnableRun1) == 0) return false;
  // The destructor clears the mark on every way out of the function, an exception included;
  // otherwise the commands would stay locked.
  struct Active {
    Active() { g_RunCommandActive = true; }
    ~Active() { g_RunCommandActive = false; }
  } active;

  // 2 is the second system, 1 the first of two, and 0 the only system.
  g_RunSystem = second ? 2 : (g_TwoSystems != 0 ? 1 : 0);
  g_EnableFirst = 0;
  g_EnableLast = 0;
  // RunTest works on g_RunCommands, so the view states are copied in before the test and back
  // after it.
  g_RunCommands = {g_EnableView != 0, g_EnableExitView != 0, g_EnableCursor != 0};
  RunTest(second ? '2' : '0');
  g_EnableView = g_RunCommands.viewEnabled ? 1 : 0;
  g_EnableExitView = g_RunCommands.exitViewEnabled ? 1 : 0;
  g_EnableCursor = g_RunCommands.cursorEnabled ? 1 : 0;

  EnableFirstOrLastAfterChain();
  const bool stored =
      IsOn(SwConfig::StoreApprovedData) || IsOn(SwConfig::StoreRejectedData) || IsOn(SwConfig::StoreResults);
  // Delete needs the cancel switch and at least one kind of storage switched on. When the
  // condition fails the flag is left as it was.
  if (IsOn(SwConfig::CancelRecord) && stored) g_EnableDelete = 1;
  g_EnableReset = 0;
  // Both statistics windows show the on-screen counters, which are counted
  // only with the screen statistics on.
  const bool counted = StrictOn(SwConfig::ScreenStatistics);
  g_EnableStatA = counted ? 1 : 0;
  g_EnableStatB = counted ? 1 : 0;
  g_EnableUserNumber = 1;
  return true;
}

bool RunWindowView() {
  if (g_EnableView == 0 || g_RunCommandActive) return false;
  DoView();
  return true;
}

bool RunWindowExitView() {
  if (g_EnableExitView == 0 || g_RunCommandActive) return false;
  const RunPaintRequests& shown = g_ShownPaint;
  // Requests again what was shown before the graph view, so the window returns to the same boxes,
  // tables and counts.
  g_ReqTestFlags = shown.TestFlags;
  g_ReqApprovedBox = shown.ApprovedBox;
  g_ApprovedWithRemark = shown.ApprovedWithRemark;
  g_ReqRejectedBox = shown.RejectedBox;
  g_ReqTestStatistics = shown.TestStatistics;
  g_ReqChainTestTable = shown.ChainTestTable;
  g_ReqChainResults = shown.ChainResults;
  g_ReqFirstCounts = shown.FirstCounts;
  g_ReqRestCounts = shown.RestCounts;
  g_ReqHeader = static_cast<int16_t>(HeaderLayout());
  g_EnableCursor = 0;
  g_EnableExitView = 0;
  g_EnableView = 1;
  g_ReqGraph = 0;
  g_GraphViewOn = 0;
  g_EnableFirst = 0;
  g_EnableLast = 0;
  return true;
}

namespace {

// First and Last: the limits of the shown step's type, its curves, the graph.
void ShowChainStep(const char* type, int showFirst) {
  const int s = SystemOfRecord();
  // Loading the type may change the pulse switches; they are kept here and put back at the end.
  const int16_t pulsOn[kSystems] = {g_PulsOn[0], g_PulsOn[1]};
  LoadTypeForRun(CText(type, kTypeNameLen), s, 1);
  // This is an exchange, so First and Last must alternate: a second First in a row would bring the
  // wrong curves back. The two flags set below ensure that.
  SwapFirstAndCurrentCurves(s);
  // Set before DoView, which reads it when it enables First or Last.
  g_ShowFirstTest = static_cast<int16_t>(showFirst);
  DoView();
  // DoView only sets flags, so the one for the step now shown has to be cleared here.
  g_EnableFirst = showFirst ? 0 : 1;
  g_EnableLast = showFirst ? 1 : 0;
  g_PulsOn[0] = pulsOn[0];
  g_PulsOn[1] = pulsOn[1];
}

}  // namespace

bool RunWindowFirst() {
  if (g_EnableFirst == 0 || g_RunCommandActive) return false;
  ShowChainStep(g_ChainStartType[SystemOfRecord()], 1);
  return true;
}

bool RunWindowLast() {
  if (g_EnableLast == 0 || g_RunCommandActive) return false;
  ShowChainStep(g_RunRecord.StepType, 0);
  return true;
}

bool RunWindowReset() {
  if (g_EnableReset == 0 || g_RunCommandActive) return false;
  ResetOrDeleteStatistics(g_RunRecord, 'R');
  g_EnableReset = 0;
  return true;
}

bool RunWindowDelete() {
  if (g_EnableDelete == 0 || g_RunCommandActive) return false;
  ResetOrDeleteStatistics(g_RunRecord, 'D');
  g_EnableDelete = 0;
  const int s = SystemOfRecord();
  // With automatic counting the deleted unit had used up a number, which is given back for the
  // next unit.
  if (g_AutoIncrement[s] == 1) DecrementNumber(s);
  return true;
}

void RunWindowAfterStatA() {
  if (g_ChainRunning != 1) return;
  g_EnableFirst = g_ShowFirstTest == 0 ? 1 : 0;
  g_EnableLast = g_ShowFirstTest == 0 ? 0 : 1;
}

void RunWindowUserNumber(std::string entered) {
  const int s = SystemOfRecord();
  // Cut to 16 characters first, then padded: "42" becomes fourteen zeros and 42, "A7" gets
  // fourteen leading blanks, and an empty entry becomes sixteen blanks.
  if (entered.size() > kNumberLen) entered.resize(kNumberLen);
  ZeroPadNumber(entered);
  RightAlignNumber(entered);
  StoreNumber(s, entered);
  // The mark byte and 16 characters make the 17-byte block that RewriteStoredNumber insists on.
  RewriteStoredNumber(std::string(1, '\xFF') + entered, s);
}

void RunWindowClosing() {
  g_RunRecord.DeletedFirst = 0;
  g_RunRecord.DeletedChain = 0;
  // A chain leaves the type of its last step loaded; the start type comes back so that the next
  // run begins with the chosen one.
  if (g_ChainOn == 1) {
    for (int s = 0; s < kSystems; ++s) {
      if (g_ChainStartType[s][0] != '\0') LoadTypeForRun(CText(g_ChainStartType[s], kTypeNameLen), s, 0);
    }
  }
  if (RunStatisticsKept() && g_KeepStoredStatistics != 1) SaveRunStatistics();
  g_KeepStoredStatistics = 0;
}

void ZeroPadNumber(std::string& t) {
  // Leaves empty text, text starting with escape and full-length text alone. The length test also
  // keeps the subtraction below from wrapping.
  if (t.empty() || t[0] == '\x1b' || t.size() >= kNumberLen) return;
  for (const char c : t)
    if (c < '0' || c > '9') return;
  t.insert(0, kNumberLen - t.size(), '0');
}

void RightAlignNumber(std::string& t) {
  if (t.size() < kNumberLen) t.insert(0, kNumberLen - t.size(), ' ');
}

int64_t ReadUnitNumber(std::string_view t) {
  // Skips leading blanks and stops at the first character that is no digit: "  12A" gives 12,
  // while "A7" and blank text give 0.
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  int64_t n = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // More digits than a number text holds: the value is beyond every unit
    // number, which the increment wraps.
    if (n > kMaxUnitNumber) return kMaxUnitNumber;
    // Cannot overflow: n is at most sixteen nines here, so the result stays below 10 to the 17th,
    // well inside 64 bits.
    n = n * 10 + (t[i] - '0');
  }
  return n > kMaxUnitNumber ? kMaxUnitNumber : n;
}

std::string FormatUnitNumber(int64_t n) {
  if (n < 0) n = 0;
  std::string t;
  // The loop body runs at least once, so 0 yields one digit and, after padding, sixteen zeros.
  do {
    t.insert(t.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n > 0);
  ZeroPadNumber(t);
  RightAlignNumber(t);
  return t;
}

void IncrementNumber(int s) {
  if (!ValidSystem(s)) return;
  // Text that does not start with a digit after its blanks reads as 0, so the number following
  // "A7" is 1.
  const int64_t current = ReadUnitNumber(CText(CurrentNumberOf(s), kNumberLen + 1));
  // Sixteen nines is the last number a 16-character field holds; the count
  // starts again at 0 rather than writing a 17th digit.
  const int64_t next = current >= kMaxUnitNumber ? 0 : current + 1;
  const std::string t = FormatUnitNumber(next);
  StoreNumber(s, t);
  // The new number also goes into the record last stored for the set in force, not only into
  // memory.
  RewriteStoredNumber(std::string(1, '\xFF') + t, s);
}

void DecrementNumber(int s) {
  if (!ValidSystem(s)) return;
  char* current = CurrentNumberOf(s);
  // Stops at 0. Only the current number changes; the last-number text, its written mark and the
  // stored records stay as they are.
  const int64_t n = ReadUnitNumber(CText(current, kNumberLen + 1)) - 1;
  CopyText(current, kNumberLen + 2, FormatUnitNumber(n < 0 ? 0 : n));
}

void RewriteStoredNumber(std::string_view block, int s) {
  // The block is one mark byte followed by the number. The data file receives all of it, the text
  // file and the table only the 16 characters.
  if (!ValidSystem(s) || block.size() != kNumberLen + 1) return;
  const int set = ChainShown() ? kChainSet : kFirstSet;
  const LastRecordFiles& last = g_LastRecordFiles[set];
  const std::string_view number = block.substr(1);

  // The data record's number mark, in the file that received the record;
  // its tag and length must still be the ones written.
  const bool datValid = (set == kChainSet ? g_LastDatNumberValidChain : g_LastDatNumberValid) == 1;
  // The length test guarantees four bytes to compare; a shorter head would weaken PatchFile's
  // check, and an empty one would switch it off.
  if (datValid && last.datHead.size() >= 4) {
    const long at = set == kChainSet ? g_LastDatNumberPosChain : g_LastDatNumberPos;
    const long recordAt = set == kChainSet ? g_LastDatRecordPosChain : g_LastDatRecordPos;
    PatchFile(last.datFile, at, block, recordAt, std::string_view(last.datHead).substr(0, 4));
  }

  if (!ResultsStored(s)) return;
  if (ResultsAsText()) {
    const long at = set == kChainSet ? g_LastTxtNumberPosChain : g_LastTxtNumberPos;
    const long lineAt = set == kChainSet ? g_LastTxtLinePosChain : g_LastTxtLinePos;
    // The line end must still stand where a full-length line from lineAt has it; otherwise the
    // file has changed and the number is not written.
    if (at >= 0 && lineAt >= 0) PatchFile(last.txtFile, at, number, lineAt + kResultTextLineLen - 2, "\r\n");
  } else {
    RewriteTableNumber(set, number);
  }
}

void ClearNumberMarks() {
  g_NumberWritten = 0;
  g_NumberWrittenChain = 0;
  g_LastNumberText[0] = '\0';
  g_LastNumberTextChain[0] = '\0';
}

void InstallRunNumberHooks() {
  TestCycleHooks& hooks = GetTestCycleHooks();
  // From here on the test cycle counts through IncrementNumber, which also updates the stored
  // record.
  hooks.incrementNumber = IncrementNumber;
  hooks.clearNumberMarks = ClearNumberMarks;
}

void ResetRunEntryState() {
  for (auto& t : g_LastRunType) CopyText(t, sizeof t, "            ");
  g_KeepStoredStatistics = 0;
  g_EnableRun1 = g_EnableRun2 = g_EnableView = g_EnableExitView = g_EnableCursor = 0;
  g_EnableFirst = g_EnableLast = g_EnableReset = g_EnableDelete = g_EnableStatA = g_EnableStatB = 0;
  g_EnableUserNumber = g_EnableType = 0;
  // Exit is the one command available at program start, matching its initial value above.
  g_EnableExit = 1;
  std::memset(g_CurrentNumber, 0, sizeof g_CurrentNumber);
  std::memset(g_CurrentNumberChain, 0, sizeof g_CurrentNumberChain);
  ClearNumberMarks();
  g_RunCommandActive = false;
}
