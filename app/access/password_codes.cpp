/*
 * Keeps the master code and the level codes in two binary files in substituted form and checks
 * entries against them. The master code is substituted by position; the mean of its stored bytes
 * is then added into every level code byte, so a new master code requires the level file to be
 * rewritten. CheckLevelCode reads the master file itself, while LoadLevelCodes works with the
 * master code already in g_MasterCode. PasswordManagerModel edits plain lists in memory, and its
 * save writes the level file first and the master file second, restoring the first if the second
 * fails.
 */
#include "app/access/password_codes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/access/key_codes.h"
#include "app/host/ui_host.h"
#include "data/app_files.h"

// One entry for each code position. Changing an entry would make master codes already stored stop
// matching.
const std::array<int32_t, kCodeFieldLen> kMasterTable = {250, 124, 176, 143, 224, 86, 88,  9,   130, 112, 102, 42,
                                                          13,  61,  40,  12,  203, 40, 166, 65, 215, 25,  236, 31};

// The row is the level and the column the code position. Levels 6 and 7 need rows because the
// level file has records for them, although the manager has no lists for them.
const std::array<std::array<int32_t, kCodeFieldLen>, kFileLevels> kLevelTable = {{
    {45, 9, 42, 24, 181, 9, 6, 56, 19, 178, 111, 156, 26, 200, 74, 241, 170, 132, 168, 87, 251, 176, 101, 23},
    {48, 26, 242, 153, 39, 111, 110, 187, 120, 150, 199, 175, 110, 242, 241, 220, 211, 19, 153, 57, 132, 99, 206, 59},
    {149, 130, 51, 165, 6, 2, 161, 54, 226, 54, 193, 254, 91, 123, 180, 237, 246, 198, 176, 87, 166, 99, 160, 242},
    {96, 121, 240, 119, 159, 232, 18, 45, 167, 201, 72, 174, 114, 116, 195, 49, 244, 8, 18, 140, 82, 187, 44, 37},
    {102, 153, 123, 102, 247, 23, 249, 20, 18, 103, 197, 156, 230, 91, 1, 83, 132, 122, 77, 8, 142, 225, 34, 103},
    {97, 24, 124, 156, 123, 58, 231, 75, 39, 248, 94, 187, 51, 35, 238, 84, 193, 159, 56, 102, 14, 58, 13, 93},
    {157, 152, 241, 195, 94, 166, 87, 95, 170, 54, 1, 248, 216, 120, 240, 191, 54, 54, 168, 47, 80, 229, 216, 73},
    {192, 66, 27, 9, 80, 187, 242, 112, 145, 69, 136, 39, 205, 129, 237, 129, 50, 180, 246, 67, 25, 255, 231, 178},
}};

uint8_t g_MasterCode[kCodeFieldLen] = {};
int16_t g_MasterCodeLen = 0;

