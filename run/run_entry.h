#pragma once
// The run mode's entry and the logic of the run window: choosing the type,
// the operator's ID, loading the type with its curves, the type's own result
// table and help file, reloading or resetting the on-screen statistics, the
// command states of the run window and what its commands do, and the unit
// numbers with their rewriting into the records already stored.
//
// The windows (the help view, the run window, the statistics question) are
// reached through RunEntryHooks, which the window layer installs; the logic
// here is plain C++ and runs headless.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/host/ui_host.h"
#include "data/setup_arrays.h"

// The type of the previous run of each system (12 characters, blank-padded).
extern char g_LastRunType[kSystems][kTypeNameLen + 1];
// 1 when the operator chose "Disable" in the statistics question: the run
// statistics file is then left as it is when the run window closes.
extern uint16_t g_KeepStoredStatistics;

// The answers of the statistics question (RunAskDelStat).
enum class StatResetChoice {
  Reset,    // "Reset": start from zero, save over the file at the end
  Disable,  // "Disable": start from zero, keep the stored file
  Keep,     // closed otherwise: the loaded statistics stay
};

// The window services of the run mode. Each is empty until the window layer
// installs it; an empty one is skipped (the question then keeps the loaded
// statistics, the ID check refuses).
struct RunEntryHooks {
  // EnterUserIdCode: 1 = accepted.
  std::function<int()> enterUserIdCode;
  // Shows the help file of the type of the system over the window and
  // returns when the help window is closed.
  std::function<void(host::Window, int system)> showTypeHelpFile;
  // Opens the run window over the opener and returns when it is closed.
  std::function<void(host::Window)> openRunWindow;
  // Runs the RunAskDelStat dialog modally.
  std::function<StatResetChoice()> askStatisticsReset;
};
RunEntryHooks& GetRunEntryHooks();

// The run mode's entry, called with the main frame while the run tables are
// open and the work buffers exist.
void RunMain(host::Window mainFrame);
// Reloads or resets the on-screen statistics, then opens the run window and
// returns when it is closed.
void ShowRunWindow(host::Window opener);
// The statistics question and what its answer does.
void AskStatisticsReset();
void ApplyStatisticsResetChoice(StatResetChoice choice);
// Screen statistics (p16) and reload (p33) both ON (upper-case 'N'): the
// counters are kept in "O6S_RUN.BIN" between runs.
bool RunStatisticsKept();

// Command enables of the run window: a command whose flag is 0 is greyed and
// its key does nothing.
extern int32_t g_EnableRun1;
extern int32_t g_EnableRun2;
extern int32_t g_EnableView;
extern int32_t g_EnableExitView;
extern int32_t g_EnableCursor;
extern int32_t g_EnableFirst;
extern int32_t g_EnableLast;
extern int32_t g_EnableReset;
extern int32_t g_EnableDelete;
extern int32_t g_EnableStatA;
extern int32_t g_EnableStatB;
extern int32_t g_EnableUserNumber;
extern int32_t g_EnableExit;
extern int32_t g_EnableType;

// The run window's commands, without their drawing. Each returns whether it
// ran (false when its command is disabled).
//
// The window was created: the run state, the first screen and the enables.
void RunWindowCreated();
// Run 1 ('0') and Run 2 ('2'): one unit through the test cycle. A press while
// a cycle runs is refused, so no cycle ever starts inside another.
bool RunWindowRun(char systemChar);
// True while a cycle runs.
bool RunCycleActive();
bool RunWindowView();
bool RunWindowExitView();
bool RunWindowFirst();
bool RunWindowLast();
bool RunWindowReset();
// Delete: true when the command ran; the window then shows "Statistic record
// deleted".
bool RunWindowDelete();
// After the statistics table window was closed.
void RunWindowAfterStatA();
// User Number after the dialog's OK with the entered text.
void RunWindowUserNumber(std::string entered);
// The window closes: gives the systems back the start types of the chains
// this window ran and saves the counters when they are kept.
void RunWindowClosing();

// Unit numbers: 16 characters, digits padded with leading zeros, any other
// text with leading blanks. Per system and per record set (the Chain set while
// a chain runs and its last step is shown, the First set otherwise).
constexpr int kNumberLen = 16;
extern char g_CurrentNumber[kSystems][kNumberLen + 2];
extern char g_CurrentNumberChain[kSystems][kNumberLen + 2];
extern char g_LastNumberText[kNumberLen + 1];
extern char g_LastNumberTextChain[kNumberLen + 1];
extern uint16_t g_NumberWritten;
extern uint16_t g_NumberWrittenChain;

// 1 to 15 digits (and not beginning with the escape character 27) become 16
// characters with leading '0's; other texts stay as they are.
void ZeroPadNumber(std::string& t);
// A text shorter than 16 characters gets leading blanks up to 16.
void RightAlignNumber(std::string& t);
// The value of a number text: leading blanks and zeros allowed, the digits up
// to the first other character; no digit at all reads as 0.
int64_t ReadUnitNumber(std::string_view t);
// The 16-character text of a value.
std::string FormatUnitNumber(int64_t n);
// The largest unit number, sixteen nines; the one after it is 0.
constexpr int64_t kMaxUnitNumber = 9999999999999999LL;

// The current number of the set in force for system s, + 1 (after sixteen
// nines it wraps to 0), stored as the last-number text and the current number,
// marked written and written into the records of the unit last stored.
void IncrementNumber(int s);
// The current number - 1, not below 0, stored as the current number only.
void DecrementNumber(int s);
// Writes the number block (the byte 0xFF and 16 characters) into the records
// of the unit last stored in the set in force of system s: the number mark of
// its data record (only when that record was written in this cycle), the
// NUMBER field of its result record or column 56 of its text line. A file
// that cannot be opened, or a record that is not there any more, is skipped.
void RewriteStoredNumber(std::string_view block, int s);
// At the start of every cycle: nothing written, the last-number texts empty.
void ClearNumberMarks();
// Hands IncrementNumber and ClearNumberMarks to the test cycle.
void InstallRunNumberHooks();

// Program-start values of everything here.
void ResetRunEntryState();
