/*
 * Loads two small text configurations into globals and writes one of them back. The hardware
 * reader first sets each value to its default, then lets the file's triples of key, "=" and value
 * replace some of them. Saving default types takes the names from g_TypeName, while reading fills
 * g_LastType, so a newly saved type reaches g_LastType only at the next read.
 */
#include "data/hw_config.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/ui_host.h"
#include "data/app_files.h"
#include "data/sw_config.h"

float g_ZeroDbCurrent = 0.0f;
double g_AttenuatorDb = 0.0;
int32_t g_KeyFileMode = 0;
int32_t g_ExtIoPresent = 0;
int32_t g_HwRanges = 0;
double g_OutputRefVolts = 0.0;
char g_LastType[kSystems][kTypeNameLen + 1]{};

namespace {

constexpr const char* kHwFile = "ORV6-HW.CFG";
constexpr const char* kDefFile = "ORV6-DEF.CFG";
constexpr size_t kHwValueChars = 18;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the text is upper-cased, so the prefix must be given in capitals. Any longer key matches
// too: "current" fits "CUR".
bool HasPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != prefix[i]) return false;
  }
  return true;
}

void SetLastType(int system, std::string_view name) {
  // Without a zero byte find returns npos, and the smaller of size and kTypeNameLen decides. This
  // cut leaves room for the terminating zero.
  name = name.substr(0, std::min({name.find('\0'), name.size(), static_cast<size_t>(kTypeNameLen)}));
  // Clearing the whole entry removes the tail of a longer earlier name and supplies the terminator
  // that memcpy does not write.
  std::memset(g_LastType[system], 0, sizeof g_LastType[system]);
  if (!name.empty()) std::memcpy(g_LastType[system], name.data(), name.size());
}

}  // namespace

void ReadHardwareConfig() {
  g_ZeroDbCurrent = 0.0f;
  g_AttenuatorDb = 0.0;
  g_KeyFileMode = 0;
  // No key in the file changes this value or the two after it.
  g_ExtIoPresent = 1;
  g_HwRanges = 1;
  g_OutputRefVolts = 15.0;

  std::string text;
  if (!ReadWholeFile(AppFilePath(kHwFile), text)) ShowFatalError("-div2 1, ERROR: no hw-config-file found ??");

  // Entries of three tokens: key, "=", value.
  std::vector<std::string_view> tokens = SplitConfigTokens(text);
  // An unknown key also uses up its three tokens, which keeps the following entries aligned.
  for (size_t i = 0; i < tokens.size(); i += 3) {
    std::string_view key = tokens[i];
    if (i + 1 >= tokens.size() || tokens[i + 1].empty() || tokens[i + 1][0] != '=')
      ShowFatalError("-div2 2, ERROR: Missing '=' in hw-config-file ??");
    // A value lost at the end of a truncated file reads as an empty one.
    std::string_view value = i + 2 < tokens.size() ? tokens[i + 2] : std::string_view();
    value = value.substr(0, std::min(value.size(), kHwValueChars));
    if (HasPrefix(key, "CUR")) {
      double v = ParseConfigNumber(value);
      // A value out of range becomes 0 instead of being clamped: 100 is kept, 101 gives 0.
      g_ZeroDbCurrent = (v >= 1.0 && v <= 100.0) ? static_cast<float>(v) : 0.0f;
    } else if (HasPrefix(key, "ZAT")) {
      double v = ParseConfigNumber(value);
      g_AttenuatorDb = (v >= 0.0 && v <= 30.0) ? v : 0.0;
    } else if (HasPrefix(key, "PSW")) {
      g_KeyFileMode = HasPrefix(value, "TXT") ? 1 : 0;
    }
    // IO, PST, USBI and any other key: no effect on the station.
  }
}

void WriteDefaultTypes() {
  std::string text;
  for (int s = 0; s < kSystems; ++s) {
    // The bounded length also copes with a name that fills all kTypeNameLen characters without a
    // zero.
    text.append(g_TypeName[s], strnlen(g_TypeName[s], kTypeNameLen));
    text += "\r\n";
  }
  const std::string path = AppFilePath(kDefFile);
  if (!WriteFileAtomically(path, text)) {
    if (CannotCreateFile(path)) ShowFatalError("-div2 5, ERROR: no def-config-file found ??");
    ShowFatalError("-div2 6, ERROR: write def-config-file ??");
  }
}

void ReadDefaultTypes() {
  // Emptying both entries first means a missing or shorter file leaves no earlier name behind.
  for (int s = 0; s < kSystems; ++s) SetLastType(s, {});
  std::string text;
  if (!ReadWholeFile(AppFilePath(kDefFile), text)) return;
  // One name a line (CR LF or LF), trailing blanks trimmed: a name with a
  // blank and an empty System 1 line keep their places.
  std::string_view rest(text);
  for (int s = 0; s < kSystems && !rest.empty(); ++s) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line feed gives npos; it is still taken whole, and the empty rest ends
    // the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && IsBlankChar(line.back())) line.remove_suffix(1);
    SetLastType(s, line);
  }
}

void ResetHardwareConfig() {
  g_ZeroDbCurrent = 0.0f;
  g_AttenuatorDb = 0.0;
  g_KeyFileMode = 0;
  g_ExtIoPresent = 0;
  g_HwRanges = 0;
  g_OutputRefVolts = 0.0;
  std::memset(g_LastType, 0, sizeof g_LastType);
}