namespace {

constexpr uint16_t kTag = 11;
constexpr uint16_t kMasterRecordId = 10;
constexpr uint16_t kLevelRecordRest = 27;
constexpr int kFirstLevelId = 11;

uint8_t Low(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

uint16_t GetU16(const std::string& b, size_t at) {
  // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
  // become negative and spoil the upper bits. There is no bounds check, so the caller must know
  // that at + 1 lies inside the string.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t GetU32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(GetU16(b, at)) | (static_cast<uint32_t>(GetU16(b, at + 2)) << 16);
}
void PutU16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(b, static_cast<uint16_t>(v >> 16));
}
// Overwrites two bytes in place, low byte first, so the length of the buffer does not change.
void SetU16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

bool ValidLevel(int level) { return level >= 0 && level < kFileLevels; }

bool IsNotSetPattern(const uint8_t* bytes) {
  for (int i = 0; i < kCodeFieldLen; ++i) {
    if (bytes[i] != i) return false;
  }
  return true;
}

// One record of the level code file as read.
struct LevelRecord {
  int level = 0;
  bool disabled = false;
  std::string stored;  // the substituted code, cut to its length
};

// Walks the records of a level code file; false when the file is not a level
// code file or a record runs past its end.
bool ParseLevelFile(const std::string& bytes, std::vector<LevelRecord>& records) {
  records.clear();
  // The size test comes first because GetU16 and GetU32 read the six header bytes unchecked.
  if (bytes.size() < static_cast<size_t>(kLevelHeaderSize) || GetU16(bytes, 0) != kTag) return false;
  // The stored total leaves out the first 4 bytes, so 4 is added back: eight empty records make 6
  // + 8 * 31 = 254 bytes with a stored total of 250. The sum is taken in 64 bits so that a huge
  // total cannot wrap, and it is limited to the bytes really present.
  const uint64_t end = std::min<uint64_t>(uint64_t{GetU32(bytes, 2)} + 4, bytes.size());
  uint64_t at = kLevelHeaderSize;
  while (at + 4 <= end) {
    const int id = GetU16(bytes, at);
    const uint64_t rest = GetU16(bytes, at + 2);
    // One record that runs past the end rejects the whole file. Fewer than 4 bytes left over after
    // the last record are ignored.
    if (at + 4 + rest > end) return false;
    if (id >= kFirstLevelId && id < kFirstLevelId + kFileLevels) {
      // Flag, length and code field take 1 + 2 + 24 = 27 bytes, so this test covers the fixed
      // offsets read below.
      if (rest < kLevelRecordRest) return false;
      const uint16_t length = GetU16(bytes, at + 5);
      // A longer length would reach beyond the code field into the next record.
      if (length > kCodeFieldLen) return false;
      LevelRecord record;
      record.level = id - kFirstLevelId;
      record.disabled = static_cast<uint8_t>(bytes[at + 4]) != 0;
      record.stored = bytes.substr(at + 7, length);
      records.push_back(std::move(record));
    }
    // Records with other ids are stepped over by their own rest length. The step is at least 4, so
    // the loop ends.
    at += 4 + rest;
  }
  return true;
}

// Makes sure the file exists and is readable by its owner only before it is
// replaced, so that the replacement (which keeps the old mode) is never
// readable by others, not even for a moment.
bool PrepareOwnerOnly(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // With O_EXCL the call fails if the file has appeared since stat; EEXIST then leads to chmod
    // on that file instead. Other errors make the function fail.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return errno == EEXIST && ::chmod(path.c_str(), 0600) == 0;
    ::close(fd);
    return true;
  }
  // The mask takes in the set-id and sticky bits too, so a mode such as 04600 is also set back to
  // 0600.
  if ((st.st_mode & 07777) == 0600) return true;
  return ::chmod(path.c_str(), 0600) == 0;
}

}  // namespace

bool IsCodeChar(char c) {
  // All of these are 32 or more, and the level substitution depends on it: scrambling leaves lower
  // bytes alone, but unscrambling changes every byte, so a lower one would not come back.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == ' ';
}

std::string FilterCodeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (IsCodeChar(c)) out.push_back(c);
  }
  return out;
}

int ReadMasterCode() {
  std::string bytes;
  if (!ReadWholeFile(AppFilePath(kMasterCodeFile), bytes)) return 1;
  // The 34 bytes cover the code field at offsets 10 to 33, which is copied below without a further
  // check.
  if (bytes.size() < static_cast<size_t>(kMasterFileSize) || GetU16(bytes, 0) != kTag) return 1;
  if (GetU16(bytes, 4) != kMasterRecordId) return 1;
  const uint16_t length = GetU16(bytes, 8);
  uint8_t code[kCodeFieldLen];
  std::memcpy(code, bytes.data() + 10, kCodeFieldLen);
  // A set master code keys the level codes by its mean: it needs 1 to 24
  // characters. A not-set file may carry any length up to 24.
  if (length > kCodeFieldLen) return 1;
  if (length == 0 && !IsNotSetPattern(code)) return 1;
  // The globals are set after all checks, so a failed read leaves both the length and the bytes
  // from before.
  g_MasterCodeLen = static_cast<int16_t>(length);
  std::memcpy(g_MasterCode, code, kCodeFieldLen);
  return 0;
}

