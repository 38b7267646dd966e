#include "data/result_records.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/host/ui_host.h"
#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"

char g_UserId[13] = {};

long g_LastStatRecNo = 0;
long g_LastStatRecNoChain = 0;
long g_LastTxtLinePos = -1;
long g_LastTxtLinePosChain = -1;
long g_LastTxtNumberPos = -1;
long g_LastTxtNumberPosChain = -1;
long g_LastDatRecordPos = -1;
long g_LastDatRecordPosChain = -1;
long g_LastDatNumberPos = -1;
long g_LastDatNumberPosChain = -1;
int16_t g_LastDatNumberValid = 0;
int16_t g_LastDatNumberValidChain = 0;
LastRecordFiles g_LastRecordFiles[2];

namespace {

namespace fs = std::filesystem;

constexpr const char* kStatTableFile = "O6STAT.DBF";
constexpr const char* kResultTextFile = "O6STAT.TXT";
constexpr const char* kStatDataFile = "O6M_STAT.DAT";
constexpr int kMaxPoints = WorkBuffers::kRow;
constexpr int kMaxStatRecordLen = 179 + 2 * ((kMaxPoints + 4) * kChannels + kMaxPoints * kChannels);

int ClampSystem(int s) { return s == 1 ? 1 : 0; }
int ClampSet(int set) { return set == kChainSet ? kChainSet : kFirstSet; }

// The text up to its terminator, at most `cap` characters.
std::string_view CText(const char* text, size_t cap) { return std::string_view(text, strnlen(text, cap)); }

// Cut at the width and blank padded to it.
std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

void Put(std::string& out, size_t at, std::string_view text, size_t width) {
  const std::string f = Fit(text, width);
  out.replace(at, width, f);
}

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ChannelOn(int s, int ch) { return g_ChValid[s][ch] == 1; }

char Bit(uint16_t bits, int n) { return (bits >> n) & 1 ? '1' : '0'; }

// A type folder that is set: neither empty nor a drive letter alone.
bool FolderSet(const char* folder) {
  std::string_view f = CText(folder, 259);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  if (f.empty()) return false;
  const bool bareDrive = (f.size() == 2 || (f.size() == 3 && (f[2] == '/' || f[2] == '\\'))) && f[1] == ':' &&
                         ((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z'));
  return !bareDrive;
}

bool ResultsAsText() {
  const char c = g_SwConfig[SwConfig::ResultsFormat][0];
  return c == 'T' || c == 't';
}

// A name that is absent or a regular file (a folder or a device in its place
// is refused).
bool UsableFileName(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return true;
  return !ec && st.type() == fs::file_type::regular;
}

// Reads n bytes at pos; false when they are not all there.
bool ReadAt(std::FILE* f, long pos, void* buf, size_t n) {
  if (std::fseek(f, pos, SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, f) == n;
}

// The end of a file written by appending records of its own form only: the
// last whole record ends at the file's end, or a torn piece of one follows.
// Returns the length to cut the file to when a torn piece (never a whole
// record) follows the last whole record; -1 when the file ends cleanly or
// cannot be judged, in which case it is left alone.
long TornTextTail(std::FILE* f, long size) {
  const long rest = size % kResultTextLineLen;
  if (rest == 0) return -1;
  const long start = size - rest;
  if (start > 0) {
    // The piece follows a whole line of ours: CR LF before it, and a line
    // start (or the file's start) one line further back.
    char end[2];
    if (!ReadAt(f, start - 2, end, 2) || end[0] != '\r' || end[1] != '\n') return -1;
    char before = '\n';
    if (start > kResultTextLineLen && !ReadAt(f, start - kResultTextLineLen - 1, &before, 1)) return -1;
    if (before != '\n') return -1;
  }
  std::string piece(static_cast<size_t>(rest), '\0');
  if (!ReadAt(f, start, piece.data(), piece.size())) return -1;
  if (piece.find('\n') != std::string::npos) return -1;
  return start;
}

// Whether a tag-21 record of `len` bytes that ends at the file's end starts
// at buf (all its bytes in buf): its chunk words and channel blocks add up.
bool WholeStatRecord(const unsigned char* p, long len) {
  if (len < 179 || U16(p) != kStatDataTag || U16(p + 2) != len) return false;
  if (U16(p + 28) != 3 || U16(p + 30) != 143 || U16(p + 32) != 19 || U16(p + 51) != 89 || U16(p + 140) != 31)
    return false;
  const int n = U16(p + 175);
  const int v = U16(p + 177);
  if (n < 1 || n > kMaxPoints || v > kChannels) return false;
  long at = 179;
  for (int i = 0; i < v; ++i) {
    if (at + 8 > len) return false;
    const int ch = U16(p + at);
    if (ch < 1 || ch > kChannels) return false;
    const bool smoothed = U16(p + at + 6) > 0;
    at += 8 + 2L * n * (smoothed ? 2 : 1);
  }
  return at == len;
}

long TornStatDataTail(std::FILE* f, long size) {
  if (size == 0) return -1;
  // Usually the file ends with a record of ours: look for it among the last
  // bytes before walking the whole file.
  {
    const long span = std::min<long>(size, kMaxStatRecordLen);
    std::vector<unsigned char> buf(static_cast<size_t>(span));
    if (ReadAt(f, size - span, buf.data(), buf.size())) {
      for (long len = 179; len <= span; ++len) {
        if (WholeStatRecord(buf.data() + (span - len), len)) return -1;
      }
    }
  }
  // Walk the records from the start by their lengths.
  long pos = 0;
  while (pos < size) {
    if (size - pos < 4) return pos;  // a piece too short to carry its tag and length
    unsigned char head[30];
    const size_t want = static_cast<size_t>(std::min<long>(30, size - pos));
    if (!ReadAt(f, pos, head, want)) return -1;
    const uint16_t tag = U16(head);
    if (tag == 21 || tag == 30 || tag == 31) {
      const long len = static_cast<int16_t>(U16(head + 2));
      if (len < 32) return -1;  // damaged: cannot be judged
      // Only a piece of a record of ours is cut; a longer claim may be a
      // damaged length word in front of good records.
      if (pos + len > size) return tag == kStatDataTag && len <= kMaxStatRecordLen ? pos : -1;
      pos += len;
    } else {
      // A record of the old form without a tag; never written by us.
      if (want < 30) return -1;
      const int n = U16(head + 26);
      const int channels = U16(head + 28);
      if (n < 1 || n > kMaxPoints || channels < 1 || channels > kChannels) return -1;
      const long len = 30 + 2L * (n + 3) * channels;
      if (pos + len > size) return -1;
      pos += len;
    }
  }
  return -1;
}

enum class FileForm { Text, StatData };

// Appends the bytes to the file (created when missing): a torn piece left by
// an earlier crash at the end is cut off first, so the new record starts
// where a reader expects one. The whole record is written and flushed before
// 0 is returned; on any failure the file is cut back to its old length and 1
// is returned. `start` receives the record's offset.
int AppendRecord(const std::string& path, const std::string& bytes, FileForm form, long* start) {
  if (bytes.empty() || !UsableFileName(path)) return 1;
  std::FILE* f = std::fopen(path.c_str(), "a+b");
  if (f == nullptr) return 1;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return 1;
  }
  long size = std::ftell(f);
  if (size < 0) {
    std::fclose(f);
    return 1;
  }
  const long cut = form == FileForm::Text ? TornTextTail(f, size) : TornStatDataTail(f, size);
  if (cut >= 0 && cut < size) {
    std::error_code ec;
    std::fflush(f);
    fs::resize_file(path, static_cast<std::uintmax_t>(cut), ec);
    if (!ec) size = cut;
  }
  if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) != size) {
    std::fclose(f);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok && !std::ferror(f);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // Whatever part of the record reached the file is taken off again.
    std::error_code ec;
    const std::uintmax_t now = fs::file_size(path, ec);
    if (!ec && now != static_cast<std::uintmax_t>(size)) fs::resize_file(path, static_cast<std::uintmax_t>(size), ec);
    return 1;
  }
  *start = size;
  return 0;
}

// Overwrites the 12 bytes at `at` with "USERDELETED " when the bytes at
// `checkAt` are still `expected` and the file holds at least `minSize` bytes.
int MarkInFile(const std::string& path, long checkAt, const std::string& expected, long at, long minSize) {
  if (path.empty() || checkAt < 0 || at < 0 || !UsableFileName(path)) return 1;
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  if (f == nullptr) return 1;
  int rc = 1;
  std::string seen(expected.size(), '\0');
  if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) >= minSize && ReadAt(f, checkAt, seen.data(), seen.size()) &&
      seen == expected && std::fseek(f, at, SEEK_SET) == 0) {
    bool ok = std::fwrite(kUserDeletedName, 1, 12, f) == 12;
    ok = std::fflush(f) == 0 && ok;
    rc = ok ? 0 : 1;
  }
  if (std::fclose(f) != 0) rc = 1;
  return rc;
}

