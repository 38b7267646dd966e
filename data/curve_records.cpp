/*
 * Moves curves between the work buffers and the curve table, where each record is found by a
 * two-letter prefix for the curve code plus the type name. Points are stored as 4-character
 * decimal texts, 50 to a field. ReadTarget and WriteSource map a code to its buffer row, and the
 * two maps differ for several codes. ReadTypeCurves loads a type through ReadCurveRecord and sets
 * the flags that tell which curves were found; WriteLimitCurves stores the limits through
 * WriteCurveRecord. The curve table must be open and the work buffers allocated before curves are
 * read or written.
 */
#include "data/curve_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "data/dbase/dbase.h"
#include "data/setup_record.h"
#include "data/tables.h"
#include "data/work_buffers.h"

int16_t g_HasCompCurve[kSystems] = {};
int16_t g_HasMasterData[kSystems] = {};
// One flag for all systems, because the curve behind it has a single buffer row; the same holds
// for g_HasBestFitRef.
int16_t g_HasMasterTest = 0;
int16_t g_HasMasterComp[kSystems] = {};
int16_t g_HasBestFitRef = 0;
// The second index follows the channels that have an input correction: 0 is A, 1 is B and 2 is D.
int16_t g_HasInputCorr[kSystems][3] = {};
int16_t g_HasCorrectOut[2] = {};
int16_t g_ThreeLimit[kSystems] = {};
int16_t g_HasCompressOut[kSystems] = {};
int16_t g_CompressOutLinLog[kSystems] = {};
int16_t g_CompressOutMax[kSystems] = {};

namespace {

constexpr int kRow = WorkBuffers::kRow;
constexpr int kPointsPerField = 50;
constexpr int kDataFields = 5;
constexpr int kFieldChars = 4 * kPointsPerField;
constexpr int kMaxLevel = 4095;

// Indexed by curve code. Codes 20 and 21 repeat the prefixes of 0 and 17, so they write the same
// records from other buffer rows.
constexpr std::array<const char*, 32> kPrefix = {
    "dc", "oc", "au", "al", "ua", "la", "ub", "lb", "uc", "lc", "ud", "ld", "xp", "xa", "xb", "xc",
    "xd", "ma", "ml", "mc", "dc", "ma", "bm", "ca", "cb", "c0", "",   "cd", "2u", "2l", "3u", "3l",
};

const char* const kDataName[kDataFields] = {"DATA1", "DATA2", "DATA3", "DATA4", "DATA5"};

int16_t ClampLevel(long v) { return static_cast<int16_t>(std::clamp<long>(v, 0, kMaxLevel)); }

int ClampPoints(int n) { return std::clamp(n, 0, kRow); }

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }

// The buffer row that a code reads into for test system s (null: not read).
int16_t* ReadTarget(int code, int s) {
  // Rows without s in their address (codes 2, 3, 12 to 18, 22 and 25) are shared, so a load for
  // another system overwrites them.
  if (!WorkBuffersAllocated()) return nullptr;
  switch (code) {
    case 0: return co_curve + kRow * s;
    case 1: return co_out_curve + kRow * s;
    case 2: return upper_tol;
    case 3: return lower_tol;
    // Codes 4 to 11 are upper and lower pairs by channel: 8 and 9 both give (code - 4) / 2 = 2,
    // channel C.
    case 4: case 6: case 8: case 10:
      return upper_limit_x + kRow * WorkBuffers::LimitRow(s, (code - 4) / 2);
    case 5: case 7: case 9: case 11:
      return lower_limit_x + kRow * WorkBuffers::LimitRow(s, (code - 4) / 2);
    case 12: return demo_data + kRow * 4;
    case 13: case 14: case 15: case 16: return demo_data + kRow * (code - 13);
    case 17: return master_ref_curve;
    case 18: return master_ref_test;
    case 19: return master_co_curve + kRow * s;
    case 22: return best_fit_ref_curve;
    case 23: return input_compensate_x + WorkBuffers::InputCorrectionStart(s, 0);
    case 24: return input_compensate_x + WorkBuffers::InputCorrectionStart(s, 1);
    case 25: return output_compensate_x;
    case 27: return input_compensate_x + WorkBuffers::InputCorrectionStart(s, 2);
    case 28: return upper_limit_x + kRow * WorkBuffers::SecondLimitRow(s);
    case 29: return lower_limit_x + kRow * WorkBuffers::SecondLimitRow(s);
    case 30: return upper_limit_x + kRow * WorkBuffers::ThirdLimitRow(s);
    case 31: return lower_limit_x + kRow * WorkBuffers::ThirdLimitRow(s);
    default: return nullptr;  // 20, 21: written only; 26: unused
  }
}