int WriteMasterCode() {
  if (g_MasterCodeLen < 0 || g_MasterCodeLen > kCodeFieldLen) return 1;
  const std::string path = AppFilePath(kMasterCodeFile);
  std::string bytes;
  // The old file must exist: its first 8 bytes, and anything beyond offset 33, are carried over
  // into the new one.
  if (!ReadWholeFile(path, bytes) || bytes.size() < static_cast<size_t>(kMasterFileSize)) return 1;
  SetU16(bytes, 8, static_cast<uint16_t>(g_MasterCodeLen));
  std::memcpy(bytes.data() + 10, g_MasterCode, kCodeFieldLen);
  return WriteCodeFile(kMasterCodeFile, bytes) ? 0 : 1;
}

// Looks at the bytes and not at the length. A not-set file may hold a length other than 0, so the
// length alone cannot tell.
int IsMasterCodeSet() { return IsNotSetPattern(g_MasterCode) ? 0 : 1; }

// Must run once on a plain code; a second run would substitute the stored bytes again.
void ScrambleMasterCode() {
  int length = 0;
  while (length < kCodeFieldLen && g_MasterCode[length] != 0) ++length;
  // The length is fixed before substituting because a stored byte can be 0: 'U' (85) under the
  // entry 203 gives (203 + 53) * 2 = 512, whose low byte is 0. A scan for the zero afterwards
  // could stop too early.
  g_MasterCodeLen = static_cast<int16_t>(length);
  for (int i = 0; i < length; ++i) {
    const uint8_t c = g_MasterCode[i];
    if (c >= 32) g_MasterCode[i] = static_cast<uint8_t>((Low(kMasterTable[i]) + (c - 32)) * 2);
  }
  // Bytes behind the first zero may still hold older data, so the rest of the field is cleared.
  std::fill(g_MasterCode + length, g_MasterCode + kCodeFieldLen, uint8_t{0});
}

void ScrambleEnteredCode(std::string& text) {
  const size_t n = std::min<size_t>(text.size(), kCodeFieldLen);
  // The cut to 24 also keeps the index inside kMasterTable.
  text.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // Computed as int, then reduced to the low byte. 'A' (65) at position 0 gives (250 + 33) * 2 =
    // 566, stored as 54. The formula must stay the same as in ScrambleMasterCode, or entries no
    // longer match the stored code.
    if (c >= 32) text[i] = static_cast<char>(static_cast<uint8_t>((Low(kMasterTable[i]) + (c - 32)) * 2));
  }
}

MasterCode CurrentMasterCode() {
  MasterCode master;
  std::copy(g_MasterCode, g_MasterCode + kCodeFieldLen, master.bytes.begin());
  // Clamping keeps MasterMean from dividing by a length larger than the field. The type is named
  // because the bounds are int and the length is int16_t.
  master.length = std::clamp<int16_t>(g_MasterCodeLen, 0, kCodeFieldLen);
  return master;
}

MasterCode MakeMasterCode(const std::string& plain) {
  MasterCode master;
  std::string stored = plain.substr(0, kCodeFieldLen);
  ScrambleEnteredCode(stored);
  // Bytes behind the code keep the zeros they were initialised with.
  std::copy(stored.begin(), stored.end(), master.bytes.begin());
  master.length = static_cast<int16_t>(stored.size());
  return master;
}

int MasterMean(const MasterCode& master) {
  // Also guards the division below. Bytes of 54, 100 and 102 add up to 256 and give a mean of 85.
  if (master.length <= 0) return 0;
  int sum = 0;
  for (int i = 0; i < master.length && i < kCodeFieldLen; ++i) sum += master.bytes[static_cast<size_t>(i)];
  return sum / master.length;
}

