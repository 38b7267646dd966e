/*
 * Loads and saves the software configuration, a text file of "pNN = value" lines, and creates the
 * folders a type asks for. Loading splits the text at blanks and hands each key with its value to
 * one switch, which stores it as text in a slot or as a checked number or folder in a global.
 * Saving composes the whole file again from those slots and globals, so a value the switch does
 * not keep is not written back. The gain of channel C lives in the set-up arrays and is filled
 * from here for both test systems. Switch slots are tested later by their second letter.
 */
#include "data/sw_config.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "app/host/ui_host.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"

namespace fs = std::filesystem;

// SetSwSlot zeroes the rest of a slot behind the text, so a shorter value leaves nothing of a
// longer one. Changes should go through it.
char g_SwConfig[kSwSlots][kSwSlotLen]{};
std::string g_ReferencePath;
std::string g_DataPath;
std::string g_ResultsPath;
double g_AmpOutputVolts = 0.0;
// The keys p44 to p50 fill elements 0 to 5 and 7; loading leaves element 6 at 0.
float g_InputCalOffset[kInputCorrections]{};
double g_SplSensitivity[kInputCorrections]{};
// Derived from the text of p11 while loading. Changing the slot through SetSwSlot does not update
// it, and the same holds for g_BreakOn and p13.
int16_t g_ChainOn = 0;
int16_t g_ChainDelaySec = 0;
int16_t g_BreakOn = 0;

