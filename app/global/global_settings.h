#pragma once
// The global settings dialog's model: the dialog's own copy of the software
// configuration it edits, the character filters and range checks of its
// fields, the rules of the controls that depend on other controls, the
// folder checks and the OK that writes the copy back and saves the file.
// Plain C++: the window only forwards its controls' events here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The store lists' choices and the data formats, as the lists index them.
enum StoreChoice : int { kStoreOff = 0, kStoreOn = 1, kStoreAut = 2 };
enum ResultsFormatChoice : int { kFormatDbf = 0, kFormatTxt = 1 };
enum IncludeChoice : int { kIncludeAll = 0, kIncludeApproved = 1 };
enum FolderIndex : int { kFolderReference = 0, kFolderData = 1, kFolderResults = 2, kFolderCount = 3 };

// Every value the dialog edits.
struct GlobalSettings {
  bool extIo = false;           // p04
  bool cancelRecord = false;    // p30
  bool repeatByReject = false;  // p67
  bool chainOn = false;         // p11
  int chainDelay = 0;           // p12, 0..5 seconds
  bool breakOn = false;         // p13
  bool graphByApprove = false;  // p00
  bool graphByReject = false;   // p01
  bool graphDelay = false;      // p34
  int storeApprove = kStoreOff;  // p07
  int storeReject = kStoreOff;   // p14
  int storeResults = kStoreOff;  // p18
  int dataFormat = kFormatDbf;   // p19
  bool userId = false;           // p15
  bool userPassword = false;     // p21
  bool userLock = false;         // p57
  bool statistics = false;       // p16
  int include = kIncludeAll;     // p17
  bool reload = false;           // p33
  bool graphicScaleAuto = false;  // p08
  std::string folders[kFolderCount];  // p02, p03, p32; empty: the station folder
  double ampOutputVolts = 1.0;   // p40
  int16_t rsCode = 2;            // p42, the sense resistor is (code + 1) / 100 ohm
  bool testSignalOn = true;      // the test-signal button's label reads "On"
};

// The values as the configuration in memory holds them.
GlobalSettings FillGlobalSettings();

// The sense resistor of channel C.
constexpr int kRsCodeMin = 2;    // 0.03 ohm
constexpr int kRsCodeMax = 999;  // 10 ohm
constexpr int kRsFieldChars = 4;
// The field's text of a code: two decimals below 10 ohm ("0.03" ... "9.99"),
// "10.0" for 10 ohm; each text reads back to its code.
std::string RsText(int code);
// The code of a typed value in ohms: the nearest code; above 10 ohm 999,
// below 0.03 ohm (or unreadable) 2. At most 4 characters are read.
int RsCodeFromText(std::string_view text);
// The field's text with every character other than a digit or '.' removed,
// cut to 4 characters.
std::string FilterRsText(std::string_view text);

// The amplifier's output voltage at 0 dB.
constexpr double kAmpVoltsMin = 0.316;
constexpr double kAmpVoltsMax = 100.0;
// "%1.3f" below 1, "%1.2f" below 10, "%2.1f" below 100, "%3.0f" from 100.
std::string AmpVoltsText(double volts);

// A folder field's text after an edit from `before` to `after`: each inserted
// character that breaks the folder rules is removed. The rules: the first
// character is '/'; then ASCII letters, digits, '/', '_', '-' and '.'; a
// blank only after a character that is not a blank; at most 259 characters.
std::string FilterFolderEdit(std::string_view before, std::string_view after);

// Whether the folder exists and can be entered (the current folder is not changed).
bool FolderCanBeEntered(const std::string& folder);

// Asks whether a folder that does not exist is to be created: true for OK.
using ConfirmCreateFolder = std::function<bool(const std::string& folder)>;

class GlobalSettingsModel {
 public:
  // Reads the software configuration file again (a failure is fatal) and
  // takes the dialog's values from it; an amplifier voltage outside its
  // range becomes 1 V, in the configuration as well.
  GlobalSettingsModel();

  const GlobalSettings& values() const { return v_; }

  // Which controls apply. A control that does not apply keeps its stored value.
  bool extIoEnabled() const;
  bool cancelRecordEnabled() const;  // not while all three store lists are OFF
  bool breakEnabled() const;         // only while the chain is On
  bool includeEnabled() const;       // "All results", "Approved" and "Reload ": only with Statistics
  bool dataFormatEnabled() const;    // only while the Results list is not OFF

  // The controls' clicks and changes; each ignores what does not apply.
  void setExtIo(bool on);
  void setCancelRecord(bool on);
  void setRepeatByReject(bool on) { v_.repeatByReject = on; }
  void setChain(bool on) { v_.chainOn = on; }
  void setChainDelay(int seconds);
  void setBreak(bool on);
  void setGraphByApprove(bool on) { v_.graphByApprove = on; }
  void setGraphByReject(bool on) { v_.graphByReject = on; }
  void setGraphDelay(bool on) { v_.graphDelay = on; }
  // A change of a store list; when all three are now OFF, Cancel Record is cleared.
  void setStore(int slot, int choice);  // slot: SwConfig::StoreApprovedData, StoreRejectedData or StoreResults
  void setDataFormat(int format);
  void setUserId(bool on) { v_.userId = on; }
  void setUserPassword(bool on) { v_.userPassword = on; }
  void setUserLock(bool on) { v_.userLock = on; }
  void setStatistics(bool on) { v_.statistics = on; }
  void setInclude(int choice);
  void setReload(bool on);
  void setGraphicScaleAuto(bool on) { v_.graphicScaleAuto = on; }
  // Switches the test-signal button's label between "On" and "Off".
  void toggleTestSignal() { v_.testSignalOn = !v_.testSignalOn; }
  std::string testSignalLabel() const { return v_.testSignalOn ? "On" : "Off"; }

  // The sense-resistor field: the text it shows, and its text when it loses
  // the focus. Text that was not edited is not read again; edited text gives
  // the nearest code, and the field shows that code's text.
  const std::string& rsShown() const { return rsShown_; }
  void leaveRs(std::string_view text);

  // The output-voltage field: on leaving, edited text with only digits and
  // '.' whose value, as shown, lies in 0.316 ... 100 is taken and shown
  // again; any other text is undone.
  const std::string& ampVoltsShown() const { return voltsShown_; }
  void leaveAmpVolts(std::string_view text);

  // A folder field losing the focus with `text`. Empty text means the station
  // folder. Text that does not begin with '/' is undone. Otherwise a '/' is
  // appended when missing; a folder that cannot be entered is offered for
  // creation (with its parents) and kept only when it exists afterwards.
  // The field then shows folders[index].
  void leaveFolder(int index, std::string_view text, const ConfirmCreateFolder& confirm);
  // The folder chooser's answer: taken when it is absolute and fits, with '/' appended.
  bool takeBrowsedFolder(int index, const std::string& chosen);

  // OK: writes exactly these values into the configuration in memory (an
  // empty folder as the station folder), saves the file and clears the
  // access grant.
  void ok();
  // The first part of ok(): the values into the configuration, nothing saved.
  void storeIntoSwConfig() const;

 private:
  bool allStoresOff() const;

  GlobalSettings v_;
  std::string rsShown_;
  std::string voltsShown_;
};
