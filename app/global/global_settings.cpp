/*
 * Translates the global settings between their stored form, short texts in configuration slots
 * plus some globals, and a plain record that a dialog can edit. The constructor reads the
 * configuration and fills the record; setters and leave functions then work on the record and pass
 * over input they cannot accept. Nothing reaches the slots until ok copies the record back and
 * writes the file. Helpers for resistor codes, voltages and folder text do their conversions
 * without a model, and the model keeps the last shown texts to tell an edited field from an
 * untouched one.
 */
#include "app/global/global_settings.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/access/key_codes.h"
#include "data/app_files.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannelC = 2;

// The second letter is what tells "ON", "OFF" and "AUT" apart, the first being shared by two of
// them. An empty slot is caught first, so whatever lies behind its terminator is not read.
char Second(int slot) { return g_SwConfig[slot][0] == '\0' ? '\0' : g_SwConfig[slot][1]; }
char First(int slot) { return g_SwConfig[slot][0]; }

int StoreFromSlot(int slot) {
  const char c = Second(slot);
  if (c == 'N' || c == 'n') return kStoreOn;
  if (c == 'U' || c == 'u') return kStoreAut;
  // Text that is neither of the two, an empty slot included, counts as off.
  return kStoreOff;
}

const char* StoreText(int choice) {
  switch (choice) {
    case kStoreOn: return "ON ";
    case kStoreAut: return "AUT";
    default: return "OFF";
  }
}

const char* Switch(bool on) { return on ? "ON " : "OFF"; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of digits and '.', read without the C library's locale;
// unreadable text is 0.
double ParseDecimal(std::string_view text) {
  // Reading stops at the first character that does not fit, so "1.2.3" gives 1.2. Text without a
  // leading number, or a number out of range, gives 0.
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  (void)ptr;
  return ec == std::errc() ? value : 0.0;
}

// The folder that an empty field stands for: the start-up folder, ending in '/'.
std::string StationFolder() {
  std::string folder = g_StartFolder.empty() ? fs::current_path().string() : g_StartFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  // A path longer than a folder field can hold is given up as an empty string instead of being cut
  // to a different folder.
  return folder.size() <= static_cast<size_t>(kFolderChars) ? folder : std::string();
}

// The second argument is the text accepted so far: the first character must be '/', and a blank
// may not follow another blank.
bool FolderCharAllowed(char c, std::string_view before) {
  if (before.empty()) return c == '/';
  if (c == ' ') return before.back() != ' ';
  return IsAsciiLetter(c) || IsDigit(c) || c == '/' || c == '_' || c == '-' || c == '.';
}

}  // namespace

GlobalSettings FillGlobalSettings() {
  GlobalSettings v;
  v.extIo = Second(SwConfig::StartControl) == 'X' || Second(SwConfig::StartControl) == 'x';
  v.storeApprove = StoreFromSlot(SwConfig::StoreApprovedData);
  v.storeReject = StoreFromSlot(SwConfig::StoreRejectedData);
  v.storeResults = StoreFromSlot(SwConfig::StoreResults);
  // Cancelling a record makes sense only while something is stored, so the flag reads as off when
  // all three stores are off, whatever its slot says.
  const bool allOff = v.storeApprove == kStoreOff && v.storeReject == kStoreOff && v.storeResults == kStoreOff;
  v.cancelRecord = !allOff && IsOn(SwConfig::CancelRecord);
  v.repeatByReject = IsOn(SwConfig::RepeatByReject);
  // Chain and break ask whether the slot is not OFF, while the other switches ask whether it is
  // ON; a text that passes neither test turns these two on.
  v.chainOn = !IsOff(SwConfig::Chain);
  v.chainDelay = std::clamp<int>(g_ChainDelaySec, 0, 5);
  v.breakOn = !IsOff(SwConfig::Break);
  v.graphByApprove = IsOn(SwConfig::DisplayGraphApproved);
  v.graphByReject = IsOn(SwConfig::DisplayGraphRejected);
  v.graphDelay = IsOn(SwConfig::DisplayGraphDelay);
  v.dataFormat = (First(SwConfig::ResultsFormat) == 'T' || First(SwConfig::ResultsFormat) == 't') ? kFormatTxt
                                                                                                 : kFormatDbf;
  v.userId = IsOn(SwConfig::UserId);
  v.userPassword = IsOn(SwConfig::UserPassword);
  v.userLock = IsOn(SwConfig::UserLock);
  v.statistics = IsOn(SwConfig::ScreenStatistics);
  v.include = (First(SwConfig::StatisticsInclude) == 'P' || First(SwConfig::StatisticsInclude) == 'p')
                  ? kIncludeApproved
                  : kIncludeAll;
  v.reload = IsOn(SwConfig::ReloadStatistics);
  v.graphicScaleAuto = IsOn(SwConfig::GraphicScaleAuto);
  v.folders[kFolderReference] = g_ReferencePath.substr(0, kFolderChars);
  v.folders[kFolderData] = g_DataPath.substr(0, kFolderChars);
  v.folders[kFolderResults] = g_ResultsPath.substr(0, kFolderChars);
  v.ampOutputVolts = g_AmpOutputVolts;
  // Clamped before the narrowing to 16 bits. System 0 is taken to speak for both systems, as
  // storing writes the same code to each.
  v.rsCode = static_cast<int16_t>(std::clamp<int>(g_ChGain[0][kChannelC], kRsCodeMin, kRsCodeMax));
  v.testSignalOn = true;
  return v;
}