namespace {

constexpr const char* kSwFile = "ORV6-SW.CFG";
constexpr int kChannelC = 2;
constexpr double kDefaultSensitivity = 38.08;

// Compares with fixed characters, so the splitting does not depend on the locale.
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ON, OFF and AUT differ in their second letter, which is why the switch tests look only there. A
// slot number out of range or an empty slot gives zero, and IsOn, IsOff and IsAut are then all
// false.
char SecondChar(int slot) {
  if (slot < 0 || slot >= kSwSlots) return '\0';
  return g_SwConfig[slot][0] == '\0' ? '\0' : g_SwConfig[slot][1];
}

// Copies the value, blank-padded to three characters when it has exactly two
// ("ON" becomes "ON ").
void StorePadded(int slot, std::string_view value) {
  if (value.size() == 2) {
    SetSwSlot(slot, std::string(value) + " ");
  } else {
    SetSwSlot(slot, value);
  }
}

// A drive letter and a colon alone ("C:").
bool IsBareDrive(std::string_view path) {
  return path.size() == 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A stored folder: '&' stands for a blank. A bare drive ("C:") from a file of
// the Windows station means the folder is not set; any other text is kept as
// given, a relative one thus resolves in the start-up folder.
std::string FolderFromFile(std::string_view value) {
  // The file is split at blanks, so a folder with a blank is written as "MY&DATA" and restored
  // here. The drive test follows the replacement and works on the final text.
  std::string folder(value.substr(0, kFolderChars));
  for (char& c : folder) {
    if (c == '&') c = ' ';
  }
  if (IsBareDrive(folder)) folder.clear();
  return folder;
}

std::string FolderToFile(const std::string& folder) {
  // Cuts at the same length as reading does, so a long folder is not shortened again on the next
  // load.
  std::string text = folder.substr(0, kFolderChars);
  for (char& c : text) {
    if (c == ' ') c = '&';
  }
  return text;
}

// The value is a single token without blanks, or empty when the file ends before one. Keys without
// a case are ignored.
void ProcessKey(int key, std::string_view value) {
  switch (key) {
    case 0: case 1: case 5: case 6: case 7: case 8: case 10: case 14: case 15:
    case 16: case 18: case 21: case 33: case 34:
      StorePadded(key, value);
      break;
    case 4: case 17: case 19: case 22: case 23: case 24: case 25: case 26: case 27:
    case 28: case 29: case 35: case 36: case 37: case 38: case 39:
      SetSwSlot(key, value);
      break;
    case 11:
      StorePadded(SwConfig::Chain, value);
      // Looks at the second letter: "ON" gives 1, "OFF" gives 0. The length test comes first
      // because the value may be empty or a single character.
      g_ChainOn = (value.size() > 1 && (value[1] == 'N' || value[1] == 'n')) ? 1 : 0;
      break;
    case 13:
      SetSwSlot(SwConfig::Break, value);
      g_BreakOn = (value.size() > 1 && (value[1] == 'N' || value[1] == 'n')) ? 1 : 0;
      break;
    case 12:
      // Only the first character counts: "3" sets 3 seconds and the slot text "3 sec.". Anything
      // not starting with 1 to 5 means off.
      g_ChainDelaySec = 0;
      if (!value.empty() && value[0] >= '1' && value[0] <= '5') {
        g_ChainDelaySec = static_cast<int16_t>(value[0] - '0');
        SetSwSlot(SwConfig::ChainDelay, std::string(1, value[0]) + " sec.");
      } else {
        SetSwSlot(SwConfig::ChainDelay, "OFF   ");
      }
      break;
    case 30:
      // Cut to three characters before padding, so "ON" becomes "ON " and longer words keep their
      // first three letters.
      StorePadded(SwConfig::CancelRecord, value.substr(0, 3));
      break;
    case 57:
      SetSwSlot(SwConfig::UserLock, value);
      break;
    case 67:
      // Keeps the text only when its second letter is N or O; everything else, "OFF" included,
      // becomes "OFF ".
      if (value.size() > 1 && (value[1] == 'n' || value[1] == 'N' || value[1] == 'o' || value[1] == 'O')) {
        SetSwSlot(SwConfig::RepeatByReject, value);
      } else {
        SetSwSlot(SwConfig::RepeatByReject, "OFF ");
      }
      break;
    case 2:
      g_ReferencePath = FolderFromFile(value);
      break;
    case 3:
      g_DataPath = FolderFromFile(value);
      break;
    case 32:
      g_ResultsPath = FolderFromFile(value);
      break;
    case 40: {
      double v = ParseConfigNumber(value);
      // Written as a negated comparison so that NaN is caught too. Text that is no number parses
      // as 0 and ends at 0.316.
      if (!(v >= 0.316)) v = 0.316;
      if (v > 100.0) v = 100.0;
      g_AmpOutputVolts = v;
      break;
    }
    case 42: {
      int v = ParseConfigInt(value);
      if (v < 2) v = 2;
      if (v > 999) v = 999;
      // Both systems get the same gain, because the set-up record neither reads nor writes C_GAIN.
      for (int s = 0; s < kSystems; ++s) g_ChGain[s][kChannelC] = static_cast<int16_t>(v);
      break;
    }
    case 44: case 45: case 46: case 47: case 48: case 49: case 50: {
      // Maps p44 to p50 to their elements: p49 goes to element 5 and p50 to element 7, skipping 6.
      // ComposeSwConfig holds the same list, and the two must agree.
      static constexpr int kElement[] = {0, 1, 2, 3, 4, 5, 7};
      double v = ParseConfigNumber(value);
      // An offset outside -10 to 10, or NaN, becomes 0 and not the nearest limit.
      if (!(v >= -10.0 && v <= 10.0)) v = 0.0;
      g_InputCalOffset[kElement[key - 44]] = static_cast<float>(v);
      break;
    }
    case 51: case 52: {
      double v = ParseConfigNumber(value);
      // The default replaces a value outside 14 to 74. If the key is missing altogether, the 0 set
      // by ReadSwConfig stays.
      if (!(v >= 14.0 && v <= 74.0)) v = kDefaultSensitivity;
      g_SplSensitivity[key - 51] = v;
      break;
    }
    default:  // p09, p20, p31, p41, p43, p53..p56, p58..p66, p68..p99: no place
      break;
  }
  // Runs after each key, so the results folder follows the data folder whenever it is not set, in
  // whichever order p03 and p32 appear. An own folder in p32 replaces the copy.
  if (g_ResultsPath.empty() || g_ResultsPath[0] == ' ' || g_ResultsPath[0] == '\n') g_ResultsPath = g_DataPath;
}

std::string SlotText(int slot) { return std::string(g_SwConfig[slot], strnlen(g_SwConfig[slot], kSwSlotChars)); }

bool SlotEmptyOrBlank(int slot) { return g_SwConfig[slot][0] == '\0' || g_SwConfig[slot][0] == ' '; }

// Builds the complete file in ascending key order. Keys for which ProcessKey has no place are not
// carried over from the old file; p31 is written with a fixed text.
std::string ComposeSwConfig() {
  std::string out;
  auto line = [&out](int key, const std::string& value) {
    // The key has two digits, as the reader expects: 5 gives "p05 = ". The blanks around the
    // equals sign are needed too, because the reader looks for it as the start of a token.
    out += 'p';
    out += static_cast<char>('0' + key / 10);
    out += static_cast<char>('0' + key % 10);
    out += " = ";
    out += value;
    out += "\r\n";
  };
  for (int key : {0, 1}) line(key, SlotText(key));
  line(2, FolderToFile(g_ReferencePath));
  line(3, FolderToFile(g_DataPath));
  // p05 and p06 have no editor; writing them keeps the beep and the bell
  // switches across a save.
  for (int key : {4, 5, 6, 7, 8, 10, 11}) line(key, SlotText(key));
  // Written from the number and not from the slot, whose text "3 sec." is only for display; 3
  // gives "3" with four blanks.
  line(12, g_ChainDelaySec >= 1 && g_ChainDelaySec <= 5 ? std::string(1, static_cast<char>('0' + g_ChainDelaySec)) + "    "
                                                         : std::string("OFF  "));
  for (int key : {13, 14, 15, 16, 17, 18, 19, 21}) line(key, SlotText(key));
  // An unset switch in this group is written as ON, so the default becomes explicit in the file
  // with the first save.
  for (int key = 22; key <= 28; ++key) line(key, SlotEmptyOrBlank(key) ? std::string("ON ") : SlotText(key));
  line(29, SlotEmptyOrBlank(29) ? std::string("3   ") : SlotText(29));
  line(30, SlotEmptyOrBlank(30) ? std::string("ON  ") : SlotText(30));
  line(31, "OFF ");
  line(32, FolderToFile(g_ResultsPath));
  for (int key : {33, 34}) line(key, SlotText(key));
  for (int key = 35; key <= 38; ++key) {
    // Only a text beginning with O, as in ON or OFF, is kept; an empty slot becomes "OFF ".
    char c = g_SwConfig[key][0];
    line(key, (c == 'O' || c == 'o') ? SlotText(key) : std::string("OFF "));
  }
  {
    // Accepts texts beginning with A or U; anything else falls back to "AVE ".
    char c = g_SwConfig[39][0];
    line(39, (c == 'A' || c == 'a' || c == 'U' || c == 'u') ? SlotText(39) : std::string("AVE "));
  }
  line(40, FormatFixed(g_AmpOutputVolts, 3, 3));
  line(42, std::to_string(g_ChGain[0][kChannelC]));
  static constexpr int kElement[] = {0, 1, 2, 3, 4, 5, 7};
  for (int key = 44; key <= 50; ++key) line(key, FormatFixed(g_InputCalOffset[kElement[key - 44]], 2, 2));
  line(51, FormatFixed(g_SplSensitivity[0], 5, 2));
  line(52, FormatFixed(g_SplSensitivity[1], 5, 2));
  line(57, SlotText(SwConfig::UserLock));
  line(67, SlotText(SwConfig::RepeatByReject));
  return out;
}

}  // namespace

// The tokens point into the given text and are valid only as long as it exists and is unchanged.
std::vector<std::string_view> SplitConfigTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlankChar(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlankChar(text[i])) ++i;
    // Blanks at the end of the text leave nothing to collect, so no empty token is added for them.
    if (i > start) {
      std::string_view token = text.substr(start, i - start);
      // A token that begins with NUL stays an (empty) value.
      tokens.push_back(token.substr(0, std::min(token.find('\0'), token.size())));
    }
  }
  return tokens;
}