std::string TypeName(int s) { return Fit(CText(g_TypeName[s], kTypeNameLen), kTypeNameLen); }

std::string DateTimeDigits(const ResultValues& v) { return Fit(v.testDateTime, 12); }

// Opens the table of the type's result folder in g_cbTypeStat; null when it
// cannot be opened.
Data4* OpenTypeTable(const std::string& path) {
  code4initLow(&g_cbTypeStat);
  g_cbTypeStat.autoOpen = 0;
  g_cbTypeStat.errOpen = 0;
  Data4* db = d4open(&g_cbTypeStat, path);
  if (db == nullptr) code4initUndo(&g_cbTypeStat);
  return db;
}

// 0 when the type's table closed cleanly.
int CloseTypeTable() {
  const int rc = code4close(&g_cbTypeStat);
  code4initUndo(&g_cbTypeStat);
  g_dbStatInUse = nullptr;
  return rc == 0 ? 0 : 1;
}

int WriteResultText(const ResultValues& v, int s, int set) {
  if (ResultsInTypeFolder(s)) EnsurePathTerminated(5, s);
  const std::string path = JoinFolder(ResultsFolderOf(s), kResultTextFile);
  const std::string line = MakeResultTextLine(v);
  long start = -1;
  if (AppendRecord(path, line, FileForm::Text, &start) != 0) return 1;
  (set == kChainSet ? g_LastTxtLinePosChain : g_LastTxtLinePos) = start;
  (set == kChainSet ? g_LastTxtNumberPosChain : g_LastTxtNumberPos) = start + 56;
  g_LastRecordFiles[set].txtFile = path;
  g_LastRecordFiles[set].txtHead = line.substr(0, 12);
  return 0;
}

