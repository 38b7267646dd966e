#pragma once
// Curve records of the curve table ("O6CURVE.DBF"): the curves of a type
// (limits, compensation, master curves, best-fit reference, input and output
// corrections, second and third limits), the named tolerance curves and the
// demonstration curves.
//
// A record's key (TYPE, 14 characters) is a two-character prefix chosen by the
// curve code and a 12-character blank-padded name. Point i of a curve is held
// in field DATA(1 + i / 50) at characters 4 * (i mod 50) .. +3 as its decimal
// text, left-justified and blank-padded to 4 characters.
//
// Every function works on the open curve table g_dbCurve (and, for
// DeleteCurrentType, the set-up table g_dbSetup) and on the work buffers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/setup_arrays.h"

// Curve codes (0..31) that callers name.
enum CurveCode : int {
  kCurveComp = 0,           // dc: compensation curve, from the upper limit row
  kCurveCompressOut = 1,    // oc
  kCurveUpperTol = 2,       // au: upper tolerance curve (tolerance-curve name)
  kCurveLowerTol = 3,       // al
  kCurveUpperA = 4,         // ua, la, ub, lb, uc, lc, ud, ld = 4..11
  kCurveDemoPulse = 12,     // xp
  kCurveDemoA = 13,         // xa, xb, xc, xd = 13..16
  kCurveMaster = 17,        // ma, from the upper limit row
  kCurveMasterTest = 18,    // ml
  kCurveMasterComp = 19,    // mc
  kCurveCompItself = 20,    // dc, from co_curve
  kCurveMasterItself = 21,  // ma, from master_ref_curve
  kCurveBestFit = 22,       // bm
  kCurveInputCorrA = 23,    // ca
  kCurveInputCorrB = 24,    // cb
  kCurveCorrectOut = 25,    // c0 + "CorrectOutA"
  kCurveInputCorrD = 27,    // cd
  kCurveSecondUpper = 28,   // 2u
  kCurveSecondLower = 29,   // 2l
  kCurveThirdUpper = 30,    // 3u
  kCurveThirdLower = 31,    // 3l
};

// The two-character key prefix of a code ("" for an unused code).
const char* CurvePrefix(int code);
// The 14-character key of a record: prefix + name cut or blank-padded to 12
// ("c0CorrectOutA " for code 25, whatever the name).
std::string CurveKey(int code, std::string_view name);

// Presence flags (1 = present), set by ReadTypeCurves.
extern int16_t g_HasCompCurve[kSystems];
extern int16_t g_HasMasterData[kSystems];
extern int16_t g_HasMasterTest;
extern int16_t g_HasMasterComp[kSystems];
extern int16_t g_HasBestFitRef;
extern int16_t g_HasInputCorr[kSystems][3];  // channels A, B, D
extern int16_t g_HasCorrectOut[2];           // element 0 only
extern int16_t g_ThreeLimit[kSystems];       // three-limit mode of the type
extern int16_t g_HasCompressOut[kSystems];
// The compress-output record's LIN_LOG (detector) and MAX (level in 0.1 dB).
extern int16_t g_CompressOutLinLog[kSystems];
extern int16_t g_CompressOutMax[kSystems];

// Services of the layers above. Each is empty until the program installs it;
// an empty one is skipped.
struct CurveRecordHooks {
  // Keeps the displayed trace of a curve (curve id 1 upper, 2 lower, 20..23
  // the second and third limits) of a channel in the edit scratch buffer;
  // called before an SPL curve is written.
  std::function<void(int curveId, int ch)> copyCurveToScratch;
  // The automatic SPL display range of test system s after its curves were
  // read (mode as ReadTypeCurves was given it).
  std::function<void(int s, int mode)> autoRangeSplScale;
};
CurveRecordHooks& GetCurveRecordHooks();

// Reads one record into the code's buffer row of test system s (g_Points[s]
// points, 250 for code 12). Points are clamped to 0..4095. 0 = found and read;
// 1 = not found (codes 28..31 then fill their row with the empty envelope:
// 0 for the upper, 4095 for the lower limits), an unused code, or no table.
int ReadCurveRecord(std::string_view name, int s, int code);

// Reads all curves of a type into the buffers of s and sets the presence
// flags. 0 = read; 1 = one of the eight channel limit records is missing
// (nothing after the limits is read then).
int ReadTypeCurves(std::string_view typeName, int s, int rangeMode);

// Writes one record of g_Points[0] points from the code's source row (channel
// ch), replacing the record of the same key or appending a new one; not
// flushed. On an SPL channel the stored points are raised by its display
// offset, and memory keeps the curve as it was. 0 = written; 1 = not.
int WriteCurveRecord(std::string_view name, int ch, int code);

// Writes the eight channel limits and the second and third limits of
// g_TypeName[0], then flushes. 1 at the first failure.
int WriteLimitCurves();

// 0 when the eight channel limit records of g_TypeName[0] exist, 1 at the
// first missing one.
int CheckLimitCurvesPresent();

// Deletes the set-up record of g_TypeName[0] and its eight channel limit
// records (the type's other curve records stay). 1 = the type is not in the
// set-up table (nothing deleted) or the tables could not be packed; 0 = done.
int DeleteCurrentType();

// Deletes the record of that key and reindexes: the seek result when it is
// not found, else the reindex result (0 = done).
int DeleteCurveRecord(int code, std::string_view name);

// Program-start values: every flag 0.
void ResetCurveRecordState();
