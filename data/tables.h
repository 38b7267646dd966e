#pragma once
// The station's tables and their indexes: the set-up table "O6SETUP.DBF" and
// the curve table "O6CURVE.DBF" (each with its "O6SETUP.MDX" / "O6CURVE.MDX"
// index, tag "TYPE_TAG" on TYPE) in the reference folder, and the result table
// "O6STAT.DBF" (no index) in the results folder. Each table has its own engine
// context. A mode opens its tables on entry and closes them on exit; between
// two modes no table is open.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dbase/dbase.h"

// 1 forces a reindex when a table is opened.
extern int16_t g_ReindexOnOpen;

// Engine contexts, open tables and indexes while a mode runs (null otherwise).
extern Code4 g_cbSetup;
extern Code4 g_cbCurve;
extern Code4 g_cbStat;
extern Data4* g_dbSetup;
extern Data4* g_dbCurve;
extern Data4* g_dbStat;
extern Index4* g_idxSetup;
extern Index4* g_idxCurve;
// The result table of a type's own result folder, opened around each result.
extern Code4 g_cbTypeStat;
extern Data4* g_dbStatInUse;

// The answers to the two creation questions (set-up table, result table):
// 0 = YES (or not asked), 1 = NO. Reset to 0 by the mode entry.
extern int g_SetupCreateAnswer;
extern int g_StatCreateAnswer;

// Field lists for creating the curve and the result table.
const std::vector<Field4Info>& CurveTableFields();
const std::vector<Field4Info>& ResultTableFields();
// The index tag of the set-up and curve tables: "TYPE_TAG" on TYPE.
const std::vector<Tag4Info>& TypeTag();

// A file name joined to a folder ('/' added when the folder lacks it; an
// empty folder is the current folder).
std::string JoinFolder(const std::string& folder, const std::string& name);

// Whether an index is rebuilt rather than trusted, from the last-access times
// (seconds) of the table and of its index file, read before either was
// opened: when a time could not be read (none), or the two differ by more
// than 2 seconds.
bool IndexOutOfDate(std::optional<long long> tableAtime, std::optional<long long> indexAtime);

// Opening with creation: each tests its table, creates a missing table or
// index, rebuilds a stale index, and leaves the table closed. 0 = done (also
// when the operator declined the creation: see the create answers); 1 = an
// existing table or its index could not be opened or rebuilt, a creation or
// the upgrade failed, or the context did not close. An existing table is
// never created anew.
int OpenOrCreateSetupTable();
int OpenOrCreateCurveTable();
int OpenOrCreateStatTable();

// Opening for the mode: 0 = the table (and its index) is open; 1 = not.
int OpenSetupTable();
int OpenCurveTable();
int OpenStatTable();
// Closes the set-up, curve and result contexts in this order; 1 at the first
// close that fails. When all three closed, releases them and returns 0.
int CloseReferenceTables();

// Per mode: 0 = the mode's tables are open and the default types read; 1 =
// the mode is not to be entered (a failure not explained by a NO answer is a
// fatal "-mfil" error).
int OpenRunDatabases();
int OpenSetupDatabases();
int OpenUtilityDatabases();
// Write the default-type file and close the set-up and curve tables; a
// failed close is fatal.
void CloseSetupDatabases();
void CloseUtilityDatabases();

// Called with the set-up table open: 0 = the layout is current; 1 = the table
// was rebuilt in the current layout (the old files kept as "O6S_OLD.DBF" and
// "O6S_OLD.MDX", the set-up context closed); 2 = the rebuild failed (the
// set-up context closed, "O6SETUP.DBF" left as it was).
int UpgradeSetupTable();
// Copies every record of the source (undeleted, in record-number order) to
// the target. 0 = all copied; 1 = a record could not be appended.
int CopyAllSetupRecords(Data4* source, Data4* target);
// Appends one record to the target with TYPE = typeName and every set-up field
// taken by name from the source's current record (missing fields get their
// defaults), then flushes the target. 0 = appended and flushed; 1 = not.
int AppendConvertedSetupRecord(const std::string& typeName, Data4* source, Data4* target);

// Program-start state: every handle null, every context released, answers 0.
void ResetTables();