const char* const kRecordFields[] = {
    "TYPE", "CHAIN", "DATE", "HOUR", "MINUTE", "USER_ID", "CH_A",   "CH_B",   "CH_C",   "CH_D",   "POL",
    "SEN",  "RES",   "F",    "LOUD", "Q_TEST", "2_LIM",   "3_LIM",  "NUMBER", "ZF_VAL", "ZV_VAL", "ZF_MIN",
    "ZV_MIN", "ZQ_VAL", "F_VAL", "LOUDNESS",
};

// Fills a new record of the table and appends it; 0 = appended and flushed.
int AppendResult(Data4* db, const ResultRecord& r) {
  Field4* f[std::size(kRecordFields)];
  for (size_t i = 0; i < std::size(kRecordFields); ++i) {
    f[i] = d4field(db, kRecordFields[i]);
    // A table of an older layout lacks fields: the result is refused rather
    // than stored in part.
    if (f[i] == nullptr) return 1;
  }
  if (d4appendStart(db, 0) != 0 || d4blank(db) != 0) return 1;
  const std::string flags[kResultFlagCount] = {
      {r.flags[0]}, {r.flags[1]}, {r.flags[2]}, {r.flags[3]},  {r.flags[4]},  {r.flags[5]},
      {r.flags[6]}, {r.flags[7]}, {r.flags[8]}, {r.flags[9]}, {r.flags[10]}, {r.flags[11]},
  };
  const std::string* values[] = {
      &r.type,     &r.chain,    &r.date,     &r.hour,     &r.minute,   &r.userId,    &flags[0],
      &flags[1],   &flags[2],   &flags[3],   &flags[4],   &flags[5],   &flags[6],    &flags[7],
      &flags[8],   &flags[9],   &flags[10],  &flags[11],  &r.number,   &r.zfVal,     &r.zvVal,
      &r.zfMin,    &r.zvMin,    &r.zqVal,    &r.fVal,     &r.loudness,
  };
  bool ok = true;
  for (size_t i = 0; i < std::size(kRecordFields); ++i) ok = f4assign(f[i], *values[i]) == 0 && ok;
  // d4append writes the filled record and the new count and flushes.
  if (!ok) {
    d4blank(db);
    return 1;
  }
  return d4append(db) == 0 ? 0 : 1;
}