std::string ScrambleLevelCodeWith(const std::string& plain, int level, const MasterCode& master) {
  const int m = MasterMean(master);
  std::string out = plain.substr(0, kCodeFieldLen);
  // An unknown level has no table row, so the text comes back cut to 24 but not substituted.
  if (!ValidLevel(level)) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(out[i]);
    // Keeps the low byte of the sum. At level 0, position 0, with a mean of 200, 'A' gives 45 + 33
    // + 200 = 278, stored as 22.
    if (c >= 32) out[i] = static_cast<char>(static_cast<uint8_t>(Low(kLevelTable[level][i]) + (c - 32) + m));
  }
  return out;
}

std::string UnscrambleLevelCodeWith(const std::string& stored, int level, const MasterCode& master) {
  // Every code character is 32 or more, so every stored byte was substituted:
  // each one is turned back, whatever its value.
  const int m = MasterMean(master);
  std::string out = stored.substr(0, kCodeFieldLen);
  if (!ValidLevel(level)) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(out[i]);
    // The difference may be negative; the cast to uint8_t wraps it back. Continuing the example of
    // the scrambling, 22 - 45 - 200 + 32 = -191, which becomes 65, 'A'.
    out[i] = static_cast<char>(static_cast<uint8_t>(b - Low(kLevelTable[level][i]) - m + 32));
  }
  return out;
}

void ScrambleLevelCode(std::string& text, int level) { text = ScrambleLevelCodeWith(text, level, CurrentMasterCode()); }

void UnscrambleLevelCode(std::string& text, int level) {
  text = UnscrambleLevelCodeWith(text, level, CurrentMasterCode());
}

int LoadLevelCodes(LevelLists& lists) {
  // Emptied before the first check, so that each early return leaves no old codes behind.
  for (auto& list : lists) list.clear();
  // The master file is not read here; g_MasterCode must already hold the code the level file was
  // written with, or the lists fill with wrong text.
  const MasterCode master = CurrentMasterCode();
  if (master.length <= 0 || !IsMasterCodeSet()) return 1;
  std::string bytes;
  if (!ReadWholeFile(AppFilePath(kLevelCodeFile), bytes)) return 1;
  std::vector<LevelRecord> records;
  if (!ParseLevelFile(bytes, records)) return 1;
  for (const LevelRecord& record : records) {
    // Set before the skip below, since a record without a code still carries its flag and levels 6
    // and 7 have flags but no list. If the records of a level differ, the last one counts.
    g_LevelDisabled[record.level] = record.disabled ? 1 : 0;
    if (record.level >= kManagerLevels || record.stored.empty()) continue;
    std::string code = UnscrambleLevelCodeWith(record.stored, record.level, master);
    auto& list = lists[static_cast<size_t>(record.level)];
    if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(std::move(code));
  }
  // The order is needed later: add() finds its place with a binary search.
  for (auto& list : lists) std::sort(list.begin(), list.end());
  return 0;
}

int CheckLevelCode(const std::string& code, int level) {
  // Both files are read again at each check, so a saved change takes effect at the next entry.
  if (ReadMasterCode() != 0 || !IsMasterCodeSet() || g_MasterCodeLen <= 0) return 1;
  if (!ValidLevel(level)) return 0;
  std::string bytes;
  if (!ReadWholeFile(AppFilePath(kLevelCodeFile), bytes)) return 1;
  std::vector<LevelRecord> records;
  if (!ParseLevelFile(bytes, records)) return 1;
  const MasterCode master = CurrentMasterCode();
  for (const LevelRecord& record : records) {
    if (record.level != level) continue;
    // Updated even when no code matches, because LevelCodeGrants looks at the flag right after
    // this call.
    g_LevelDisabled[level] = record.disabled ? 1 : 0;
    // An empty record only carries the flag: an empty entry matches nothing.
    if (record.stored.empty() || code.empty()) continue;
    // The stored code is turned back and compared exactly, so case and blanks count, unlike case
    // in the key files.
    if (UnscrambleLevelCodeWith(record.stored, level, master) == code) return 2;
  }
  return 0;
}