std::string RsText(int code) {
  code = std::clamp(code, kRsCodeMin, kRsCodeMax);
  // The top code is written with one decimal because "10.00" would not fit into four characters.
  if (code == kRsCodeMax) return "10.0";
  // (code + 1) / 100 has two decimals: "0.03" ... "9.99", four characters.
  return FormatFixed((code + 1) / 100.0, 1, 2);
}

// The inverse of RsText: "2.5" becomes 250 - 1 = 249, which is shown as "2.50". Unreadable text
// parses as 0 and so gives the lowest code.
int RsCodeFromText(std::string_view text) {
  const double ohms = ParseDecimal(text.substr(0, kRsFieldChars));
  if (ohms > 10.0) return kRsCodeMax;
  // Written as a negation so that a NaN also ends at the minimum instead of reaching the rounding.
  if (!(ohms >= 0.03)) return kRsCodeMin;
  return std::clamp(static_cast<int>(std::lround(ohms * 100.0)) - 1, kRsCodeMin, kRsCodeMax);
}

std::string FilterRsText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsDigit(c) || c == '.') out += c;
  }
  if (out.size() > static_cast<size_t>(kRsFieldChars)) out.resize(kRsFieldChars);
  return out;
}

std::string AmpVoltsText(double volts) {
  if (volts < 1.0) return FormatFixed(volts, 1, 3);
  if (volts < 10.0) return FormatFixed(volts, 1, 2);
  if (volts < 100.0) return FormatFixed(volts, 2, 1);
  return FormatFixed(volts, 3, 0);
}

// Finds what an edit inserted and filters only that. From "/data" to "/da*ta" the common beginning
// is "/da" and the common end "ta", so just '*' is judged and dropped, and the result is "/data"
// again.
std::string FilterFolderEdit(std::string_view before, std::string_view after) {
  // The inserted characters lie between the common beginning and the common end.
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  // The end may not reach into the beginning already matched, or repeated letters would be counted
  // twice.
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  std::string out(after.substr(0, prefix));
  for (size_t i = prefix; i < after.size() - suffix; ++i) {
    // Each inserted character is judged against the text kept so far, so a dropped one does not
    // influence the next.
    if (FolderCharAllowed(after[i], out)) out += after[i];
  }
  out += after.substr(after.size() - suffix);
  if (out.size() > static_cast<size_t>(kFolderChars)) out.resize(kFolderChars);
  return out;
}

bool FolderCanBeEntered(const std::string& folder) {
  std::error_code ec;
  // Entering a directory needs the execute permission, hence X_OK. The error_code form makes a
  // failed lookup false instead of an exception.
  return !folder.empty() && fs::is_directory(folder, ec) && ::access(folder.c_str(), X_OK) == 0;
}

GlobalSettingsModel::GlobalSettingsModel() {
  ReadSwConfig();
  v_ = FillGlobalSettings();
  // The negated range test also catches a NaN. The global is corrected together with the record,
  // so both hold 1.0 volt.
  if (!(g_AmpOutputVolts >= kAmpVoltsMin && g_AmpOutputVolts <= kAmpVoltsMax)) {
    g_AmpOutputVolts = 1.0;
    v_.ampOutputVolts = 1.0;
  }
  rsShown_ = RsText(v_.rsCode);
  voltsShown_ = AmpVoltsText(v_.ampOutputVolts);
}

bool GlobalSettingsModel::allStoresOff() const {
  return v_.storeApprove == kStoreOff && v_.storeReject == kStoreOff && v_.storeResults == kStoreOff;
}