int WriteResultTable(const ResultValues& v, int s, int set) {
  const ResultRecord r = MakeResultRecord(v);
  std::string path;
  bool typeTable = false;
  if (ResultsInTypeFolder(s)) {
    CreateTypeStatTable(s);
    path = JoinFolder(ResultsFolderOf(s), kStatTableFile);
    g_dbStatInUse = OpenTypeTable(path);
    if (g_dbStatInUse == nullptr) return 1;
    typeTable = true;
  } else {
    g_dbStatInUse = g_dbStat;
    path = JoinFolder(g_ResultsPath, kStatTableFile);
    if (g_dbStatInUse == nullptr) return 1;
  }
  int rc = AppendResult(g_dbStatInUse, r);
  const long recNo = rc == 0 ? d4recNoLow(g_dbStatInUse) : 0;
  if (typeTable && CloseTypeTable() != 0) rc = 1;
  if (rc != 0) return 1;
  (set == kChainSet ? g_LastStatRecNoChain : g_LastStatRecNo) = recNo;
  g_LastRecordFiles[set].statTable = path;
  g_LastRecordFiles[set].statType = r.type;
  g_LastRecordFiles[set].statStamp = r.date + r.hour + r.minute;
  return 0;
}

}  // namespace

int PositionSetInForce(int chainRunning, int showFirstTest) {
  return chainRunning == 1 && showFirstTest == 0 ? kChainSet : kFirstSet;
}

ResultFlagChars MakeResultFlagChars(const ResultValues& v, bool threeLimitRule) {
  const int s = ClampSystem(v.system);
  ResultFlagChars c{};
  for (int ch = 0; ch < kChannels; ++ch) c[ch] = ChannelOn(s, ch) ? Bit(v.resultBits, ch) : '*';
  c[4] = g_PulsOn[s] != 1 ? '*' : (v.polarityFail ? '1' : '0');
  c[5] = g_FreqMove[s] != 1 ? '*' : Bit(v.resultBits, 4);
  c[6] = g_ResStart[s] < 0 || g_ResEnd[s] < 0 || !ChannelOn(s, 2) ? '*' : (v.resFail ? '1' : '0');
  c[7] = v.fChar;
  c[8] = v.loudChar;
  c[9] = v.qChar;
  const bool limitsOff = !ChannelOn(s, 0) || (threeLimitRule && g_ThreeLimit[s] == 0);
  c[10] = limitsOff ? '*' : Bit(v.resultBits, 5);
  c[11] = limitsOff ? '*' : Bit(v.resultBits, 6);
  return c;
}

