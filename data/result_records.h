#pragma once
// Recording of a tested unit. The result goes either into the result table
// "O6STAT.DBF" (the main one of the results folder, or the type's own) or as
// a 138-byte line into "O6STAT.TXT"; the measured curves go as one tagged
// record to the end of the statistics data file "O6M_STAT.DAT".
//
// Every writer returns 0 only when the whole record is in the file and the
// file was flushed (fflush: the standard library has no way to force the
// bytes to the disk itself, so a power loss can still lose the last units; a
// crash of the program cannot). A write that fails leaves the file as it was
// and returns 1.
//
// Each writer remembers where its last record went (file and position) in one
// of two sets: the Chain set while a chain runs with the first-test display
// off, the First set otherwise. The Delete marks use that file and position,
// and check that the record there is still the one written before they touch
// it.

#include <array>
#include <cstdint>
#include <string>

// The operator's ID as the matching line of "ORV6.ID" holds it; empty when no
// ID was given.
extern char g_UserId[13];

constexpr int kResultFlagCount = 12;
constexpr int kResultTextLineLen = 138;
constexpr int kStatInfoChunkLen = 89;  // with its length word
constexpr uint16_t kStatDataTag = 21;
constexpr char kUserDeletedName[] = "USERDELETED ";  // 12 characters

// The sets of remembered positions.
enum ResultPositionSet : int { kFirstSet = 0, kChainSet = 1 };
// The set in force: the Chain set while a chain runs (1) with the first-test
// display off (0).
int PositionSetInForce(int chainRunning, int showFirstTest);

// The values of one tested unit that are recorded; the test cycle fills them.
struct ResultValues {
  int system = 0;             // test system whose set-up the unit was tested with
  int positionSet = kFirstSet;
  // Failed tests: bits 0..3 the limits of channels A..D, bit 4 the
  // sensitivity, bit 5 the second and bit 6 the third limits.
  uint16_t resultBits = 0;
  int16_t resFail = 0;        // 1: the resonance test failed
  int16_t polarityFail = 0;   // 1: the polarity test failed
  char fChar = '*';           // result characters of F, loudness and Q as judged
  char loudChar = '*';
  char qChar = '*';
  std::string loudValue;      // the loudness text
  // The measured values as their formatters wrote them.
  std::string zfVal, zvVal, zfMin, zvMin, zqVal, fVal;
  // Month, day, two-digit year, hour, minute, second: 12 digits.
  std::string testDateTime;
};

// The twelve result characters CH_A, CH_B, CH_C, CH_D, POL, SEN, RES, F,
// LOUD, Q_TEST, 2_LIM, 3_LIM: '0' passed, '1' failed, '*' not tested. With
// threeLimitRule, 2_LIM and 3_LIM are '*' also when the type's three-limit
// mode is off (result table and text line; the data record has them without).
using ResultFlagChars = std::array<char, kResultFlagCount>;
ResultFlagChars MakeResultFlagChars(const ResultValues& v, bool threeLimitRule);

// The fields of a result table record that are filled; the others stay blank.
struct ResultRecord {
  std::string type;       // TYPE
  std::string chain;      // CHAIN, the chain type of the type whatever the chain setting
  std::string date;       // DATE: month, day, two-digit year
  std::string hour;       // HOUR
  std::string minute;     // MINUTE
  std::string userId;     // USER_ID
  ResultFlagChars flags{};  // CH_A .. 3_LIM
  std::string number;     // NUMBER: 16 '*' until the unit is numbered
  std::string zfVal, zvVal, zfMin, zvMin, zqVal, fVal, loudness;
};
ResultRecord MakeResultRecord(const ResultValues& v);

// The 138-byte line of "O6STAT.TXT", CR LF included.
std::string MakeResultTextLine(const ResultValues& v);

// The info chunk of the data record from its marker 0xEF on (87 bytes): user
// ID, result characters without the three-limit rule, a blank, the values.
using StatInfoChunk = std::array<char, kStatInfoChunkLen - 2>;
StatInfoChunk FormatResultFlags(const ResultValues& v);

// The whole tag-21 data record of the unit, from the set-up of its system,
// the measured curves (input_data, input_data_unsmoothed) and the microphone
// sensitivities of inputs 11, 12 and 13. Empty when the work buffers are not
// allocated.
std::string MakeStatDataRecord(const ResultValues& v);
// The length of a data record: 179 + 2 x ((points + 4) x channels on +
// points x smoothed channels on).
int StatDataRecordLength(int points, int channelsOn, int smoothedOn);

// The folders of the type's results and data when the configuration and the
// type's save flags send them there, else the results and data folders. A
// type folder that is empty or a drive letter alone is not set.
bool ResultsInTypeFolder(int system);
bool DataInTypeFolder(int system);
std::string ResultsFolderOf(int system);
std::string DataFolderOf(int system);

// Stores the result in the form the results format selects (a value
// beginning with 'T' or 't': the text line, else the table record). 0 = the
// result is in the file and flushed; 1 = it is not (nothing was added).
int WriteResultRecord(const ResultValues& v);
// Appends the data record. 0 = the record is in the file and flushed; 1 = it
// is not (the file is left as it was) and the error was shown.
int WriteStatDataRecord(const ResultValues& v);

// Makes sure the type's result folder and its "O6STAT.DBF" exist: terminates
// and checks the folder (with the question to create it), then creates the
// table when there is none. An existing table is never created anew. 0 = the
// table exists; 1 = not (folder not set or declined, creation failed, or the
// file is there but cannot be opened).
int CreateTypeStatTable(int system);

// Writes "USERDELETED " over the type name of the last result record, text
// line or data record of the set, in the file that received it. 0 = marked;
// 1 = nothing marked: nothing remembered, the file cannot be opened, or the
// record there is no longer the one written (already marked, or changed).
int MarkLastResultDeleted(int set);
int MarkLastTextResultDeleted(int set);
int MarkLastStatDataDeleted(int set);

// Remembered positions: First set, then Chain set. Record numbers are 0 and
// offsets -1 when nothing is remembered.
extern long g_LastStatRecNo;
extern long g_LastStatRecNoChain;
extern long g_LastTxtLinePos;        // start of the last text line
extern long g_LastTxtLinePosChain;
extern long g_LastTxtNumberPos;      // its column 56, the unit number's place
extern long g_LastTxtNumberPosChain;
extern long g_LastDatRecordPos;      // start of the last data record
extern long g_LastDatRecordPosChain;
extern long g_LastDatNumberPos;      // its number mark (record offset 34)
extern long g_LastDatNumberPosChain;
extern int16_t g_LastDatNumberValid;  // 1 when g_LastDatNumberPos is set
extern int16_t g_LastDatNumberValidChain;

// The files that received the last records of a set, and what was written,
// so that a later mark or number goes to the same file and record.
struct LastRecordFiles {
  std::string statTable;  // full name of the result table ("" = none)
  std::string statType;   // TYPE written there (12 characters)
  std::string statStamp;  // DATE + HOUR + MINUTE written there
  std::string txtFile;    // full name of "O6STAT.TXT" ("" = none)
  std::string txtHead;    // the first 12 characters of the line written
  std::string datFile;    // full name of "O6M_STAT.DAT" ("" = none)
  std::string datHead;    // bytes 0..27 of the record written
};
extern LastRecordFiles g_LastRecordFiles[2];

// Forgets the remembered records of a set (a cycle that stores nothing must
// leave nothing for Delete to mark).
void ForgetLastRecords(int set);
// Program-start values: no user ID, nothing remembered.
void ResetResultRecording();