bool GlobalSettingsModel::extIoEnabled() const { return g_ExtIoPresent == 1; }
bool GlobalSettingsModel::cancelRecordEnabled() const { return !allStoresOff(); }
bool GlobalSettingsModel::breakEnabled() const { return v_.chainOn; }
bool GlobalSettingsModel::includeEnabled() const { return v_.statistics; }
bool GlobalSettingsModel::dataFormatEnabled() const { return v_.storeResults != kStoreOff; }

void GlobalSettingsModel::setExtIo(bool on) {
  if (extIoEnabled()) v_.extIo = on;
}

// While the option is disabled this clears the flag, whereas the other setters leave their value
// alone when theirs is disabled.
void GlobalSettingsModel::setCancelRecord(bool on) { v_.cancelRecord = cancelRecordEnabled() && on; }

void GlobalSettingsModel::setChainDelay(int seconds) {
  if (seconds >= 0 && seconds <= 5) v_.chainDelay = seconds;
}

void GlobalSettingsModel::setBreak(bool on) {
  if (breakEnabled()) v_.breakOn = on;
}

void GlobalSettingsModel::setStore(int slot, int choice) {
  // An unknown choice or slot leaves the record as it was.
  if (choice < kStoreOff || choice > kStoreAut) return;
  if (slot == SwConfig::StoreApprovedData) v_.storeApprove = choice;
  else if (slot == SwConfig::StoreRejectedData) v_.storeReject = choice;
  else if (slot == SwConfig::StoreResults) v_.storeResults = choice;
  else return;
  // Switching off the last store drops the cancel flag for good; switching a store on again does
  // not bring it back.
  if (allStoresOff()) v_.cancelRecord = false;
}

void GlobalSettingsModel::setDataFormat(int format) {
  if (dataFormatEnabled() && (format == kFormatDbf || format == kFormatTxt)) v_.dataFormat = format;
}

void GlobalSettingsModel::setInclude(int choice) {
  if (includeEnabled() && (choice == kIncludeAll || choice == kIncludeApproved)) v_.include = choice;
}

void GlobalSettingsModel::setReload(bool on) {
  // Reloading depends on the statistics being on, just as the include choice does.
  if (includeEnabled()) v_.reload = on;
}

void GlobalSettingsModel::leaveRs(std::string_view text) {
  if (text == rsShown_) return;  // tabbing through changes nothing
  // A value out of range is pulled to the nearest end rather than refused: "25" is taken as
  // "10.0".
  v_.rsCode = static_cast<int16_t>(RsCodeFromText(FilterRsText(text)));
  rsShown_ = RsText(v_.rsCode);
}

// Unlike the resistor, a voltage that is malformed or out of range is refused and the old value
// stays. Rounding comes before the range check, so 12.34 is tested as 12.3.
void GlobalSettingsModel::leaveAmpVolts(std::string_view text) {
  if (text == voltsShown_) return;
  if (text.empty() || std::any_of(text.begin(), text.end(), [](char c) { return !IsDigit(c) && c != '.'; })) return;
  // The value as it will be shown is the value taken.
  const double shown = ParseDecimal(AmpVoltsText(ParseDecimal(text)));
  if (!(shown >= kAmpVoltsMin && shown <= kAmpVoltsMax)) return;
  v_.ampOutputVolts = shown;
  voltsShown_ = AmpVoltsText(shown);
}

void GlobalSettingsModel::leaveFolder(int index, std::string_view text, const ConfirmCreateFolder& confirm) {
  if (index < 0 || index >= kFolderCount) return;
  std::string& stored = v_.folders[index];
  // The text is cut at the first backquote; without one, find returns npos and min turns that into
  // the full length.
  std::string folder(text.substr(0, std::min(text.find('`'), text.size())));
  if (folder == stored) return;
  // An empty field is valid and stands for the station folder, which is filled in when the
  // settings are stored.
  if (folder.empty()) {
    stored.clear();
    return;
  }
  if (folder[0] != '/') return;
  // The slash is added before the length check because it takes up one of the allowed characters.
  if (folder.back() != '/') folder += '/';
  if (folder.size() > static_cast<size_t>(kFolderChars)) return;
  // A folder that cannot be entered is created only with the caller's consent; without a callback
  // the edit is dropped.
  if (!FolderCanBeEntered(folder)) {
    if (!confirm || !confirm(folder)) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The result of the creation is judged by trying the folder again, not by the error code. The
    // record is assigned last, so each refusal keeps the old folder.
    if (!FolderCanBeEntered(folder)) return;
  }
  stored = folder;
}

