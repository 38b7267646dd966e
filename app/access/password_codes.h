#pragma once
// The password manager's code files and their substitution, and the models
// that the manager's dialogs (PswCreate, PswEnter, PswMgr) drive.
//
// "ORV6.BIN", the master code file, 34 bytes, little-endian: tag 11 (u16),
// an unused u16, record id 10 (u16), rest length (u16), code length (u16) and
// 24 substituted code bytes. It is supplied with the station; the program
// rewrites offsets 8 to 33 only. While no master code is set the 24 code
// bytes hold 0, 1, ..., 23.
//
// "ORV6-X.BIN", the level code file: tag 11 (u16), total length = file length
// - 4 (u32), then records of 31 bytes: id = level + 11 (u16), rest length 27
// (u16), disabled flag (u8), code length (u16), 24 substituted code bytes.
// Every level 0..7 has one record per code, or one record with an empty code
// when its list is empty.
//
// Both files are kept readable by their owner only (0600) and are written
// whole through a temporary file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kCodeFieldLen = 24;    // code bytes of a record
inline constexpr int kFileLevels = 8;       // levels held by the level code file
inline constexpr int kManagerLevels = 6;    // levels with a list in the manager
inline constexpr int kMinMasterCodeLen = 6;
inline constexpr int kMinLevelCodeLen = 4;
inline constexpr int kMasterFileSize = 34;
inline constexpr int kLevelHeaderSize = 6;
inline constexpr int kLevelRecordSize = 31;

inline constexpr const char* kMasterCodeFile = "ORV6.BIN";
inline constexpr const char* kLevelCodeFile = "ORV6-X.BIN";

// The station's substitution tables; only the low byte of each entry is used.
extern const std::array<int32_t, kCodeFieldLen> kMasterTable;
extern const std::array<std::array<int32_t, kCodeFieldLen>, kFileLevels> kLevelTable;

// The master code as stored (substituted) and its length in characters.
extern uint8_t g_MasterCode[kCodeFieldLen];
extern int16_t g_MasterCodeLen;

// Letters, digits, '@' and the blank (ASCII only).
bool IsCodeChar(char c);
// The text with every other character removed.
std::string FilterCodeText(const std::string& text);

// Reads "ORV6.BIN" into g_MasterCodeLen and g_MasterCode: 0 when valid, 1 when
// missing, shorter than 34 bytes, its tag is not 11, its record id is not 10,
// or its length is above 24 (or 0 while a master code is set); g_MasterCode
// is then left as it was.
int ReadMasterCode();
// Rewrites offsets 8 to 33 of the existing "ORV6.BIN" with g_MasterCodeLen and
// g_MasterCode; 0 on success, 1 when the file cannot be read or replaced.
int WriteMasterCode();
// 1 when g_MasterCode differs from the not-set pattern 0, 1, ..., 23.
int IsMasterCodeSet();

// g_MasterCode holds a plain code (blank bytes after it are zero): sets
// g_MasterCodeLen to its length and substitutes it in place.
void ScrambleMasterCode();
// Substitutes a typed code the same way, for comparison with g_MasterCode.
void ScrambleEnteredCode(std::string& text);
// The level substitution and its exact inverse, keyed by the stored master
// code in g_MasterCode / g_MasterCodeLen (which must be 1..24).
void ScrambleLevelCode(std::string& text, int level);
void UnscrambleLevelCode(std::string& text, int level);

// The same substitutions with an explicit master code (stored bytes, length).
struct MasterCode {
  std::array<uint8_t, kCodeFieldLen> bytes{};
  int16_t length = 0;
};
MasterCode CurrentMasterCode();
// The stored form of a plain master code (at most 24 characters).
MasterCode MakeMasterCode(const std::string& plain);
// The mean of the stored master bytes, rounded toward zero; 0 when empty.
int MasterMean(const MasterCode& master);
std::string ScrambleLevelCodeWith(const std::string& plain, int level, const MasterCode& master);
std::string UnscrambleLevelCodeWith(const std::string& stored, int level, const MasterCode& master);

// The level lists of the manager: plain codes, sorted.
using LevelLists = std::array<std::vector<std::string>, kManagerLevels>;

// Fills the lists and g_LevelDisabled from "ORV6-X.BIN": 0 on success, 1 when
// the file is missing, its tag is not 11, it is damaged, or no master code is
// set (the lists are then left empty). Records with an empty code only carry
// the level's flag.
int LoadLevelCodes(LevelLists& lists);

// 2 when the code equals a stored code of the level (case matters), 1 when
// the master code file or the level code file is missing or not valid, 0
// otherwise. Sets g_LevelDisabled of the level from the level's records as it
// reads them. An empty code never matches.
int CheckLevelCode(const std::string& code, int level);

// The bytes of a level code file: every level 0..7 with its codes (plain,
// substituted here with the master code) and its flag from `disabled`.
std::string BuildLevelFile(const std::array<std::vector<std::string>, kFileLevels>& codes,
                           const int32_t (&disabled)[kFileLevels], const MasterCode& master);

// Writes a code file whole, readable by its owner only; false on failure, the
// old file then left as it was.
bool WriteCodeFile(const std::string& name, const std::string& bytes);

// PswCreate's checks at "Ok": "" when the code may be taken, else the message
// for the message line ("Min 6 Char.", "Codes NOT identical").
std::string CheckNewMasterCode(const std::string& code, const std::string& confirm);
// PswCreate opened by the password-manager command: the new master code is
// stored at once; a failure to write "ORV6.BIN" is fatal.
void StoreNewMasterCode(const std::string& plain);

// PswEnter's "Ok": true when the entry is the master code. An entry shorter
// than 6 characters is refused without reading the file; a failure to read
// "ORV6.BIN" is fatal.
bool CheckEnteredMasterCode(const std::string& entry);

// What the main window's password-manager command shows.
enum class PasswordCommand { Nothing, EnterThenManager, CreateMaster };
PasswordCommand StartPasswordCommand();

// The model of PswMgr: the lists, the Disable switches and a new master code
// kept until "Ok", which writes the level code file and the master code
// together; "Cancel" writes nothing.
class PasswordManagerModel {
 public:
  // Loads the lists and the flags (LoadLevelCodes); false when the file could
  // not be read (the lists are then empty).
  bool open();

  const std::vector<std::string>& list(int level) const { return lists_.at(static_cast<size_t>(level)); }
  // Levels 0, 2, 3, 4 and 5 have a Disable box; User ID has none.
  static bool hasDisableBox(int level) { return level >= 0 && level < kManagerLevels && level != 1; }
  bool disabled(int level) const;
  // Sets or clears the level's flag in g_LevelDisabled at once.
  void setDisabled(int level, bool on);

  // Adds a code of at least 4 characters (filtered, cut to 24) that the list
  // does not hold exactly; true when it was added.
  bool add(int level, const std::string& text);
  // Deletes a code from the list; true when it was there.
  bool remove(int level, const std::string& code);

  // Keeps a new master code (plain, already checked) for "Ok".
  void setNewMasterCode(const std::string& plain);
  bool hasNewMasterCode() const { return newMaster_.has_value(); }

  // "Ok": writes "ORV6-X.BIN" with every list substituted by the master code
  // in force (the new one, if any), then the new master code into "ORV6.BIN".
  // Returns "" on success, else the message box text ("Data not saved!" when
  // nothing could be written, "Error in save data!" when a write failed; the
  // files are then left as they were).
  std::string save();

 private:
  LevelLists lists_{};
  std::optional<MasterCode> newMaster_;
};
