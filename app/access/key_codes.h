#pragma once
// The station's access levels and their key checks. Before a guarded command
// runs, its caller calls the entry function of its level, which asks for a
// code in the code dialog "Secure Manager" and checks it:
// - key-file mode (g_KeyFileMode = 1): against the lines of the level's plain
//   text file in the start-up folder, ignoring case;
// - level-code mode (g_KeyFileMode = 0): against the password manager's level
//   codes (CheckLevelCode), case included; a disabled level accepts any entry
//   except for User ID, which cannot be disabled.
// An empty entry never matches a code.

#include <cstdint>
#include <string>

#include "app/host/ui_host.h"
#include "data/result_records.h"

enum AccessLevel : int {
  kLevelSetup = 0,        // "Set-Up / Edit - menu"
  kLevelUserId = 1,       // "User ID"
  kLevelUserAdjust = 2,   // "User Adjust of Comp. Curve"
  kLevelMaster = 3,       // "Master Curve"
  kLevelCalibration = 4,  // "User Calibration / Adjustment"
  kLevelGlobal = 5,       // "Global Menu"
};
inline constexpr int kAccessLevels = 6;
inline constexpr int kLevelFlags = 8;  // the level code file also holds levels 6 and 7
inline constexpr int kUserIdLen = 12;
inline constexpr int kKeyFileCodeMax = 11;  // longest code a key file line may hold

// The name of a level in the password manager.
const char* AccessLevelName(int level);

// 1 when level 0 or level 5 was granted; the callers test it and clear it.
extern int16_t g_SetupAccess;
// g_UserId, the operator's ID as the matching line of "ORV6.ID" holds it
// (empty unless a User ID was granted in key-file mode), is declared with the
// result recording, which stores it with every result.
static_assert(sizeof g_UserId == kUserIdLen + 1);

// 1 when the level is disabled in the password manager.
extern int32_t g_LevelDisabled[kLevelFlags];

// The code dialog without a parent: 1 on OK (buffer holds the typed code,
// possibly empty), 0 on Cancel (buffer emptied).
int AskKeyCode(const std::string& prompt, std::string& buffer);
// The same with the caller's window and the prompt "Enter your secure key code:".
int AskSecureKeyCode(host::Window parent, std::string& buffer);

// Level 0 and level 5 leave their grant in g_SetupAccess (cleared first).
void EnterSetupKey();
void EnterGlobalKey();
// 1 when access is granted, 0 otherwise.
int EnterUserIdCode();
int EnterUserKey(host::Window parent);
int EnterMasterKey();
int EnterCalibrationKey();

// The key file searches: 0 when a line equals the code (ignoring case), 1
// otherwise. A missing file shows the level's message and refuses.
// FindIdInFile copies the matching line into g_UserId.
int FindSetupKeyInFile(const std::string& code);
int FindUserKeyInFile(const std::string& code);
int FindMasterKeyInFile(const std::string& code);
int FindCalibrationKeyInFile(const std::string& code);
int FindIdInFile(const std::string& code);

// Program-start values: no grant, no user ID, no level disabled.
void ResetAccessState();