// The buffer row that a code writes its points from (channel ch).
const int16_t* WriteSource(int code, int ch) {
  if (!WorkBuffersAllocated()) return nullptr;
  switch (code) {
    // These codes store what stands in the channel's upper limit row, not the buffer that
    // ReadTarget fills for them, so the curve must be placed there before the write.
    case 0: case 2: case 17: case 22: case 23: case 25:
      return upper_limit_x + kRow * ch;
    case 1: return co_out_curve;
    case 3: return lower_limit_x + kRow * ch;
    case 4: case 6: case 8: case 10: return upper_limit_x + kRow * ch;
    case 5: case 7: case 9: case 11: return lower_limit_x + kRow * ch;
    case 12: case 13: case 14: case 15: case 16: return demo_data + kRow * ch;
    case 18: return master_ref_test;
    case 19: return master_co_curve;
    case 20: return co_curve + kRow * ActiveSystem();
    case 21: return master_ref_curve;
    // Codes 24 and 27 have fixed rows, those of channels B and D, whatever ch is.
    case 24: return upper_limit_x + kRow * 1;
    case 27: return upper_limit_x + kRow * 3;
    case 28: return upper_limit_x + kRow * 8;
    case 29: return lower_limit_x + kRow * 8;
    case 30: return upper_limit_x + kRow * 9;
    case 31: return lower_limit_x + kRow * 9;
    default: return nullptr;
  }
}

// Codes whose stored points sit on the microphone's absolute scale on an SPL
// channel (the best-fit reference like the master curve).
bool SplShifted(int code) {
  // Codes 8 and 9 are left out: they are the limits of channel C, for which SplOffset gives 0
  // anyway.
  switch (code) {
    case 0: case 4: case 5: case 6: case 7: case 10: case 11:
    case 17: case 18: case 20: case 21: case 22:
    case 28: case 29: case 30: case 31:
      return true;
    default:
      return false;
  }
}

// The curve id of the edit scratch copy taken before an SPL curve is written
// (0: none).
int ScratchCurveId(int code) {
  switch (code) {
    case 0: case 4: case 6: case 10: case 17: case 22: return 1;
    case 5: case 7: case 11: return 2;
    case 28: return 20;
    case 29: return 21;
    case 30: return 22;
    case 31: return 23;
    // Codes 18, 20 and 21 are shifted as well but end here, so they are raised without a scratch
    // copy.
    default: return 0;
  }
}

// The level offset of an SPL channel of the selected system; 0 for other
// channels.
int SplOffset(int ch) {
  if (ch < 0 || ch >= kChannels || ch == 2) return 0;
  const int sel = ActiveSystem();
  if (g_ChLinLog[sel][ch] != 0 || g_ChSpl[sel][ch] != 1) return 0;
  // 80 dB span 4096 levels, or 51.2 levels per dB, and the fraction is cut off: 10 dB gives 512, 3
  // dB gives 153.
  return static_cast<int>(g_SplOffsetDb[sel][ch] * 4096.0 / 80.0);
}