ResultRecord MakeResultRecord(const ResultValues& v) {
  const int s = ClampSystem(v.system);
  const std::string stamp = DateTimeDigits(v);
  ResultRecord r;
  r.type = TypeName(s);
  r.chain = Fit(CText(g_ChainType[s], kTypeNameLen), kTypeNameLen);
  r.date = stamp.substr(0, 6);
  r.hour = stamp.substr(6, 2);
  r.minute = stamp.substr(8, 2);
  r.userId = Fit(CText(g_UserId, sizeof g_UserId - 1), 10);
  r.flags = MakeResultFlagChars(v, true);
  r.number = std::string(16, '*');
  r.zfVal = Fit(v.zfVal, 10);
  r.zvVal = Fit(v.zvVal, 12);
  r.zfMin = Fit(v.zfMin, 10);
  r.zvMin = Fit(v.zvMin, 12);
  r.zqVal = Fit(v.zqVal, 6);
  r.fVal = Fit(v.fVal, 6);
  r.loudness = Fit(v.loudValue, 10);
  return r;
}

std::string MakeResultTextLine(const ResultValues& v) {
  const int s = ClampSystem(v.system);
  std::string line(kResultTextLineLen, ' ');
  Put(line, 0, TypeName(s), 12);
  if (g_ChainOn == 1) Put(line, 12, CText(g_ChainType[s], kTypeNameLen), 12);
  Put(line, 24, DateTimeDigits(v).substr(0, 10), 10);
  Put(line, 34, CText(g_UserId, sizeof g_UserId - 1), 10);
  const ResultFlagChars c = MakeResultFlagChars(v, true);
  line.replace(44, 12, c.data(), 12);
  line.replace(56, 16, 16, '*');
  Put(line, 73, v.zfVal, 11);
  Put(line, 84, v.zvVal, 12);
  Put(line, 96, v.zfMin, 11);
  Put(line, 107, v.zvMin, 12);
  Put(line, 119, v.zqVal, 6);
  Put(line, 125, v.fVal, 6);
  Put(line, 131, v.loudValue, 5);
  line[136] = '\r';
  line[137] = '\n';
  return line;
}

StatInfoChunk FormatResultFlags(const ResultValues& v) {
  std::string b(1, '\xEF');
  b += Fit(CText(g_UserId, sizeof g_UserId - 1), 10);
  const ResultFlagChars c = MakeResultFlagChars(v, false);
  b.append(c.data(), c.size());
  b += ' ';
  b += Fit(v.zfVal, 11);
  b += Fit(v.zvVal, 12);
  b += Fit(v.zfMin, 11);
  b += Fit(v.zvMin, 12);
  b += Fit(v.zqVal, 6);
  b += Fit(v.fVal, 6);
  b += Fit(v.loudValue, 10).substr(0, 5);
  StatInfoChunk chunk{};
  std::memcpy(chunk.data(), b.data(), chunk.size());
  return chunk;
}

int StatDataRecordLength(int points, int channelsOn, int smoothedOn) {
  return 179 + 2 * ((points + 4) * channelsOn + points * smoothedOn);
}

