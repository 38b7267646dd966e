/*
 * Converts one type's set-up record to and from the set-up arrays, driven by a single table of
 * rows. A row names a field, gives its type and width, and points to the functions that read it
 * into the arrays and turn the arrays into text. The same rows supply the field list for creating
 * the table, so their order is the record layout. Reading walks the rows and then chooses the
 * input range of channel C again; writing first collects the text of the written fields and only
 * then touches the record. Reading can fill either test system, while writing and the defaults for
 * a new type work on system 0 alone.
 */
#include "data/setup_record.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/work_buffers.h"

namespace {

// Channel indexes as compile-time constants, because the read and write templates take the channel
// as a template argument.
constexpr int kA = 0, kB = 1, kC = 2, kD = 3;

// Reads a field into the arrays of system s; the field is null when the table
// lacks it (an older layout).
using ReadFn = void (*)(Field4* field, int s);
// The text to store from system 0; none when the value cannot be stored.
using WriteFn = std::optional<std::string> (*)();

// Plain function pointers, so the lambdas in the rows cannot capture anything; the system comes in
// as an argument. A row with both pointers null still reserves its field when the table is
// created, but its content is neither loaded nor changed.
struct Row {
  const char* name;
  char type;
  int len;
  ReadFn read;    // null: not read
  WriteFn write;  // null: not written
};

// Limits before narrowing, so that a stored 40000 becomes 32767 instead of wrapping to a negative
// number.
int16_t ToI16(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// The missing value stands in only for a null field, not for a field that exists and holds zero.
long Num(Field4* f, long missing = 0) { return f ? f4long(f) : missing; }

// The 32 bytes hold the longest 64-bit number, 20 characters with its sign, so the conversion
// cannot run out of room and its error code needs no check.
std::string NumText(long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Hundredths of a factor, rounded to the nearest whole number, so that a
// stored value survives any number of reads and writes.
std::optional<long long> Hundredths(double v) {
  // The product is often just below the whole number: 1.15 * 100 gives 114.99999999999999. Cutting
  // it off would store 114 and lose a hundredth with each load and save; llround gives 115.
  const double x = v * 100.0;
  // Refuses NaN, infinity and huge values first, because llround has no defined result for a
  // number that does not fit in a long long.
  if (!std::isfinite(x) || std::fabs(x) > 1e15) return std::nullopt;
  return std::llround(x);
}

// Looks at no more than max characters, so a text array that has lost its terminating zero is not
// read past that bound.
std::string Bounded(const char* text, size_t max) { return std::string(text, strnlen(text, max)); }

// Cuts the text to fit and terminates it in all cases. dstSize must be at least 1, since dstSize -
// 1 would otherwise wrap around to a huge length.
void CopyText(char* dst, size_t dstSize, const std::string& text) {
  const size_t n = std::min(text.size(), dstSize - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

// The buffer has one byte more than the field for the terminating zero, and the returned text ends
// at the first zero byte. A field the table lacks gives an empty text, so the text readers need no
// null test of their own.
std::string FieldText(Field4* f, unsigned max) {
  if (!f) return {};
  std::vector<char> buf(max + 1);
  f4ncpy(f, buf.data(), max + 1);
  return std::string(buf.data());
}

// -- plain values ------------------------------------------------------------

template <int16_t (&A)[kSystems], int Missing = 0>
void ReadPlain(Field4* f, int s) {
  // The array is a template argument, so each use in the rows is a separate function with the
  // plain ReadFn signature. Missing is what a table without the field yields, for instance -1 for
  // PULS_START.
  A[s] = ToI16(Num(f, Missing));
}
template <int16_t (&A)[kSystems]>
std::optional<std::string> WritePlain() {
  // Index 0 is fixed: what was read into system 1 is never stored from there.
  return NumText(A[0]);
}
template <int16_t (&A)[kSystems][kChannels], int C, int Missing = 0>
void ReadCh(Field4* f, int s) {
  // Works like ReadPlain, with the channel fixed at compile time as well.
  A[s][C] = ToI16(Num(f, Missing));
}
template <int16_t (&A)[kSystems][kChannels], int C>
std::optional<std::string> WriteCh() {
  return NumText(A[0][C]);
}

// -- conversions ---------------------------------------------------------------

// LIN_LOG of channels A, B, D: 2 is a logarithmic SPL channel.
template <int C>
void ReadLinLog(Field4* f, int s) {
  // One stored digit feeds two arrays. A stored 2 gives detector 0 with the SPL flag 1; a stored 1
  // gives detector 1 with the flag 0. The flag is set in both cases, so it cannot linger from the
  // type loaded before.
  const int16_t v = ToI16(Num(f));
  g_ChLinLog[s][C] = v == 2 ? 0 : v;
  g_ChSpl[s][C] = v == 2 ? 1 : 0;
}
template <int C>
std::optional<std::string> WriteLinLog() {
  // Reverses ReadLinLog: only detector 0 together with SPL flag 1 becomes 2. With any other
  // detector the flag is not stored, so a detector of 1 is written as 1 whatever the flag says.
  return NumText(g_ChLinLog[0][C] == 0 && g_ChSpl[0][C] == 1 ? 2 : g_ChLinLog[0][C]);
}

// MUX: the digit d is held as the input code d + 10.
template <int C>
void ReadMux(Field4* f, int s) {
  // Limited before the addition so that a damaged field cannot overflow it. The digit 0, or a
  // missing field, becomes code 10, the unassigned input.
  const long d = std::clamp<long>(Num(f), -100, 100);
  long x = d + 10;
  if (C == kB) {
    // Channel B stops at code 12: the digits 1 and 2 give 11 and 12, and a larger one such as 5
    // also ends at 12.
    if (x > 12) x = 12;
  } else if (C == kC) {
    // Channel C has a gap in its codes: digit 3 gives 13, but digit 4 gives 21 and digit 5 gives
    // 22. WriteMux closes the same gap, so both must change together.
    if (x > 13) x = d + 17;
  } else if (x > 12) {
    // Channels A and D fall back to code 11 for a digit above 2, unlike channel B, which keeps its
    // highest code.
    x = 11;
  }
  g_ChMux[s][C] = ToI16(x);
}
template <int C>
std::optional<std::string> WriteMux() {
  long x = g_ChMux[0][C];
  // 0 and 10 are an unassigned input and are stored as 0.
  if (x <= 10) return NumText(0);
  // Undoes the offset of ReadMux and then the gap of channel C. Code 12 becomes 2; code 21 becomes
  // 11, which is above 3, and then 4.
  x -= 10;
  if (x > 3) x -= 7;
  return NumText(x);
}

template <int C>
void ReadFbw(Field4* f, int s) {
  // The field holds whole hundredths, so a stored 150 gives 1.5. A table without the field gives
  // 0.0.
  g_FilterFbw[s][C] = static_cast<double>(Num(f)) * 0.01;
}
template <int C>
std::optional<std::string> WriteFbw() {
  // A factor that is not finite, or too large, yields no text, and WriteSetupRecord then refuses
  // the whole record.
  auto h = Hundredths(g_FilterFbw[0][C]);
  if (!h) return std::nullopt;
  return NumText(*h);
}

template <int C>
void ReadHar(Field4* f, int s) {
  // A value outside 0 to 12 is replaced by 5, not by the nearest limit. A missing field counts as
  // 0, which is in range and stays 0.
  const long v = Num(f);
  g_FilterHar[s][C] = (v < 0 || v > 12) ? 5 : static_cast<int16_t>(v);
}

// -- texts ---------------------------------------------------------------------

template <char (&A)[kSystems][kTypeNameLen + 1]>
void ReadName(Field4* f, int s) {
  // TypeKey pads to exactly 12 characters, which fill the 13-byte array together with the
  // terminating zero. An empty or missing field therefore ends up as 12 blanks, not as an empty
  // string.
  CopyText(A[s], sizeof A[s], TypeKey(FieldText(f, kTypeNameLen)));
}
template <char (&A)[kSystems][kTypeNameLen + 1]>
std::optional<std::string> WriteName() {
  // Hands over the name as it stands, without padding, whereas the TYPE row stores the padded
  // TypeKey form that the seeks look for.
  return Bounded(A[0], kTypeNameLen);
}

template <char (&A)[kSystems][260]>
void ReadFolder(Field4* f, int s) {
  // Reads at most 254 characters and stores the trimmed folder, so a bare drive in the record
  // arrives in the array as an empty text.
  CopyText(A[s], sizeof A[s], TrimTypeFolder(FieldText(f, 254)));
}
template <char (&A)[kSystems][260]>
std::optional<std::string> WriteLongText() {
  return Bounded(A[0], 259);
}

// clang-format off
const std::vector<Row>& Rows() {
  // The row order is the field order of a newly created table, and a row's width also limits what
  // WriteSetupRecord accepts in a table made from it. Reading and writing find fields by name, so
  // they do not depend on the position in an existing table. C_GAIN has neither function: that
  // gain comes from the software configuration file and holds for both systems.
  static const std::vector<Row> rows = {
    {"TYPE", 'C', 12, ReadName<g_TypeName>, [] { return std::optional(TypeKey(g_TypeName[0])); }},
    {"MEMO", 'C', 27,
     [](Field4* f, int s) { CopyText(g_Memo[s], sizeof g_Memo[s], FieldText(f, 27)); },
     [] { return std::optional(Bounded(g_Memo[0], 27)); }},
    {"POINT", 'N', 3,
     [](Field4* f, int s) {
       // Keeps the number of points between 10 and 250. A missing field counts as 0 and thus gives
       // 10.
       long v = Num(f);
       if (v > 250) v = 250;
       if (v < 10) v = 10;
       g_Points[s] = ToI16(v);
     }, WritePlain<g_Points>},
    {"START_FREQ", 'N', 5,
     [](Field4* f, int s) { g_StartFreq[s] = ToI16(std::max(Num(f), 20L)); }, WritePlain<g_StartFreq>},
    {"END_FREQ", 'N', 5,
     [](Field4* f, int s) { g_EndFreq[s] = ToI16(std::min(Num(f), 30000L)); }, WritePlain<g_EndFreq>},
    {"SWEEP_TIME", 'N', 3,
     [](Field4* f, int s) {
       // Zero, negative or missing gives 42, which differs from the 30 that SetDefaultSetup gives
       // a new type.
       const long v = Num(f);
       g_SweepTime[s] = v < 1 ? 42 : ToI16(v);
     }, WritePlain<g_SweepTime>},
    {"DELAY_TIME", 'N', 4, ReadPlain<g_DelayTime>, WritePlain<g_DelayTime>},
    {"OUT_LEVEL", 'N', 3, nullptr, [] { return std::optional(NumText(g_OutLevel2[0] / 10)); }},
    {"OUT_LEVEL2", 'N', 4, ReadPlain<g_OutLevel2>, WritePlain<g_OutLevel2>},
    {"OUT_CH", 'N', 1, nullptr, [] { return std::optional(std::string("0")); }},

    {"A_VALID", 'N', 1, ReadCh<g_ChValid, kA>, WriteCh<g_ChValid, kA>},
    {"A_GAIN", 'N', 3, ReadCh<g_ChGain, kA>, WriteCh<g_ChGain, kA>},
    {"A_LIN_LOG", 'N', 1, ReadLinLog<kA>, WriteLinLog<kA>},
    {"A_THAU", 'N', 1, ReadCh<g_ChThau, kA>, WriteCh<g_ChThau, kA>},
    {"A_PRIM_SEC", 'N', 1, ReadCh<g_ChPrimSec, kA>, WriteCh<g_ChPrimSec, kA>},
    {"A_FILTER", 'N', 1, ReadCh<g_ChFilter, kA>, WriteCh<g_ChFilter, kA>},
    {"A_MUX", 'N', 1, ReadMux<kA>, WriteMux<kA>},
    {"A_DISP_R", 'N', 1, ReadCh<g_ChDispR, kA>, WriteCh<g_ChDispR, kA>},
    {"A_DISP_WIN", 'N', 1, ReadCh<g_ChDispWin, kA>, WriteCh<g_ChDispWin, kA>},

    {"B_VALID", 'N', 1, ReadCh<g_ChValid, kB>, WriteCh<g_ChValid, kB>},
    {"B_GAIN", 'N', 3, ReadCh<g_ChGain, kB>, WriteCh<g_ChGain, kB>},
    {"B_LIN_LOG", 'N', 1, ReadLinLog<kB>, WriteLinLog<kB>},
    {"B_THAU", 'N', 1, ReadCh<g_ChThau, kB>, WriteCh<g_ChThau, kB>},
    {"B_PRIM_SEC", 'N', 1, ReadCh<g_ChPrimSec, kB>, WriteCh<g_ChPrimSec, kB>},
    {"B_FILTER", 'N', 1, ReadCh<g_ChFilter, kB>, WriteCh<g_ChFilter, kB>},
    {"B_MUX", 'N', 1, ReadMux<kB>, WriteMux<kB>},
    {"B_DISP_R", 'N', 1, ReadCh<g_ChDispR, kB>, WriteCh<g_ChDispR, kB>},
    {"B_DISP_WIN", 'N', 1, ReadCh<g_ChDispWin, kB>, WriteCh<g_ChDispWin, kB>},

    // Bit 0: channel C on; bit 1: channel C measures current.
    {"C_VALID", 'N', 1,
     [](Field4* f, int s) {
       // A stored 3 switches channel C on and selects current; a stored 1 switches it on with
       // voltage. The on bit goes to the given system, but g_CurrentMode exists only once, so
       // loading either system replaces it.
       const long v = Num(f);
       g_ChValid[s][kC] = static_cast<int16_t>(v & 1);
       g_CurrentMode = static_cast<int32_t>((v >> 1) & 1);
     },
     [] { return std::optional(NumText(g_ChValid[0][kC] + 2LL * g_CurrentMode)); }},
    {"C_GAIN", 'N', 3, nullptr, nullptr},
    // Channel C is never an SPL channel: its value is the detector as stored.
    {"C_LIN_LOG", 'N', 1, ReadCh<g_ChLinLog, kC>, WriteCh<g_ChLinLog, kC>},
    {"C_THAU", 'N', 1, ReadCh<g_ChThau, kC>, WriteCh<g_ChThau, kC>},
    {"C_PRIM_SEC", 'N', 1, ReadCh<g_ChPrimSec, kC>, WriteCh<g_ChPrimSec, kC>},
    {"C_FILTER", 'N', 1, ReadCh<g_ChFilter, kC>, WriteCh<g_ChFilter, kC>},
    {"C_MUX", 'N', 1, ReadMux<kC>, WriteMux<kC>},
    {"C_DISP_R", 'N', 1, ReadCh<g_ChDispR, kC>, WriteCh<g_ChDispR, kC>},
    {"C_DISP_WIN", 'N', 1, ReadCh<g_ChDispWin, kC>, WriteCh<g_ChDispWin, kC>},

    {"D_VALID", 'N', 1, ReadCh<g_ChValid, kD>, WriteCh<g_ChValid, kD>},
    {"D_GAIN", 'N', 3, ReadCh<g_ChGain, kD>, WriteCh<g_ChGain, kD>},
    {"D_LIN_LOG", 'N', 1, ReadLinLog<kD>, WriteLinLog<kD>},
    {"D_THAU", 'N', 1, ReadCh<g_ChThau, kD>, WriteCh<g_ChThau, kD>},
    {"D_PRIM_SEC", 'N', 1, ReadCh<g_ChPrimSec, kD>, WriteCh<g_ChPrimSec, kD>},
    {"D_FILTER", 'N', 1, ReadCh<g_ChFilter, kD>, WriteCh<g_ChFilter, kD>},
    {"D_MUX", 'N', 1, ReadMux<kD>, WriteMux<kD>},
    {"D_DISP_R", 'N', 1, ReadCh<g_ChDispR, kD>, WriteCh<g_ChDispR, kD>},
    {"D_DISP_WIN", 'N', 1, ReadCh<g_ChDispWin, kD>, WriteCh<g_ChDispWin, kD>},

    {"F1_TYPE", 'N', 1, ReadCh<g_FilterType, kA>, WriteCh<g_FilterType, kA>},
    {"F1_HAR", 'N', 2, ReadHar<kA>, WriteCh<g_FilterHar, kA>},
    {"F1_FBW", 'N', 7, ReadFbw<kA>, WriteFbw<kA>},
    {"F2_TYPE", 'N', 1, ReadCh<g_FilterType, kB>, WriteCh<g_FilterType, kB>},
    {"F2_HAR", 'N', 2, ReadHar<kB>, WriteCh<g_FilterHar, kB>},
    {"F2_FBW", 'N', 7, ReadFbw<kB>, WriteFbw<kB>},
    {"F3_TYPE", 'N', 1, ReadCh<g_FilterType, kC>, WriteCh<g_FilterType, kC>},
    {"F3_HAR", 'N', 2, ReadHar<kC>, WriteCh<g_FilterHar, kC>},
    {"F3_FBW", 'N', 7, ReadFbw<kC>, WriteFbw<kC>},
    {"F4_TYPE", 'N', 1, ReadCh<g_FilterType, kD>, WriteCh<g_FilterType, kD>},
    {"F4_HAR", 'N', 2, ReadHar<kD>, WriteCh<g_FilterHar, kD>},
    {"F4_FBW", 'N', 7, ReadFbw<kD>, WriteFbw<kD>},

    {"PULS_ON", 'N', 1, ReadPlain<g_PulsOn>, WritePlain<g_PulsOn>},
    {"PULS_FREQ", 'N', 1, ReadPlain<g_PulsFreq>, WritePlain<g_PulsFreq>},
    {"PULS_PP", 'N', 1, ReadPlain<g_PulsPp>, WritePlain<g_PulsPp>},
    {"PULS_POS", 'N', 1, nullptr, nullptr},
    {"D_SMOOTH_A", 'N', 1, ReadCh<g_DSmooth, kA>, WriteCh<g_DSmooth, kA>},
    {"D_SMOOTH_B", 'N', 1, ReadCh<g_DSmooth, kB>, WriteCh<g_DSmooth, kB>},
    {"D_SMOOTH_C", 'N', 1, ReadCh<g_DSmooth, kC>, WriteCh<g_DSmooth, kC>},
    {"D_SMOOTHC2", 'N', 1, nullptr, nullptr},
    {"D_SMOOTH_D", 'N', 1, ReadCh<g_DSmooth, kD>, WriteCh<g_DSmooth, kD>},
    {"R_SMOOTH_A", 'N', 1, ReadCh<g_RSmooth, kA>, WriteCh<g_RSmooth, kA>},
    {"R_SMOOTH_B", 'N', 1, ReadCh<g_RSmooth, kB>, WriteCh<g_RSmooth, kB>},
    {"R_SMOOTH_C", 'N', 1, ReadCh<g_RSmooth, kC>, WriteCh<g_RSmooth, kC>},
    {"R_SMOOTHC2", 'N', 1, nullptr, nullptr},
    {"R_SMOOTH_D", 'N', 1, ReadCh<g_RSmooth, kD>, WriteCh<g_RSmooth, kD>},
    {"FREQ_MOVE", 'N', 1, ReadPlain<g_FreqMove>, WritePlain<g_FreqMove>},
    {"SEN_FREQ", 'N', 5, ReadPlain<g_SenFreq>, WritePlain<g_SenFreq>},
    {"RES_START", 'N', 3, ReadPlain<g_ResStart>, WritePlain<g_ResStart>},
    {"RES_END", 'N', 3, ReadPlain<g_ResEnd>, WritePlain<g_ResEnd>},
    {"F_VALUE", 'N', 5, ReadPlain<g_FValue>, WritePlain<g_FValue>},
    {"F_TOL", 'N', 3, ReadPlain<g_FTol>, WritePlain<g_FTol>},
    {"CHAIN", 'C', 12, ReadName<g_ChainType>, WriteName<g_ChainType>},
    {"C_REF_CH", 'N', 1, ReadPlain<g_CRefCh>, WritePlain<g_CRefCh>},
    {"F2_DISP", 'N', 1, ReadPlain<g_F2Disp>, WritePlain<g_F2Disp>},
    {"F3_DISP", 'N', 1, nullptr, nullptr},
    {"F4_DISP", 'N', 1, ReadPlain<g_F4Disp>, WritePlain<g_F4Disp>},
    {"F_LIMIT", 'N', 1, ReadPlain<g_FLimit>, WritePlain<g_FLimit>},
    {"SPL_GAIN_A", 'N', 2, ReadCh<g_SplGain, kA>, WriteCh<g_SplGain, kA>},
    {"SPL_GAIN_B", 'N', 2, ReadCh<g_SplGain, kB>, WriteCh<g_SplGain, kB>},
    {"SPL_GAIN_D", 'N', 2, ReadCh<g_SplGain, kD>, WriteCh<g_SplGain, kD>},
    {"SPL_OLD_A", 'N', 5, ReadCh<g_SplOld, kA>, WriteCh<g_SplOld, kA>},
    {"SPL_OLD_B", 'N', 5, ReadCh<g_SplOld, kB>, WriteCh<g_SplOld, kB>},
    {"SPL_OLD_D", 'N', 5, ReadCh<g_SplOld, kD>, WriteCh<g_SplOld, kD>},
    {"LOUDNESS", 'N', 1, ReadPlain<g_Loudness>, WritePlain<g_Loudness>},
    {"LOUD_REF", 'N', 5, ReadPlain<g_LoudRef>, WritePlain<g_LoudRef>},
    {"LOUD_TEST", 'N', 3, ReadPlain<g_LoudTest>, WritePlain<g_LoudTest>},

    // From here on a table of an older layout may lack the field.
    {"PULS_START", 'N', 3, ReadPlain<g_PulsStart, -1>, WritePlain<g_PulsStart>},
    {"PULS_END", 'N', 3, ReadPlain<g_PulsEnd, -1>, WritePlain<g_PulsEnd>},
    {"IO_8_15", 'N', 3, nullptr, nullptr},
    {"FAVE_START", 'N', 3, nullptr, nullptr},
    {"FAVE_END", 'N', 3, nullptr, nullptr},
    {"FAVE_REF", 'N', 4, nullptr, nullptr},
    {"F2_GAIN", 'N', 1, ReadPlain<g_F2Gain>, WritePlain<g_F2Gain>},
    {"F3_GAIN", 'N', 1, nullptr, nullptr},
    {"F4_GAIN", 'N', 1, ReadPlain<g_F4Gain>, WritePlain<g_F4Gain>},
    {"HELP_FILE", 'C', 254,
     [](Field4* f, int s) { CopyText(g_HelpFile[s], sizeof g_HelpFile[s], TrimHelpFile(FieldText(f, 254))); },
     WriteLongText<g_HelpFile>},
    {"Q_HIGH", 'N', 5, ReadPlain<g_QHigh>, WritePlain<g_QHigh>},
    {"Q_LOW", 'N', 5, ReadPlain<g_QLow>, WritePlain<g_QLow>},
    {"Q_TYPE", 'N', 1, ReadPlain<g_QType>, WritePlain<g_QType>},
    {"Q_RE", 'N', 7,
     [](Field4* f, int s) {
       // A table without the field gives 1.0, while a stored zero gives 0.01, so the missing field
       // has to be told apart before f4long is called.
       if (!f) {
         g_QRe[s] = 1.0;
         return;
       }
       // Stored in hundredths: 250 gives 2.5. Zero is raised to the smallest step, 0.01.
       const long v = f4long(f);
       g_QRe[s] = v == 0 ? 0.01 : static_cast<double>(v) * 0.01;
     },
     []() -> std::optional<std::string> {
       // Never stores less than 1. The 0.0 that SetDefaultSetup gives a new type is therefore
       // written as 1 and comes back as 0.01 after loading.
       auto h = Hundredths(g_QRe[0]);
       if (!h) return std::nullopt;
       return NumText(std::max<long long>(*h, 1));
     }},
    {"F_HIGH", 'N', 5, ReadPlain<g_FHigh>, WritePlain<g_FHigh>},
    {"F_LOW", 'N', 5, ReadPlain<g_FLow>, WritePlain<g_FLow>},
    {"MOVE_CUR_A", 'N', 5, ReadCh<g_MoveCur, kA>, WriteCh<g_MoveCur, kA>},
    {"MOVE_CUR_B", 'N', 5, ReadCh<g_MoveCur, kB>, WriteCh<g_MoveCur, kB>},
    {"MOVE_CUR_C", 'N', 5, ReadCh<g_MoveCur, kC>, WriteCh<g_MoveCur, kC>},
    {"MOVE_CUR_D", 'N', 5, ReadCh<g_MoveCur, kD>, WriteCh<g_MoveCur, kD>},
    {"SAVE", 'N', 1,
     [](Field4* f, int s) {
       // The valid values are 0 to 7; anything outside loads as 0, with no flag set.
       const long v = Num(f);
       g_SaveFlags[s] = (v < 0 || v > 7) ? 0 : static_cast<int16_t>(v);
     },
     [] {
       // Corrects the array itself and not just the stored text. The correction remains even if
       // WriteSetupRecord then refuses the record because of another field.
       if (g_SaveFlags[0] < 0 || g_SaveFlags[0] > 7) g_SaveFlags[0] = 0;
       return std::optional(NumText(g_SaveFlags[0]));
     }},
    {"DAT_PATH", 'C', 254, ReadFolder<g_DatPath>, WriteLongText<g_DatPath>},
    {"STAT_PATH", 'C', 254, ReadFolder<g_StatPath>, WriteLongText<g_StatPath>},
    {"AVE_HIGH", 'N', 7, nullptr, nullptr},
    {"AVE_LOW", 'N', 7, nullptr, nullptr},
    // Never read or written: a loaded type always sweeps forward.
    {"SWEEP_REV", 'N', 1, [](Field4*, int s) { g_SweepRev[s] = 0; }, nullptr},
    {"EBP_HIGH", 'N', 5, nullptr, nullptr},
    {"EBP_LOW", 'N', 5, nullptr, nullptr},
    {"EBP_TYPE", 'N', 1, nullptr, nullptr},
    {"CUR_GAIN", 'N', 1,
     [](Field4* f, int) { g_CurGain = static_cast<int32_t>(std::clamp<long>(Num(f), INT32_MIN, INT32_MAX)); },
     [] { return std::optional(NumText(g_CurGain)); }},
  };
  return rows;
}
// clang-format on

}  // namespace

// Copies the layout out of the rows once, on the first call. The last value is 0 for each field:
// fractional settings such as F1_FBW and Q_RE are kept as whole hundredths.
const std::vector<Field4Info>& SetupTableFields() {
  static const std::vector<Field4Info> fields = [] {
    std::vector<Field4Info> v;
    for (const Row& r : Rows()) v.push_back({r.name, r.type, r.len, 0});
    return v;
  }();
  return fields;
}

// There is one shared object, created on first use. Hooks are installed by assigning to its
// members through the returned reference.
SetupRecordHooks& GetSetupRecordHooks() {
  static SetupRecordHooks hooks;
  return hooks;
}

// The cut at a zero comes before the cut at 12, because a view may span a whole array including
// bytes behind its terminator. "SPK" becomes SPK with nine blanks; a name of 14 characters keeps
// its first 12, so two names that differ only after those share one record.
std::string TypeKey(std::string_view name) {
  const size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);
  std::string key(name.substr(0, kTypeNameLen));
  key.resize(kTypeNameLen, ' ');
  return key;
}

std::string TrimTypeFolder(std::string_view stored) {
  // Applies the field width of 254 to texts that do not come from the record as well.
  stored = stored.substr(0, std::min<size_t>(stored.size(), 254));
  size_t end = 0;
  for (; end < stored.size(); ++end) {
    const char c = stored[end];
    if (c == '`') break;
    // A single blank inside a folder name is kept, so "MY DATA  OLD" gives "MY DATA". The test for
    // the last position comes first and keeps stored[end + 1] inside the text.
    if (c == ' ' && (end + 1 == stored.size() || stored[end + 1] == ' ')) break;
  }
  std::string text(stored.substr(0, end));
  // Empty, or a drive letter alone: the type has no folder of its own.
  const bool bareDrive = text.size() == 2 && text[1] == ':' &&
                         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  // The scan can leave a text of blanks only: a blank followed by a grave accent stops at the
  // accent and leaves one blank. That also counts as not set.
  if (bareDrive || text.find_first_not_of(' ') == std::string::npos) return {};
  return text;
}

std::string TrimHelpFile(std::string_view stored) {
  // Starting at the last point keeps blanks in the name itself: "MY HELP.TXT   " gives "MY
  // HELP.TXT". Without a point the search starts at the front, and "MY HELP" gives "MY". If no
  // blank follows, the text is kept whole.
  const size_t point = stored.rfind('.');
  const size_t from = point == std::string_view::npos ? 0 : point;
  const size_t blank = stored.find(' ', from);
  return std::string(stored.substr(0, blank));
}

int16_t ReadSetupRecord(Data4* table, int system) {
  if (!table || system < 0 || system >= kSystems) return 1;
  // A position below 1 or behind the last record is not a record; without this test the arrays
  // would be filled from whatever the record buffer holds.
  const long recNo = d4recNoLow(table);
  if (recNo < 1 || recNo > d4recCount(table)) return 1;
  for (const Row& r : Rows()) {
    // The function is called even when d4field finds nothing. The null field makes it set its
    // substitute value, so no setting of the previously loaded type survives in a field it reads.
    if (r.read) r.read(d4field(table, r.name), system);
  }
  const SetupRecordHooks& hooks = GetSetupRecordHooks();
  // Must follow the loop, because the C_VALID row has only then set g_CurrentMode and the channel
  // flag. If the matching hook is not installed, g_RangeC keeps its value.
  if (g_HwRanges == 1 && g_ChValid[0][kC] != 0) {
    const auto& select = g_CurrentMode == 1 ? hooks.selectImpedanceRangeCurrent : hooks.selectImpedanceRangeVoltage;
    if (select) g_RangeC = select();
  }
  return 0;
}

int16_t SeekAndReadSetup(Data4* table, std::string_view typeName, int system) {
  if (!table || system < 0 || system >= kSystems) return 1;
  // An empty table is answered with 7 before any seek is made.
  if (d4recCount(table) <= 0) return 7;
  const int rc = d4seek(table, TypeKey(typeName));
  if (rc < 0) return 1;
  // Any other result than an exact hit counts as not found. ReadSetupRecord has not run yet, so
  // the arrays still hold the earlier type.
  if (rc != 0) return 7;
  return ReadSetupRecord(table, system);
}

// Works in two passes. The first turns the arrays into text and can refuse; the second finds or
// appends the record and assigns the collected texts.
int16_t WriteSetupRecord(Data4* table) {
  if (!table) return 1;
  struct Value {
    Field4* field;
    std::string text;
  };
  std::vector<Value> values;
  for (const Row& r : Rows()) {
    // Fields without a write function keep their content in an existing record.
    if (!r.write) continue;
    Field4* f = d4field(table, r.name);
    std::optional<std::string> text = r.write();
    if (!f || !text) return 1;
    // The minus sign counts towards the length: -10 fits a field of width 3, while 1000 is refused
    // rather than stored cut off.
    if (r.type == 'N' && text->size() > static_cast<size_t>(f4len(f))) return 1;
    values.push_back({f, std::move(*text)});
  }

  // The seek moves the table to another record, so it waits until all values have been accepted.
  const int seek = d4seek(table, TypeKey(g_TypeName[0]));
  if (seek < 0) return 1;
  const bool isNew = seek != 0;
  // Blanks the new record, so that the fields no row writes start out empty.
  if (isNew && (d4appendStart(table, 0) != 0 || d4blank(table) != 0)) return 1;
  for (const Value& v : values) {
    if (f4assign(v.field, v.text) != 0) return 1;
  }
  // An existing record is changed in place and needs only the flush; a new one has to be appended
  // first.
  if (isNew && d4append(table) != 0) return 1;
  return d4flush(table) == 0 ? 0 : 1;
}

// Leaves g_TypeName alone. The new name must be set before WriteSetupRecord is called, since that
// name decides which record is overwritten or appended.
void SetDefaultSetup() {
  constexpr int s = 0;
  g_Memo[s][0] = '\0';
  g_Points[s] = 250;
  g_StartFreq[s] = 20;
  g_EndFreq[s] = 20000;
  g_SweepTime[s] = 30;
  g_DelayTime[s] = 0;
  // The older field OUT_LEVEL is derived from this value on writing: 950 is stored there as 95.
  g_OutLevel2[s] = 950;
  // WriteMux stores these codes as the digits 1, 2, 0 and 1. Channel C starts unassigned; its 0
  // comes back from the record as 10, which WriteMux treats alike.
  static constexpr int16_t kMux[kChannels] = {11, 12, 0, 11};
  for (int c = 0; c < kChannels; ++c) {
    g_ChValid[s][c] = 1;
    g_ChLinLog[s][c] = 0;
    g_ChThau[s][c] = 0;
    g_ChPrimSec[s][c] = 0;
    g_ChFilter[s][c] = 0;
    g_ChMux[s][c] = kMux[c];
    g_ChDispR[s][c] = 0;
    g_ChDispWin[s][c] = 0;
    g_FilterType[s][c] = 0;
    g_FilterHar[s][c] = 1;
    g_FilterFbw[s][c] = 1.0;
    g_DSmooth[s][c] = 0;
    g_RSmooth[s][c] = 0;
    g_MoveCur[s][c] = 0;
    // A new type has no SPL channel and no gain adjustment.
    g_ChSpl[s][c] = 0;
    g_SplOffsetDb[s][c] = 0.0;
    g_SplRange[s][c] = 0;
    g_SplOld[s][c] = 0;
    g_SplGain[s][c] = 0;
  }
  g_PulsOn[s] = 0;
  g_PulsFreq[s] = 0;
  g_PulsPp[s] = 0;
  g_FreqMove[s] = 0;
  g_SenFreq[s] = 1000;
  g_ResStart[s] = -1;
  g_ResEnd[s] = -1;
  g_FValue[s] = 0;
  g_FTol[s] = 0;
  // An empty chain name becomes 12 blanks once the type has been stored and loaded again.
  g_ChainType[s][0] = '\0';
  g_F2Disp[s] = 0;
  g_F4Disp[s] = 0;
  g_FLimit[s] = 0;
  g_Loudness[s] = 0;
  g_LoudRef[s] = 0;
  g_LoudTest[s] = 0;
  // The same -1 that reading gives when an older table lacks PULS_START and PULS_END, so both
  // cases look alike afterwards.
  g_PulsStart[s] = -1;
  g_PulsEnd[s] = -1;
  g_QHigh[s] = 0;
  g_QLow[s] = 0;
  g_QType[s] = 0;
  g_QRe[s] = 0.0;
  g_FHigh[s] = 0;
  g_FLow[s] = 0;
  g_SaveFlags[s] = 0;
  // No folder of its own: the global folders apply.
  g_DatPath[s][0] = '\0';
  g_StatPath[s][0] = '\0';

  // The limits of a new type are the empty envelope.
  if (upper_limit_x && lower_limit_x) {
    for (int row : {0, 1, 2, 3, WorkBuffers::SecondLimitRow(s), WorkBuffers::ThirdLimitRow(s)}) {
      // The upper limit is filled with 0 and the lower with 4095, so they lie crossed at each
      // point. Exchanging the two values would make the widest envelope instead of the empty one.
      std::fill_n(upper_limit_x + row * WorkBuffers::kRow, WorkBuffers::kRow, int16_t{0});
      std::fill_n(lower_limit_x + row * WorkBuffers::kRow, WorkBuffers::kRow, int16_t{4095});
    }
  }

  // Runs last, so the hook finds the arrays and limits already at their new values.
  if (const auto& reset = GetSetupRecordHooks().resetTypeState) reset();
}