// Takes an absolute path without looking at the disk. False means that the stored folder was not
// changed.
bool GlobalSettingsModel::takeBrowsedFolder(int index, const std::string& chosen) {
  if (index < 0 || index >= kFolderCount || chosen.empty() || chosen[0] != '/') return false;
  std::string folder = chosen;
  if (folder.back() != '/') folder += '/';
  if (folder.size() > static_cast<size_t>(kFolderChars)) return false;
  v_.folders[index] = folder;
  return true;
}

void GlobalSettingsModel::storeIntoSwConfig() const {
  // External start is written only while the hardware flag is set, even if the record asks for it.
  SetSwSlot(SwConfig::StartControl, (g_ExtIoPresent == 1 && v_.extIo) ? "EXT" : "KEY");
  // With all stores off the record's flag is forced to false, so the slot is left alone and keeps
  // the user's earlier choice.
  if (!allStoresOff()) SetSwSlot(SwConfig::CancelRecord, Switch(v_.cancelRecord));
  SetSwSlot(SwConfig::Chain, Switch(v_.chainOn));
  // The global repeats the slot as a number, so the two must change together; the break switch
  // below works alike.
  g_ChainOn = v_.chainOn ? 1 : 0;
  if (g_SwConfig[SwConfig::SpareP10][0] == '\0') SetSwSlot(SwConfig::SpareP10, "ON ");
  if (v_.chainDelay >= 0 && v_.chainDelay <= 5) {
    g_ChainDelaySec = static_cast<int16_t>(v_.chainDelay);
    // Both forms are six characters long: "OFF   " for 0 and, for example, "3 sec." for 3.
    // Building the digit from '0' works because the delay is at most 5.
    SetSwSlot(SwConfig::ChainDelay,
              v_.chainDelay == 0 ? std::string("OFF   ") : std::string(1, static_cast<char>('0' + v_.chainDelay)) + " sec.");
  }
  SetSwSlot(SwConfig::Break, Switch(v_.breakOn));
  g_BreakOn = v_.breakOn ? 1 : 0;

  // The order must match the folder indices used in FillGlobalSettings: reference, data, results.
  std::string* const targets[kFolderCount] = {&g_ReferencePath, &g_DataPath, &g_ResultsPath};
  for (int i = 0; i < kFolderCount; ++i) {
    // An empty folder is the station folder; stored by its name, it reads back
    // the same (an empty results folder would read back as the data folder).
    *targets[i] = v_.folders[i].empty() ? StationFolder() : v_.folders[i];
  }

  SetSwSlot(SwConfig::DisplayGraphApproved, Switch(v_.graphByApprove));
  SetSwSlot(SwConfig::DisplayGraphRejected, Switch(v_.graphByReject));
  SetSwSlot(SwConfig::DisplayGraphDelay, Switch(v_.graphDelay));
  SetSwSlot(SwConfig::UserId, Switch(v_.userId));
  SetSwSlot(SwConfig::UserPassword, Switch(v_.userPassword));
  SetSwSlot(SwConfig::UserLock, Switch(v_.userLock));
  SetSwSlot(SwConfig::ScreenStatistics, Switch(v_.statistics));
  SetSwSlot(SwConfig::ReloadStatistics, Switch(v_.reload));
  SetSwSlot(SwConfig::GraphicScaleAuto, Switch(v_.graphicScaleAuto));
  SetSwSlot(SwConfig::RepeatByReject, Switch(v_.repeatByReject));

  SetSwSlot(SwConfig::StoreApprovedData, StoreText(v_.storeApprove));
  SetSwSlot(SwConfig::StoreRejectedData, StoreText(v_.storeReject));
  SetSwSlot(SwConfig::StoreResults, StoreText(v_.storeResults));
  // FillGlobalSettings looks at the first letter of these two texts, so T and P have to stay
  // distinct from the alternatives.
  SetSwSlot(SwConfig::ResultsFormat, v_.dataFormat == kFormatTxt ? "TXT" : "DBF");
  SetSwSlot(SwConfig::StatisticsInclude, v_.include == kIncludeApproved ? "PASS" : "ALL ");

  g_AmpOutputVolts = v_.ampOutputVolts;
  // Both test systems use the one sense resistor, as reading the file sets it.
  for (int s = 0; s < kSystems; ++s) g_ChGain[s][kChannelC] = v_.rsCode;
}

void GlobalSettingsModel::ok() {
  // WriteSwConfig is given no record, so the slots and globals have to be filled before it is
  // called.
  storeIntoSwConfig();
  WriteSwConfig();
  g_SetupAccess = 0;
}