// Tells the two write errors apart: true when the path is taken by something other than a regular
// file, such as a folder, or when its folder is not writable. A name without a folder is tested in
// the current one.
bool CannotCreateFile(const std::string& path) {
  std::error_code ec;
  fs::path target(path);
  if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) return true;
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return ::access(folder.c_str(), W_OK) != 0;
}

double ParseConfigNumber(std::string_view text) {
  // from_chars does not accept a plus sign, so one is removed here. The second test stops "+-5"
  // from being read as -5; it gives 0.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return 0.0;
  }
  double value = 0.0;
  // Reads as far as the text is a number: "2.5V" gives 2.5. The end position is not checked.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)ptr;
  // from_chars reports too large and too small with the same code and does not set the value.
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell them apart by the exponent's
    // sign and the integer part.
    bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    size_t e = digits.find_first_of("eE");
    // "1e-400" has a negative exponent and gives 0, "1e400" gives infinity. Without a negative
    // exponent, an integer part of zeros alone also means too small.
    bool tiny = (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-');
    if (!tiny) {
      std::string_view integer = digits.substr(0, std::min(digits.find_first_of(".eE"), digits.size()));
      tiny = integer.find_first_not_of('0') == std::string_view::npos;
    }
    if (tiny) return 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return 0.0;
  return value;
}