std::string MakeStatDataRecord(const ResultValues& v) {
  if (input_data == nullptr || input_data_unsmoothed == nullptr) return {};
  const int s = ClampSystem(v.system);
  const int n = std::clamp<int>(g_Points[s], 1, kMaxPoints);
  int on = 0;
  int smoothed = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!ChannelOn(s, ch)) continue;
    ++on;
    if (g_DSmooth[s][ch] > 0) ++smoothed;
  }
  const int len = StatDataRecordLength(n, on, smoothed);
  std::string r;
  r.reserve(static_cast<size_t>(len));
  PutU16(r, kStatDataTag);
  PutU16(r, static_cast<uint16_t>(len));
  r += TypeName(s);
  r += DateTimeDigits(v);
  PutU16(r, 3);    // chunks
  PutU16(r, 143);  // chunk area from offset 28
  PutU16(r, 19);   // serial chunk
  r += '0';        // no unit number yet
  r.append(16, '0');
  PutU16(r, kStatInfoChunkLen);
  const StatInfoChunk info = FormatResultFlags(v);
  r.append(info.data(), info.size());
  PutU16(r, 31);  // flag chunk
  r += '\xBF';
  for (int ch = 0; ch < kChannels; ++ch) r += g_ChSpl[s][ch] == 1 ? '\x01' : '\x00';
  // The sensitivities of the microphone inputs 11, 12 and 13, which the
  // reader compares with its own.
  for (int i = 0; i < 3; ++i) {
    const uint64_t bits = std::bit_cast<uint64_t>(g_SplSensitivity[i]);
    for (int k = 0; k < 8; ++k) r += static_cast<char>((bits >> (8 * k)) & 0xFF);
  }
  PutU16(r, static_cast<uint16_t>(g_StartFreq[s]));
  PutU16(r, static_cast<uint16_t>(g_EndFreq[s]));
  PutU16(r, static_cast<uint16_t>(n));
  PutU16(r, static_cast<uint16_t>(on));
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!ChannelOn(s, ch)) continue;
    PutU16(r, static_cast<uint16_t>(ch + 1));
    PutU16(r, static_cast<uint16_t>(g_ChLinLog[s][ch]));
    PutU16(r, static_cast<uint16_t>(g_ChGain[s][ch]));
    PutU16(r, static_cast<uint16_t>(g_DSmooth[s][ch]));
    const int16_t* row = input_data + ch * WorkBuffers::kInputRow;
    for (int i = 0; i < n; ++i) PutU16(r, static_cast<uint16_t>(row[i]));
    if (g_DSmooth[s][ch] > 0) {
      const int16_t* raw = input_data_unsmoothed + ch * WorkBuffers::kInputRow;
      for (int i = 0; i < n; ++i) PutU16(r, static_cast<uint16_t>(raw[i]));
    }
  }
  return r;
}

bool ResultsInTypeFolder(int system) {
  const int s = ClampSystem(system);
  return IsAut(SwConfig::StoreResults) && (g_SaveFlags[s] & 4) != 0 && FolderSet(g_StatPath[s]);
}

bool DataInTypeFolder(int system) {
  const int s = ClampSystem(system);
  if (!FolderSet(g_DatPath[s])) return false;
  return (IsAut(SwConfig::StoreApprovedData) && (g_SaveFlags[s] & 1) != 0) ||
         (IsAut(SwConfig::StoreRejectedData) && (g_SaveFlags[s] & 2) != 0);
}

std::string ResultsFolderOf(int system) {
  const int s = ClampSystem(system);
  return ResultsInTypeFolder(s) ? std::string(CText(g_StatPath[s], 259)) : g_ResultsPath;
}

std::string DataFolderOf(int system) {
  const int s = ClampSystem(system);
  return DataInTypeFolder(s) ? std::string(CText(g_DatPath[s], 259)) : g_DataPath;
}

int WriteResultRecord(const ResultValues& v) {
  const int s = ClampSystem(v.system);
  const int set = ClampSet(v.positionSet);
  return ResultsAsText() ? WriteResultText(v, s, set) : WriteResultTable(v, s, set);
}

int WriteStatDataRecord(const ResultValues& v) {
  const int s = ClampSystem(v.system);
  const int set = ClampSet(v.positionSet);
  if (DataInTypeFolder(s)) EnsurePathTerminated(4, s);
  const std::string path = JoinFolder(DataFolderOf(s), kStatDataFile);
  const std::string record = MakeStatDataRecord(v);
  long start = -1;
  if (AppendRecord(path, record, FileForm::StatData, &start) != 0) {
    ShowError("-dat 1, ERROR in write O6M_STAT.DAT file !!!\n" + path);
    return 1;
  }
  (set == kChainSet ? g_LastDatRecordPosChain : g_LastDatRecordPos) = start;
  (set == kChainSet ? g_LastDatNumberPosChain : g_LastDatNumberPos) = start + 34;
  (set == kChainSet ? g_LastDatNumberValidChain : g_LastDatNumberValid) = 1;
  g_LastRecordFiles[set].datFile = path;
  g_LastRecordFiles[set].datHead = record.substr(0, 28);
  return 0;
}