// A point's text: decimal, at most 4 characters (the level is clamped first).
void PutPoint(char* at, int16_t value) {
  const int v = ClampLevel(value);
  char digits[4];
  int n = 0;
  int rest = v;
  // Digits come out last first and are turned round below, left-aligned: 75 becomes "75" and two
  // blanks. The loop runs at least once, so that 0 is stored as "0" and not as four blanks.
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  for (int i = 0; i < 4; ++i) at[i] = i < n ? digits[n - 1 - i] : ' ';
}

// A point read as a decimal integer like atoi over its 4 characters: leading
// blanks skipped, an optional sign, digits up to the first other character.
long ParsePoint(const char* p, size_t len) {
  size_t i = 0;
  while (i < len && p[i] == ' ') ++i;
  bool negative = false;
  if (i < len && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  // Text without digits gives 0. The blanks that PutPoint leaves after a short number end the
  // loop.
  long v = 0;
  for (; i < len && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return negative ? -v : v;
}

// 0 means that the key was found. A closed table gives -1, so callers that test for non-zero treat
// it like a missing record.
int SeekKey(const std::string& key) {
  if (g_dbCurve == nullptr) return -1;
  return d4seek(g_dbCurve, key);
}

}  // namespace

const char* CurvePrefix(int code) {
  if (code < 0 || code >= static_cast<int>(kPrefix.size())) return "";
  return kPrefix[code];
}

std::string CurveKey(int code, std::string_view name) {
  // The output correction has one fixed name, so its record is shared by all types and the
  // caller's name is ignored.
  if (code == kCurveCorrectOut) name = "CorrectOutA";
  return std::string(CurvePrefix(code)) + TypeKey(name);
}

// One shared set of hooks for the whole program. Both users test a hook before calling it, so a
// hook left unset is skipped.
CurveRecordHooks& GetCurveRecordHooks() {
  static CurveRecordHooks hooks;
  return hooks;
}

int ReadCurveRecord(std::string_view name, int s, int code) {
  if (!ValidSystem(s) || code < 0 || code > 31 || code == 26 || !WorkBuffersAllocated()) return 1;
  // The pulse always fills a whole row; other curves have as many points as the system's type,
  // limited to the row length.
  const int n = code == kCurveDemoPulse ? kRow : ClampPoints(g_Points[s]);
  const std::string key = CurveKey(code, name);
  if (SeekKey(key) != 0) {
    // A missing second or third limit must not leave the previous type's values in its row. Upper
    // rows get 0 and lower rows 4095, and the result is still 1.
    if (code >= 28 && code <= 31 && n > 0) {
      if (int16_t* row = ReadTarget(code, s)) {
        const int16_t empty = (code == 28 || code == 30) ? 0 : kMaxLevel;
        std::fill(row, row + n, empty);
      }
    }
    return 1;
  }
  if (code == kCurveCompressOut) {
    Field4* linLog = d4field(g_dbCurve, "LIN_LOG");
    Field4* max = d4field(g_dbCurve, "MAX");
    g_CompressOutLinLog[s] = static_cast<int16_t>(std::clamp(f4int(linLog), -32768, 32767));
    g_CompressOutMax[s] = static_cast<int16_t>(std::clamp(f4int(max), -32768, 32767));
  } else if (code >= 28 && code <= 31) {
    // The three-limit mode travels in LIN_LOG of these limit records, so reading one also sets the
    // mode of the system; a value other than 1 counts as off.
    g_ThreeLimit[s] = f4int(d4field(g_dbCurve, "LIN_LOG")) == 1 ? 1 : 0;
  }
  int16_t* row = ReadTarget(code, s);
  if (row == nullptr) return 0;  // 20, 21: found, nothing to store
  std::string text[kDataFields];
  // Fetches just the fields that hold points: with n = 120 these are DATA1 to DATA3. A field that
  // is absent leaves its text empty, and its points become 0.
  for (int f = 0; f * kPointsPerField < n; ++f) {
    Field4* field = d4field(g_dbCurve, kDataName[f]);
    if (field) text[f] = f4str(field);
  }
  for (int i = 0; i < n; ++i) {
    // Point 120 lies in text 2 at character 4 * 20 = 80.
    const std::string& t = text[i / kPointsPerField];
    const size_t at = 4 * static_cast<size_t>(i % kPointsPerField);
    // Characters beyond a shorter field read as blanks.
    const size_t len = at < t.size() ? std::min<size_t>(4, t.size() - at) : 0;
    row[i] = ClampLevel(len ? ParsePoint(t.data() + at, len) : 0);
  }
  return 0;
}

// The flags are cleared first and set again for each optional curve that is found. The eight
// channel limits are required: the first one missing ends the load with 1, before the input
// corrections, the further limits and the scale hook are reached, while buffers read up to then
// stay overwritten.
int ReadTypeCurves(std::string_view typeName, int s, int rangeMode) {
  if (!ValidSystem(s)) return 1;
  g_HasCompCurve[s] = 0;
  g_HasCompressOut[s] = 0;
  g_CRefCh[s] = 0;
  g_HasMasterData[s] = 0;
  g_HasMasterTest = 0;
  g_HasMasterComp[s] = 0;
  g_HasBestFitRef = 0;

  if (ReadCurveRecord(typeName, s, kCurveComp) == 0) g_HasCompCurve[s] = 1;
  if (ReadCurveRecord(typeName, s, kCurveMaster) == 0) g_HasMasterData[s] = 1;
  if (ReadCurveRecord(typeName, s, kCurveMasterTest) == 0) g_HasMasterTest = 1;
  if (ReadCurveRecord(typeName, s, kCurveMasterComp) == 0) g_HasMasterComp[s] = 1;
  // Read with system 0, so its length follows g_Points[0] even when s is another system.
  if (ReadCurveRecord(typeName, 0, kCurveBestFit) == 0) g_HasBestFitRef = 1;

  for (int code = 4; code <= 11; ++code) {
    if (ReadCurveRecord(typeName, s, code) != 0) return 1;
  }

  // The input corrections of the type go into the block of its own system,
  // where the input correction of that system takes them from.
  g_HasInputCorr[s][0] = g_HasInputCorr[s][1] = g_HasInputCorr[s][2] = 0;
  g_HasCorrectOut[0] = g_HasCorrectOut[1] = 0;
  if (ReadCurveRecord(typeName, s, kCurveInputCorrA) == 0) g_HasInputCorr[s][0] = 1;
  if (ReadCurveRecord(typeName, s, kCurveInputCorrB) == 0) g_HasInputCorr[s][1] = 1;
  if (ReadCurveRecord(typeName, s, kCurveCorrectOut) == 0) g_HasCorrectOut[0] = 1;
  if (ReadCurveRecord(typeName, s, kCurveInputCorrD) == 0) g_HasInputCorr[s][2] = 1;

  for (int code = 28; code <= 31; ++code) {
    if (ReadCurveRecord(typeName, s, code) != 0) g_ThreeLimit[s] = 0;
  }

  // Runs last, when the curves of the type are in their buffers.
  if (const auto& autoRange = GetCurveRecordHooks().autoRangeSplScale) autoRange(s, rangeMode);
  return 0;
}

// Replaces the record with this key or appends a new one. The point count, the compressor values
// and the three-limit flag are taken from system 0. Returns 0 on success and 1 on any failure.
int WriteCurveRecord(std::string_view name, int ch, int code) {
  if (g_dbCurve == nullptr || code < 0 || code > 31) return 1;
  // Codes that take their points from a channel's row need a channel A..D.
  const bool byChannel = (code >= 0 && code <= 17 && code != 1) || code == 22 || code == 23 || code == 25;
  // The demonstration codes write a row of demo_data, whose row 4 is the pulse.
  const bool demo = code >= kCurveDemoPulse && code <= kCurveDemoA + 3;
  const bool validChannel = ch >= 0 && ch < (demo ? 5 : kChannels);
  if (byChannel && !validChannel) return 1;
  // Codes with a fixed row ignore the channel, so an invalid one may be replaced by 0 here.
  const int16_t* source = WriteSource(code, validChannel ? ch : 0);
  if (source == nullptr) return 1;
  const int n = code == kCurveDemoPulse ? kRow : ClampPoints(g_Points[0]);

  // The stored copy: on an SPL channel raised by the display offset, so the
  // record holds the microphone's absolute scale; memory is left as it is.
  std::vector<int16_t> points(source, source + n);
  const int offset = SplShifted(code) ? SplOffset(ch) : 0;
  if (offset != 0) {
    const int id = ScratchCurveId(code);
    // The hook is called before the points are raised, and only for codes with a scratch id.
    if (const auto& copy = GetCurveRecordHooks().copyCurveToScratch; copy && id != 0) copy(id, ch);
    // Levels that pass the top are held there: 3800 with an offset of 512 would be 4312 and is
    // stored as 4095.
    for (int16_t& p : points) p = ClampLevel(static_cast<long>(p) + offset);
  }

  Field4* type = d4field(g_dbCurve, "TYPE");
  Field4* linLog = d4field(g_dbCurve, "LIN_LOG");
  Field4* max = d4field(g_dbCurve, "MAX");
  Field4* data[kDataFields];
  for (int f = 0; f < kDataFields; ++f) data[f] = d4field(g_dbCurve, kDataName[f]);
  // All fields are checked before the record is touched, so a table of another layout is refused
  // unchanged.
  if (!type || !linLog || !max || std::any_of(data, data + kDataFields, [](Field4* f) { return !f; })) return 1;
  // The compressor values must fit their fields before anything is assigned.
  if (code == kCurveCompressOut && (g_CompressOutLinLog[0] < 0 || g_CompressOutLinLog[0] > 9 ||
                                    g_CompressOutMax[0] < -999 || g_CompressOutMax[0] > 9999)) {
    return 1;
  }

  const std::string key = CurveKey(code, name);
  const int seek = d4seek(g_dbCurve, key);
  // A negative result is an error; a positive one only means that there is no such key yet, and a
  // new record is begun.
  if (seek < 0) return 1;
  const bool isNew = seek != 0;
  if (isNew && (d4appendStart(g_dbCurve, 0) != 0 || d4blank(g_dbCurve) != 0)) return 1;

  bool ok = f4assign(type, key) == 0;
  if (code == kCurveCompressOut) {
    ok = ok && f4assignInt(linLog, g_CompressOutLinLog[0]) == 0 && f4assignInt(max, g_CompressOutMax[0]) == 0;
  } else if (code >= 28 && code <= 31) {
    ok = ok && f4assign(linLog, g_ThreeLimit[0] == 1 ? "1" : "0") == 0 && f4assign(max, "    ") == 0;
  } else {
    ok = ok && f4assign(linLog, " ") == 0 && f4assign(max, "    ") == 0;
  }

  // Each used field gets its points; the rest of the last used field is
  // blank, fields beyond it are not touched.
  char line[kFieldChars];
  int field = 0;
  int used = 0;
  for (int i = 0; i < n && ok; ++i) {
    // A full field is stored only when a further point follows, and the assignment after the loop
    // stores the last one. With n = 120 the fields get 200, 200 and 80 characters; with n = 50 the
    // only store is the one after the loop.
    if (i > 0 && i % kPointsPerField == 0) {
      ok = f4assign(data[field], std::string_view(line, used)) == 0;
      ++field;
      used = 0;
    }
    PutPoint(line + used, points[i]);
    used += 4;
  }
  if (ok) ok = f4assign(data[field], std::string_view(line, used)) == 0;

  if (isNew) {
    if (!ok) {
      // Leave no half-made record behind: position away without appending.
      d4top(g_dbCurve);
      return 1;
    }
    return d4append(g_dbCurve) == 0 ? 0 : 1;
  }
  // A changed record is not flushed here; WriteLimitCurves does that once after its last record.
  return ok ? 0 : 1;
}

// Stops at the first failure, and records written before it stay changed.
int WriteLimitCurves() {
  for (int code = 4; code <= 11; ++code) {
    if (WriteCurveRecord(g_TypeName[0], (code - 4) / 2, code) != 0) return 1;
  }
  for (int code = 28; code <= 31; ++code) {
    // The points come from fixed rows; channel 0 is passed because the SPL offset of channel A
    // applies to these limits.
    if (WriteCurveRecord(g_TypeName[0], 0, code) != 0) return 1;
  }
  return d4flush(g_dbCurve) == 0 ? 0 : 1;
}

// Checks only the eight channel limits that ReadTypeCurves requires, not the second and third
// limits. A closed table also gives 1.
int CheckLimitCurvesPresent() {
  for (int code = 4; code <= 11; ++code) {
    if (SeekKey(CurveKey(code, g_TypeName[0])) != 0) return 1;
  }
  return 0;
}

int DeleteCurrentType() {
  if (g_dbSetup == nullptr || g_dbCurve == nullptr) return 1;
  const std::string name = TypeKey(g_TypeName[0]);
  if (d4seek(g_dbSetup, name) != 0) return 1;
  Field4* type = d4field(g_dbSetup, "TYPE");
  // The name is compared again with the record found, so that a different type is never deleted.
  if (type == nullptr || TypeKey(f4str(type)) != name) return 1;
  // d4delete only marks the record; packing removes it and the index is then rebuilt. The set-up
  // record goes before the curves, so a later return of 1 does not mean that the type is still
  // there.
  if (d4delete(g_dbSetup) != 0 || d4pack(g_dbSetup) != 0 || d4reindex(g_dbSetup) != 0) return 1;

  for (int code = 4; code <= 11; ++code) {
    // A limit curve that is not there is skipped. Curves with other codes stay in the table.
    if (SeekKey(CurveKey(code, name)) == 0 && d4delete(g_dbCurve) != 0) return 1;
  }
  return d4pack(g_dbCurve) == 0 && d4reindex(g_dbCurve) == 0 ? 0 : 1;
}

int DeleteCurveRecord(int code, std::string_view name) {
  const int seek = SeekKey(CurveKey(code, name));
  // Hands on the seek result, so the caller sees -1 for a closed table and another non-zero value
  // for a missing record.
  if (seek != 0) return seek;
  if (d4delete(g_dbCurve) != 0) return e4info;
  if (int rc = d4flush(g_dbCurve)) return rc;
  // The record is marked and the index rebuilt, but the table is not packed here, unlike in
  // DeleteCurrentType.
  return d4reindex(g_dbCurve);
}

// Clears only the flags and compressor values defined in this file; the work buffers, the tables
// and the hooks keep their contents.
void ResetCurveRecordState() {
  std::memset(g_HasCompCurve, 0, sizeof g_HasCompCurve);
  std::memset(g_HasMasterData, 0, sizeof g_HasMasterData);
  g_HasMasterTest = 0;
  std::memset(g_HasMasterComp, 0, sizeof g_HasMasterComp);
  g_HasBestFitRef = 0;
  std::memset(g_HasInputCorr, 0, sizeof g_HasInputCorr);
  std::memset(g_HasCorrectOut, 0, sizeof g_HasCorrectOut);
  std::memset(g_ThreeLimit, 0, sizeof g_ThreeLimit);
  std::memset(g_HasCompressOut, 0, sizeof g_HasCompressOut);
  std::memset(g_CompressOutLinLog, 0, sizeof g_CompressOutLinLog);
  std::memset(g_CompressOutMax, 0, sizeof g_CompressOutMax);
}