// Stops at the first character that is not a digit, so "12.7" gives 12. A number too large gives
// INT_MAX or INT_MIN, which the range check of p42 then brings to 999 or 2.
int ParseConfigInt(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return 0;
  }
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) return (!text.empty() && text[0] == '-') ? INT_MIN : INT_MAX;
  if (ec != std::errc()) return 0;
  return value;
}

std::string FormatFixed(double value, int width, int precision) {
  // A double needs up to 309 digits before the point, so 400 bytes suffice for the short
  // precisions used here.
  char buffer[400];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text = ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
  // Pads on the left: 2.5 with width 5 and precision 2 gives " 2.50". The reader skips the extra
  // blank.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

bool IsOn(int slot) {
  char c = SecondChar(slot);
  return c == 'N' || c == 'n';
}

bool IsOff(int slot) {
  char c = SecondChar(slot);
  return c == 'F' || c == 'f';
}

bool IsAut(int slot) {
  char c = SecondChar(slot);
  return c == 'U' || c == 'u';
}

void SetSwSlot(int slot, std::string_view text) {
  if (slot < 0 || slot >= kSwSlots) return;
  // Cuts at a zero byte first, then at the slot's text length.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  size_t n = std::min(text.size(), static_cast<size_t>(kSwSlotChars));
  if (n > 0) std::memcpy(g_SwConfig[slot], text.data(), n);
  std::memset(g_SwConfig[slot] + n, 0, kSwSlotLen - n);
}

void ReadSwConfig() {
  for (int i = 0; i < kInputCorrections; ++i) {
    g_InputCalOffset[i] = 0.0f;
    g_SplSensitivity[i] = 0.0;
  }
  // These three start as OFF before the file is read, so a file without their keys leaves them
  // defined. Other slots and the folders are not cleared here and keep earlier values if their
  // keys are missing.
  SetSwSlot(SwConfig::SpareP31, "OFF ");
  SetSwSlot(SwConfig::ReloadStatistics, "OFF ");
  SetSwSlot(SwConfig::DisplayGraphDelay, "OFF ");

  std::string text;
  if (!ReadWholeFile(AppFilePath(kSwFile), text)) ShowFatalError("-glo 1, ERROR: no sw-config-file found ??");

  int key = -1;  // the key waiting for its "=" and value
  bool equals = false;
  for (std::string_view token : SplitConfigTokens(text)) {
    // Tested before the value, so a line with an empty value, such as "p02 = ", is passed over
    // when the next key arrives and leaves its setting as it was.
    if (token.size() >= 3 && (token[0] == 'P' || token[0] == 'p') && IsDigit(token[1]) && IsDigit(token[2])) {
      key = (token[1] - '0') * 10 + (token[2] - '0');
      equals = false;
    } else if (!token.empty() && token[0] == '=') {
      // The equals sign must stand apart from the key: in "p05=ON" everything after the key is
      // ignored. One that comes before any key has no effect.
      if (key >= 0) equals = true;
    } else if (key >= 0 && equals) {
      ProcessKey(key, token);
      // Only the first token behind the equals sign is the value; the rest of the line is skipped
      // until the next key.
      key = -1;
      equals = false;
    }
  }
  // The last key of the file has no following key to end it, so its empty value is processed: a
  // closing "p67 = " sets "OFF ".
  if (key >= 0) {
    if (!equals) ShowFatalError("-glo 1, ERROR: Missing '=' in sw-config-file ??");
    ProcessKey(key, std::string_view());
  }
}

void WriteSwConfig() {
  const std::string path = AppFilePath(kSwFile);
  if (!WriteFileAtomically(path, ComposeSwConfig())) {
    // The reason is looked up only after the write has failed, to choose the message.
    if (CannotCreateFile(path)) ShowFatalError("-glo 3, ERROR: no sw-config-file found ??");
    ShowFatalError("-glo 4, ERROR: write sw-config-file ??");
  }
}

// Kind 4 is the DAT_PATH folder and kind 5 the STAT_PATH folder. Other kinds, a bad system and an
// unset folder give 0 without asking the user.
int EnsurePathTerminated(int kind, int system) {
  if (system < 0 || system >= kSystems || (kind != 4 && kind != 5)) return 0;
  char* folder = kind == 4 ? g_DatPath[system] : g_StatPath[system];
  constexpr size_t kCapacity = sizeof g_DatPath[0];
  // Terminates the text inside the array first, so the steps below can rely on its length.
  size_t len = strnlen(folder, kCapacity - 1);
  folder[len] = '\0';
  if (len == 0) return 0;
  // The slash is added only if it and the terminating zero both fit. A bare drive gets none, and
  // CheckCreatePath then accepts it without asking.
  if (!IsBareDrive(std::string_view(folder, len)) && folder[len - 1] != '/' && len + 1 < kCapacity) {
    folder[len] = '/';
    folder[len + 1] = '\0';
  }
  return CheckCreatePath(folder);
}

int CheckCreatePath(const std::string& path) {
  std::string folder = path.substr(0, std::min(path.find('\0'), path.size()));
  // Removes one closing slash for the check and the messages, but leaves the root "/" whole.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || IsBareDrive(folder)) return 0;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return 0;
  int answer = AskYesNo("\n\nDo you want to Create Path: " + folder, "Create Path");
  // The answer 0 means create; any other answer is handed to the caller and nothing is created.
  if (answer != 0) return answer;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) ShowError("Can not Create Path: " + folder);
  return 0;
}

// Clears all slots and folders, which ReadSwConfig does not do. The gains of channel C belong to
// the set-up arrays and stay.
void ResetSwConfig() {
  std::memset(g_SwConfig, 0, sizeof g_SwConfig);
  g_ReferencePath.clear();
  g_DataPath.clear();
  g_ResultsPath.clear();
  g_AmpOutputVolts = 0.0;
  for (int i = 0; i < kInputCorrections; ++i) {
    g_InputCalOffset[i] = 0.0f;
    g_SplSensitivity[i] = 0.0;
  }
  g_ChainOn = 0;
  g_ChainDelaySec = 0;
  g_BreakOn = 0;
}
