/*
 * Asks the operator for a code and decides whether a guarded level opens. The entry functions show
 * the code dialog and, for the levels that have a key file, let g_KeyFileMode choose between a
 * search of that text file and CheckLevelCode on the binary level file. Setup and Global leave
 * their result in g_SetupAccess; the others return it. A User ID found in its key file also fills
 * g_UserId. Typed text is overwritten as soon as it has been checked.
 */
#include "app/access/key_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/access/password_codes.h"
#include "data/app_files.h"
#include "data/hw_config.h"

int16_t g_SetupAccess = 0;
// Indexed by level number. BuildLevelFile takes this array by reference with kFileLevels entries,
// so the two sizes must stay equal.
int32_t g_LevelDisabled[kLevelFlags] = {};

namespace {

constexpr int kLevelCodeMaxLen = 24;  // the dialog's limit in level-code mode
constexpr int kKeyFileMaxLen = 12;    // and in key-file mode

// Key-file mode lets 12 characters be typed, one more than a key file line may hold; SearchKeyFile
// refuses such an entry.
int CodeMaxLength() { return g_KeyFileMode == 1 ? kKeyFileMaxLen : kLevelCodeMaxLen; }

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  // The sizes must be compared first: std::equal reads as many characters from b as a holds and
  // would run past a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string WithoutLineEnd(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  return text;
}

// Overwrites a typed code once it was checked.
void Forget(std::string& code) {
  // The fill has to come before clear(), which leaves an empty range with nothing to overwrite.
  std::fill(code.begin(), code.end(), '*');
  code.clear();
}

// Searches a key file for the code. A line holds one code of at most 11
// characters; longer lines and empty lines hold none, and an empty code
// matches nothing. `matched` receives the matching line.
int SearchKeyFile(const char* fileName, const char* missingMessage, const std::string& typed,
                  std::string* matched = nullptr) {
  std::string bytes;
  // The file is read before the entry is looked at, so a missing file is reported even for an
  // empty entry.
  if (!ReadWholeFile(AppFilePath(fileName), bytes)) {
    ShowError(missingMessage);
    return 1;
  }
  const std::string code = WithoutLineEnd(typed);
  if (code.empty() || code.size() > static_cast<size_t>(kKeyFileCodeMax)) return 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed ends at the end of the file. For "AB\r\nCD" the lines start
    // at 0 and 4; start then becomes 7, past the size of 6, and the loop ends.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.size() > static_cast<size_t>(kKeyFileCodeMax)) continue;
    if (EqualIgnoringAsciiCase(line, code)) {
      // Hands back the line as the file spells it, not as it was typed.
      if (matched) *matched = line;
      return 0;
    }
  }
  return 1;
}

// The level-code check of every level but User ID: a stored code, or any
// entry when the level is disabled.
bool LevelCodeGrants(std::string& code, int level) {
  // This call must come before the flag is tested, because it refreshes g_LevelDisabled[level]
  // from the level file.
  const int found = CheckLevelCode(code, level);
  Forget(code);
  return found == 2 || g_LevelDisabled[level] == 1;
}

// Asks with AskKeyCode and checks a level with a key file.
int AskAndCheck(const char* prompt, int level, int (*findInFile)(const std::string&)) {
  std::string code;
  if (!AskKeyCode(prompt, code)) return 0;
  if (g_KeyFileMode == 1) {
    const int found = findInFile(code);
    Forget(code);
    // The searches return 0 for a match, so the result is turned round into 1 for granted.
    return found == 0 ? 1 : 0;
  }
  return LevelCodeGrants(code, level) ? 1 : 0;
}

}  // namespace

const char* AccessLevelName(int level) {
  static const char* const kNames[kAccessLevels] = {
      "Set-Up / Edit - menu", "User ID", "User Adjust of Comp. Curve", "Master Curve", "User Calibration / Adjustment",
      "Global Menu"};
  return level >= 0 && level < kAccessLevels ? kNames[level] : "";
}

int AskKeyCode(const std::string& prompt, std::string& buffer) {
  std::optional<std::string> typed = host::Host().askKeyCode(prompt, nullptr, CodeMaxLength());
  if (!typed) {
    buffer.clear();
    return 0;
  }
  buffer = *typed;
  return 1;
}