int CreateTypeStatTable(int system) {
  const int s = ClampSystem(system);
  if (!FolderSet(g_StatPath[s])) return 1;
  if (EnsurePathTerminated(5, s) != 0) return 1;
  const std::string path = JoinFolder(std::string(CText(g_StatPath[s], 259)), kStatTableFile);
  std::error_code ec;
  const bool absent = fs::status(path, ec).type() == fs::file_type::not_found;
  code4initLow(&g_cbTypeStat);
  g_cbTypeStat.autoOpen = 0;
  g_cbTypeStat.errOpen = 0;
  Data4* db = absent ? d4create(&g_cbTypeStat, path, ResultTableFields()) : d4open(&g_cbTypeStat, path);
  const int closed = code4close(&g_cbTypeStat);
  code4initUndo(&g_cbTypeStat);
  return db != nullptr && closed == 0 ? 0 : 1;
}

int MarkLastResultDeleted(int set) {
  set = ClampSet(set);
  const LastRecordFiles& last = g_LastRecordFiles[set];
  const long recNo = set == kChainSet ? g_LastStatRecNoChain : g_LastStatRecNo;
  if (last.statTable.empty() || recNo <= 0) return 1;
  const bool mainTable = g_dbStat != nullptr && last.statTable == JoinFolder(g_ResultsPath, kStatTableFile);
  Data4* db = mainTable ? g_dbStat : OpenTypeTable(last.statTable);
  if (db == nullptr) return 1;
  int rc = 1;
  Field4* type = d4field(db, "TYPE");
  Field4* date = d4field(db, "DATE");
  Field4* hour = d4field(db, "HOUR");
  Field4* minute = d4field(db, "MINUTE");
  if (type && date && hour && minute && d4goLow(db, recNo) == 0 && !d4deleted(db) && f4str(type) == last.statType &&
      f4str(date) + f4str(hour) + f4str(minute) == last.statStamp) {
    rc = f4assign(type, kUserDeletedName) == 0 && d4flush(db) == 0 ? 0 : 1;
  }
  if (!mainTable && CloseTypeTable() != 0) rc = 1;
  return rc;
}

int MarkLastTextResultDeleted(int set) {
  set = ClampSet(set);
  const LastRecordFiles& last = g_LastRecordFiles[set];
  const long pos = set == kChainSet ? g_LastTxtLinePosChain : g_LastTxtLinePos;
  return MarkInFile(last.txtFile, pos, last.txtHead, pos, pos + kResultTextLineLen);
}

int MarkLastStatDataDeleted(int set) {
  set = ClampSet(set);
  const LastRecordFiles& last = g_LastRecordFiles[set];
  const long pos = set == kChainSet ? g_LastDatRecordPosChain : g_LastDatRecordPos;
  if (last.datHead.size() < 4) return 1;
  const long len = static_cast<long>(U16(reinterpret_cast<const unsigned char*>(last.datHead.data()) + 2));
  return MarkInFile(last.datFile, pos, last.datHead, pos + 4, pos + len);
}

void ForgetLastRecords(int set) {
  set = ClampSet(set);
  if (set == kChainSet) {
    g_LastStatRecNoChain = 0;
    g_LastTxtLinePosChain = g_LastTxtNumberPosChain = -1;
    g_LastDatRecordPosChain = g_LastDatNumberPosChain = -1;
    g_LastDatNumberValidChain = 0;
  } else {
    g_LastStatRecNo = 0;
    g_LastTxtLinePos = g_LastTxtNumberPos = -1;
    g_LastDatRecordPos = g_LastDatNumberPos = -1;
    g_LastDatNumberValid = 0;
  }
  g_LastRecordFiles[set] = {};
}

void ResetResultRecording() {
  std::memset(g_UserId, 0, sizeof g_UserId);
  ForgetLastRecords(kFirstSet);
  ForgetLastRecords(kChainSet);
  g_dbStatInUse = nullptr;
}