std::string BuildLevelFile(const std::array<std::vector<std::string>, kFileLevels>& codes,
                           const int32_t (&disabled)[kFileLevels], const MasterCode& master) {
  std::string bytes;
  PutU16(bytes, kTag);
  // Holds the place of the total length, which is known only once all records are appended.
  PutU32(bytes, 0);
  auto appendRecord = [&](int level, const std::string& plain) {
    const std::string stored = ScrambleLevelCodeWith(plain, level, master);
    PutU16(bytes, static_cast<uint16_t>(level + kFirstLevelId));
    PutU16(bytes, kLevelRecordRest);
    bytes.push_back(static_cast<char>(disabled[level] & 0xFF));
    // The length is that of the code before the field is padded with zeros; readers cut the field
    // by it.
    PutU16(bytes, static_cast<uint16_t>(stored.size()));
    std::string field = stored;
    field.resize(kCodeFieldLen, '\0');
    bytes += field;
  };
  for (int level = 0; level < kFileLevels; ++level) {
    const auto& list = codes[static_cast<size_t>(level)];
    if (list.empty()) {
      // Without this record the disabled flag of a level that has no codes would be lost.
      appendRecord(level, std::string());
    } else {
      for (const std::string& code : list) appendRecord(level, code);
    }
  }
  // With two codes at one level and none elsewhere there are 9 records: 6 + 9 * 31 = 285 bytes,
  // total 281, written low byte first as 0x19, 0x01, 0, 0.
  const uint32_t total = static_cast<uint32_t>(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[2 + static_cast<size_t>(i)] = static_cast<char>((total >> (8 * i)) & 0xFF);
  return bytes;
}

bool WriteCodeFile(const std::string& name, const std::string& bytes) {
  const std::string path = AppFilePath(name);
  // The mode has to be right before the write, because the replacement takes over the mode of the
  // file it replaces.
  if (!PrepareOwnerOnly(path)) return false;
  return WriteFileAtomically(path, bytes);
}

std::string CheckNewMasterCode(const std::string& code, const std::string& confirm) {
  // The length is tested first, so a short code gets this message even when the confirmation
  // differs too.
  if (code.size() < static_cast<size_t>(kMinMasterCodeLen)) return "Min 6 Char.";
  if (confirm != code) return "Codes NOT identical";
  return std::string();
}

void StoreNewMasterCode(const std::string& plain) {
  const MasterCode master = MakeMasterCode(plain);
  // WriteMasterCode takes its data from the globals, so they are set before the call.
  std::copy(master.bytes.begin(), master.bytes.end(), g_MasterCode);
  g_MasterCodeLen = master.length;
  if (WriteMasterCode() != 0) ShowFatalError("ERROR in save Orv6.bin file");
}

bool CheckEnteredMasterCode(const std::string& entry) {
  if (entry.size() < static_cast<size_t>(kMinMasterCodeLen)) return false;
  if (ReadMasterCode() != 0) ShowFatalError("ERROR in save Orv6.bin file");
  // Equal lengths are required before the comparison: they keep it inside g_MasterCode and stop a
  // correct beginning of the code from passing. The length read is at most 24, so longer entries
  // fail here as well.
  if (entry.size() != static_cast<size_t>(g_MasterCodeLen)) return false;
  std::string stored = entry;
  ScrambleEnteredCode(stored);
  return std::equal(stored.begin(), stored.end(), g_MasterCode,
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

PasswordCommand StartPasswordCommand() {
  // This read also loads the globals that the dialogs opened afterwards work with.
  if (ReadMasterCode() != 0) return PasswordCommand::Nothing;
  return IsMasterCodeSet() ? PasswordCommand::EnterThenManager : PasswordCommand::CreateMaster;
}

bool PasswordManagerModel::open() {
  // Drops a new master code left over from an earlier session that ended without a successful
  // save.
  newMaster_.reset();
  return LoadLevelCodes(lists_) == 0;
}

bool PasswordManagerModel::disabled(int level) const { return ValidLevel(level) && g_LevelDisabled[level] == 1; }

void PasswordManagerModel::setDisabled(int level, bool on) {
  if (hasDisableBox(level)) g_LevelDisabled[level] = on ? 1 : 0;
}

bool PasswordManagerModel::add(int level, const std::string& text) {
  if (level < 0 || level >= kManagerLevels) return false;
  // Filtering comes before the cut, so the 24 characters count allowed ones only. "ab-c" becomes
  // "abc" and is then refused as too short.
  std::string code = FilterCodeText(text).substr(0, kCodeFieldLen);
  if (code.size() < static_cast<size_t>(kMinLevelCodeLen)) return false;
  auto& list = lists_[static_cast<size_t>(level)];
  if (std::find(list.begin(), list.end(), code) != list.end()) return false;
  // Inserting at the upper bound keeps the list sorted, which the next binary search relies on.
  list.insert(std::upper_bound(list.begin(), list.end(), code), code);
  return true;
}

bool PasswordManagerModel::remove(int level, const std::string& code) {
  if (level < 0 || level >= kManagerLevels) return false;
  auto& list = lists_[static_cast<size_t>(level)];
  auto it = std::find(list.begin(), list.end(), code);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

void PasswordManagerModel::setNewMasterCode(const std::string& plain) { newMaster_ = MakeMasterCode(plain); }

std::string PasswordManagerModel::save() {
  const MasterCode master = newMaster_ ? *newMaster_ : CurrentMasterCode();
  // Without a length there is no mean to key the codes with, and LoadLevelCodes would refuse to
  // read them back.
  if (master.length <= 0) return "Data not saved!";
  std::array<std::vector<std::string>, kFileLevels> codes{};
  // The entries for levels 6 and 7 stay empty, so BuildLevelFile gives each of them one record
  // that carries just the flag.
  for (int level = 0; level < kManagerLevels; ++level) codes[static_cast<size_t>(level)] = lists_[static_cast<size_t>(level)];
  const std::string levelBytes = BuildLevelFile(codes, g_LevelDisabled, master);

  // The old level file is kept so that a failed master code write can put it
  // back: the stored level codes are keyed by the master code in force.
  std::string oldLevelBytes;
  const bool hadLevelFile = ReadWholeFile(AppFilePath(kLevelCodeFile), oldLevelBytes);
  if (newMaster_) {
    std::string masterBytes;
    // WriteMasterCode needs a readable file of full size. Testing this before anything is written
    // lets the save stop with the level file untouched.
    if (!ReadWholeFile(AppFilePath(kMasterCodeFile), masterBytes) ||
        masterBytes.size() < static_cast<size_t>(kMasterFileSize)) {
      return "Data not saved!";
    }
  }
  if (!WriteCodeFile(kLevelCodeFile, levelBytes)) return "Data not saved!";
  if (newMaster_) {
    // Kept because WriteMasterCode writes from the globals, which therefore have to change before
    // it is known whether the write succeeds.
    const MasterCode previous = CurrentMasterCode();
    std::copy(newMaster_->bytes.begin(), newMaster_->bytes.end(), g_MasterCode);
    g_MasterCodeLen = newMaster_->length;
    if (WriteMasterCode() != 0) {
      // Puts memory and the level file back together, so that the stored level codes again belong
      // to the master code in force. If there was no level file before, the new one is removed.
      std::copy(previous.bytes.begin(), previous.bytes.end(), g_MasterCode);
      g_MasterCodeLen = previous.length;
      if (hadLevelFile) {
        WriteCodeFile(kLevelCodeFile, oldLevelBytes);
      } else {
        RemoveAppFile(kLevelCodeFile);
      }
      return "Error in save data!";
    }
    // The globals now hold the new code, so a further save uses it through CurrentMasterCode.
    newMaster_.reset();
  }
  return std::string();
}