int AskSecureKeyCode(host::Window parent, std::string& buffer) {
  std::optional<std::string> typed = host::Host().askKeyCode("Enter your secure key code:", parent, CodeMaxLength());
  if (!typed) {
    buffer.clear();
    return 0;
  }
  buffer = *typed;
  return 1;
}

void EnterSetupKey() {
  // Cleared before the dialog opens, so that Cancel or a wrong code also withdraws an earlier
  // grant.
  g_SetupAccess = 0;
  if (AskAndCheck("Enter your Setup key code:", kLevelSetup, FindSetupKeyInFile)) g_SetupAccess = 1;
}

void EnterGlobalKey() {
  g_SetupAccess = 0;
  std::string code;
  if (!AskKeyCode("Enter your Global key code:", code)) return;
  // Level 5 has no key file search, so this check runs in both modes.
  if (LevelCodeGrants(code, kLevelGlobal)) g_SetupAccess = 1;
}

int EnterUserIdCode() {
  // Cleared before asking, so that after Cancel no earlier operator's ID is left.
  g_UserId[0] = '\0';
  std::string code;
  if (!AskKeyCode("Enter your ID code:", code)) return 0;
  if (g_KeyFileMode == 1) {
    const int found = FindIdInFile(code);
    Forget(code);
    return found == 0 ? 1 : 0;
  }
  // User ID cannot be disabled; in level-code mode no ID is recorded.
  const int found = CheckLevelCode(code, kLevelUserId);
  Forget(code);
  return found == 2 ? 1 : 0;
}

int EnterUserKey(host::Window parent) {
  std::string code;
  // Uses the dialog with a parent window, which AskAndCheck cannot show, and so repeats its two
  // paths here.
  if (!AskSecureKeyCode(parent, code)) return 0;
  if (g_KeyFileMode == 1) {
    const int found = FindUserKeyInFile(code);
    Forget(code);
    return found == 0 ? 1 : 0;
  }
  return LevelCodeGrants(code, kLevelUserAdjust) ? 1 : 0;
}

int EnterMasterKey() { return AskAndCheck("Enter your Master key code:", kLevelMaster, FindMasterKeyInFile); }

int EnterCalibrationKey() {
  return AskAndCheck("Enter your Calibration key code:", kLevelCalibration, FindCalibrationKeyInFile);
}

int FindSetupKeyInFile(const std::string& code) {
  return SearchKeyFile("ORV6.KEY", "-div2 3, ERROR: no secure-file found ??", code);
}

int FindUserKeyInFile(const std::string& code) {
  return SearchKeyFile("ORV6-U.KEY", "-div2 8, ERROR: no user secure-file found ??", code);
}

int FindMasterKeyInFile(const std::string& code) {
  return SearchKeyFile("ORV6-M.KEY", "-div2 7, ERROR: no master secure-file found ??", code);
}

int FindCalibrationKeyInFile(const std::string& code) {
  return SearchKeyFile("ORV6-C.KEY", "-div2 9, ERROR: no user calib. key-file found ??", code);
}

int FindIdInFile(const std::string& code) {
  g_UserId[0] = '\0';
  std::string line;
  if (SearchKeyFile("ORV6.ID", "div2 4, ERROR: no ID-file found ??", code, &line) != 0) return 1;
  // Lines have at most 11 characters, so the limit of 12 is not reached; it keeps the copy and its
  // final zero inside g_UserId should the line limit grow.
  const size_t n = std::min<size_t>(line.size(), kUserIdLen);
  std::memcpy(g_UserId, line.data(), n);
  g_UserId[n] = '\0';
  return 0;
}

void ResetAccessState() {
  g_SetupAccess = 0;
  std::memset(g_UserId, 0, sizeof g_UserId);
  std::fill(std::begin(g_LevelDisabled), std::end(g_LevelDisabled), 0);
  std::memset(g_MasterCode, 0, sizeof g_MasterCode);
  // With length 0, LoadLevelCodes refuses until ReadMasterCode or a new master code has set the
  // length.
  g_MasterCodeLen = 0;
}
