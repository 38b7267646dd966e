/*
 * Opens, creates, repairs and closes the set-up, curve and statistics tables that a mode works on.
 * A mode entry first passes each table through its OpenOrCreate function, which tests it, creates
 * or upgrades it where needed and leaves it closed. It then opens the tables it needs again, this
 * time keeping the global handles. Each table has its own Code4 context, which has to be
 * initialised before an open and is released only after a close that succeeded. The operator's
 * answers to the creation questions are kept in globals, so that a refusal is not later reported
 * as a failure to open. Functions returning int give 0 for success, except UpgradeSetupTable,
 * where 0 and 1 are both good results.
 */
#include "data/tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "app/host/ui_host.h"
#include "data/hw_config.h"
#include "data/setup_record.h"
#include "data/sw_config.h"

// The value 1 makes OpenOrRebuildIndex reindex the set-up and curve tables. It is read there but
// not cleared, so it stays in force for both tables and for later opens.
int16_t g_ReindexOnOpen = 0;

Code4 g_cbSetup;
Code4 g_cbCurve;
Code4 g_cbStat;
Data4* g_dbSetup = nullptr;
Data4* g_dbCurve = nullptr;
Data4* g_dbStat = nullptr;
Index4* g_idxSetup = nullptr;
Index4* g_idxCurve = nullptr;
Code4 g_cbTypeStat;
Data4* g_dbStatInUse = nullptr;

// Answers of the YES/NO boxes: 0 means YES and is also the start value, so "not asked" and
// "agreed" look the same. A nonzero answer means the operator declined, and OpenModeDatabases then
// skips its fatal message.
int g_SetupCreateAnswer = 0;
int g_StatCreateAnswer = 0;

namespace {

constexpr const char* kSetupName = "O6SETUP";
constexpr const char* kCurveName = "O6CURVE";
// Carries its extension, unlike the two base names above, because the same path goes to d4open,
// stat and rename, and the table is used without an index file.
constexpr const char* kStatFile = "O6STAT.DBF";
constexpr const char* kStatOldFile = "O6STAT_O.DBF";

// The outcome of reading a file's status before it is opened.
struct FileStatus {
  // Both flags stay false when stat fails for another reason than a missing file, such as no
  // permission. Callers then report an error instead of creating a table.
  bool ok = false;       // the status was read
  bool absent = false;   // the file does not exist
  struct timespec atime {};
};

// Has to run before the table or index is opened, since reading a file can move its access time,
// and that time is what IndexOutOfDate compares.
FileStatus StatusOf(const std::string& path) {
  FileStatus st;
  struct stat sb {};
  if (::stat(path.c_str(), &sb) == 0) {
    st.ok = true;
    st.atime = sb.st_atim;
  } else {
    st.absent = errno == ENOENT;
  }
  return st;
}

// Gives whole seconds and drops the nanoseconds. An unread status becomes an empty value and not
// 0, which would pass for a real time.
std::optional<long long> AtimeOf(const FileStatus& st) {
  if (!st.ok) return std::nullopt;
  return static_cast<long long>(st.atime.tv_sec);
}

void InitContext(Code4* cb) {
  code4initLow(cb);
  // With autoOpen off, d4open does not open the index along with the table, so a missing index
  // cannot make the table's open fail; i4open does it separately.
  cb->autoOpen = 0;
  // A file that cannot be opened then gives a null pointer without an error message, because a
  // missing table is an expected case here.
  cb->errOpen = 0;
}

// 0 when every table of the context closed and the context was released.
int CloseAndRelease(Code4* cb) {
  const int closed = code4close(cb);
  code4initUndo(cb);
  return closed == 0 ? 0 : 1;
}

// Opens the index of an open table, creating it when it is missing or cannot
// be read (it holds no data, only the tag), and reindexes it when asked or
// when it cannot be trusted. Null when no index could be had.
Index4* OpenOrRebuildIndex(Data4* db, const FileStatus& tableStatus, const std::string& indexFile) {
  // Taken before i4open and i4create. An index that was missing therefore has no access time,
  // counts as out of date and is reindexed right after its creation.
  const FileStatus indexStatus = StatusOf(indexFile);
  Index4* ix = i4open(db, nullptr);
  if (ix == nullptr) ix = i4create(db, nullptr, TypeTag());
  if (ix == nullptr) return nullptr;
  if (g_ReindexOnOpen == 1 && d4reindex(db) != 0) return nullptr;
  if (IndexOutOfDate(AtimeOf(tableStatus), AtimeOf(indexStatus)) && d4reindex(db) != 0) return nullptr;
  return ix;
}

bool RemoveIfPresent(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return true;
  // A file that is not there counts as removed; false means that it may still be in the way.
  return errno == ENOENT;
}

bool Exists(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0;
}

// Counts the records not marked deleted.
long LiveRecords(Data4* db) {
  // Record numbers start at 1. A record that cannot be read makes the whole count -1, because a
  // partial count would later pass for the number of records the copy must hold.
  long live = 0;
  const long n = d4recCount(db);
  for (long r = 1; r <= n; ++r) {
    if (d4goLow(db, r) != 0) return -1;
    if (!d4deleted(db)) ++live;
  }
  return live;
}

}  // namespace

// Each entry gives name, type, width and decimals. The list is built at the first call and shared
// afterwards, so callers get a reference that stays valid.
const std::vector<Field4Info>& CurveTableFields() {
  static const std::vector<Field4Info> fields = {
      {"TYPE", 'C', 14, 0},    {"LIN_LOG", 'N', 1, 0},  {"MAX", 'N', 4, 0},      {"DATA1", 'C', 200, 0},
      {"DATA2", 'C', 200, 0},  {"DATA3", 'C', 200, 0},  {"DATA4", 'C', 200, 0},  {"DATA5", 'C', 200, 0},
  };
  return fields;
}

// All fields are of type 'C', including those ending in _VAL, so numbers are held as text. Each
// name in kRequired of OpenOrCreateStatTable has to be in this list; otherwise a newly created
// table would be taken for an old one at the next open.
const std::vector<Field4Info>& ResultTableFields() {
  static const std::vector<Field4Info> fields = {
      {"TYPE", 'C', 12, 0},     {"CHAIN", 'C', 12, 0},    {"DATE", 'C', 6, 0},      {"HOUR", 'C', 2, 0},
      {"MINUTE", 'C', 2, 0},    {"USER_ID", 'C', 10, 0},  {"CH_A", 'C', 1, 0},      {"CH_B", 'C', 1, 0},
      {"CH_C", 'C', 1, 0},      {"CH_D", 'C', 1, 0},      {"POL", 'C', 1, 0},       {"SEN", 'C', 1, 0},
      {"RES", 'C', 1, 0},       {"F", 'C', 1, 0},         {"LOUD", 'C', 1, 0},      {"Q_TEST", 'C', 1, 0},
      {"I_TEST", 'C', 1, 0},    {"2_LIM", 'C', 1, 0},     {"3_LIM", 'C', 1, 0},     {"AVE_TEST", 'C', 1, 0},
      {"AVE1_TST", 'C', 1, 0},  {"AVE2_TST", 'C', 1, 0},  {"SEN1_TST", 'C', 1, 0},  {"SEN2_TST", 'C', 1, 0},
      {"SEN3_TST", 'C', 1, 0},  {"SEN4_TST", 'C', 1, 0},  {"SEN5_TST", 'C', 1, 0},  {"PH_TEST", 'C', 1, 0},
      {"THD_TEST", 'C', 1, 0},  {"EBP_TEST", 'C', 1, 0},  {"BL_TEST", 'C', 1, 0},   {"NUMBER", 'C', 16, 0},
      {"USER", 'C', 1, 0},      {"U_CODE", 'C', 3, 0},    {"ZF_VAL", 'C', 10, 0},   {"ZV_VAL", 'C', 12, 0},
      {"ZF_MIN", 'C', 10, 0},   {"ZV_MIN", 'C', 12, 0},   {"ZQ_VAL", 'C', 6, 0},    {"F_VAL", 'C', 6, 0},
      {"LOUDNESS", 'C', 10, 0}, {"AVE_VAL", 'C', 10, 0},  {"AVE1_VAL", 'C', 10, 0}, {"AVE2_VAL", 'C', 10, 0},
      {"EBP_VAL", 'C', 6, 0},   {"RE_VAL", 'C', 7, 0},
  };
  return fields;
}

// The single tag, on field TYPE, is shared by the set-up and curve tables and is passed whenever
// either table or its index is created.
const std::vector<Tag4Info>& TypeTag() {
  static const std::vector<Tag4Info> tag = {{"TYPE_TAG", "TYPE"}};
  return tag;
}

// The access times may differ by up to 2 seconds either way: table 100 and index 102 give -2,
// which is accepted, while index 103 gives -3 and causes a reindex. If either time is unknown the
// index is not trusted.
bool IndexOutOfDate(std::optional<long long> tableAtime, std::optional<long long> indexAtime) {
  if (!tableAtime || !indexAtime) return true;
  const long long diff = *tableAtime - *indexAtime;
  return diff > 2 || diff < -2;
}

// An empty folder gives the bare name, which is relative to the current folder. "/data" and
// "/data/" both give "/data/O6SETUP" for the name "O6SETUP".
std::string JoinFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// ---------------------------------------------------------------------------
// Opening with creation

int OpenOrCreateSetupTable() {
  InitContext(&g_cbSetup);
  const std::string base = JoinFolder(g_ReferencePath, kSetupName);
  // Read before d4open, both for the access time and to tell a missing table, which may be
  // created, from one that exists but cannot be opened.
  const FileStatus tableStatus = StatusOf(base + ".DBF");
  Data4* db = d4open(&g_cbSetup, base);
  bool rebuilt = false;
  if (db != nullptr) {
    if (OpenOrRebuildIndex(db, tableStatus, base + ".MDX") == nullptr) {
      // The table is there but its index cannot be had: report it, never
      // create the table anew over its records.
      CloseAndRelease(&g_cbSetup);
      return 1;
    }
    // Works on the table just opened in g_cbSetup. With result 1 or 2 it has already closed and
    // released that context, so neither path may close it again; only result 0 leaves it open for
    // the close at the end.
    const int upgrade = UpgradeSetupTable();
    if (upgrade == 2) return 1;
    rebuilt = upgrade == 1;
  } else if (tableStatus.absent) {
    // The folder text has at most 259 characters and the message adds 52, so the 400 bytes hold
    // both and the terminator.
    char text[400];
    std::snprintf(text, sizeof text, "\n\nDo you want to create SETUP data files in subdir: %s",
                  g_ReferencePath.c_str());
    g_SetupCreateAnswer = AskYesNo(text, "CREATE DATABASE FILE");
    // A refusal is no error here: the function goes on to close the context and returns 0. The
    // later OpenSetupTable then finds no table, and the stored answer explains why.
    if (g_SetupCreateAnswer == 0) {
      if (d4create(&g_cbSetup, base, SetupTableFields(), TypeTag()) == nullptr) {
        CloseAndRelease(&g_cbSetup);
        return 1;
      }
    }
  } else {
    // Present but unreadable (damaged, no permission, a folder of that name).
    CloseAndRelease(&g_cbSetup);
    return 1;
  }
  if (rebuilt) return 0;
  return CloseAndRelease(&g_cbSetup);
}

int OpenOrCreateCurveTable() {
  InitContext(&g_cbCurve);
  const std::string base = JoinFolder(g_ReferencePath, kCurveName);
  const FileStatus tableStatus = StatusOf(base + ".DBF");
  Data4* db = d4open(&g_cbCurve, base);
  if (db != nullptr) {
    if (OpenOrRebuildIndex(db, tableStatus, base + ".MDX") == nullptr) {
      CloseAndRelease(&g_cbCurve);
      return 1;
    }
  } else if (tableStatus.absent) {
    // Created without a question, so this happens even when the operator has just declined the
    // set-up table.
    if (d4create(&g_cbCurve, base, CurveTableFields(), TypeTag()) == nullptr) {
      CloseAndRelease(&g_cbCurve);
      return 1;
    }
  } else {
    CloseAndRelease(&g_cbCurve);
    return 1;
  }
  return CloseAndRelease(&g_cbCurve);
}

int OpenOrCreateStatTable() {
  static const char* const kRequired[] = {
      "Q_TEST",   "2_LIM",    "3_LIM",    "AVE_TEST", "NUMBER",   "USER",     "U_CODE",   "I_TEST",
      "AVE1_TST", "AVE2_TST", "SEN1_TST", "SEN2_TST", "SEN3_TST", "SEN4_TST", "SEN5_TST", "AVE_VAL",
      "AVE1_VAL", "AVE2_VAL", "PH_TEST",  "THD_TEST", "EBP_TEST", "EBP_VAL",  "RE_VAL",   "BL_TEST",
  };
  InitContext(&g_cbStat);
  const std::string path = JoinFolder(g_ResultsPath, kStatFile);
  const FileStatus status = StatusOf(path);
  Data4* db = d4open(&g_cbStat, path);
  if (db != nullptr) {
    // One missing field is enough to make the table an old one. Unlike the set-up table, its
    // records are not converted: the file is moved aside whole and an empty table takes its place.
    bool current = true;
    for (const char* name : kRequired) {
      if (d4field(db, name) == nullptr) current = false;
    }
    if (!current) {
      char text[700];
      std::snprintf(text, sizeof text,
                    "\nDo you want to rename O6STAT file in subdir: %s\nThe O6STAT.DBF is renamed to "
                    "O6STAT_O.DBF\nThis do to a changed database structure",
                    g_ResultsPath.c_str());
      g_StatCreateAnswer = AskYesNo(text, "RENAME DATABASE FILE");
      // When the operator declines, the old layout stays in use and the function still returns 0
      // if the close succeeds.
      if (g_StatCreateAnswer == 0) {
        // The table has to be closed before its file is renamed. This also releases the context,
        // which is why InitContext runs again before d4create.
        if (CloseAndRelease(&g_cbStat) != 0) return 1;
        // The rename replaces an older "O6STAT_O.DBF" in one step, so the
        // old results are in one of the two files at every moment.
        const std::string old = JoinFolder(g_ResultsPath, kStatOldFile);
        if (std::rename(path.c_str(), old.c_str()) != 0) return 1;
        InitContext(&g_cbStat);
        if (d4create(&g_cbStat, path, ResultTableFields()) == nullptr) {
          CloseAndRelease(&g_cbStat);
          return 1;
        }
      }
    }
  } else if (status.absent) {
    char text[400];
    std::snprintf(text, sizeof text, "\n\nDo you want to create O6STAT file in subdir: %s", g_ResultsPath.c_str());
    g_StatCreateAnswer = AskYesNo(text, "CREATE O6STAT DATABASE FILE");
    if (g_StatCreateAnswer == 0 && d4create(&g_cbStat, path, ResultTableFields()) == nullptr) {
      CloseAndRelease(&g_cbStat);
      return 1;
    }
  } else {
    CloseAndRelease(&g_cbStat);
    return 1;
  }
  return CloseAndRelease(&g_cbStat);
}

// ---------------------------------------------------------------------------
// Upgrade of an older set-up layout

int UpgradeSetupTable() {
  // The context holds just the one table that OpenOrCreateSetupTable opened, so the first entry is
  // the set-up table.
  Data4* db = g_cbSetup.tables.empty() ? nullptr : g_cbSetup.tables.front().get();
  if (db == nullptr) return 2;
  static const char* const kRequired[] = {
      "PULS_START", "PULS_END",   "IO_8_15",    "FAVE_START", "FAVE_END",   "FAVE_REF",   "F2_GAIN",
      "F4_GAIN",    "HELP_FILE",  "Q_HIGH",     "Q_LOW",      "Q_TYPE",     "Q_RE",       "F_HIGH",
      "F_LOW",      "MOVE_CUR_A", "MOVE_CUR_B", "MOVE_CUR_C", "MOVE_CUR_D", "SAVE",       "DAT_PATH",
      "AVE_HIGH",   "OUT_LEVEL2", "PULS_POS",   "SWEEP_REV",  "D_SMOOTHC2", "R_SMOOTHC2", "F3_GAIN",
      "F3_DISP",    "EBP_HIGH",   "EBP_LOW",    "EBP_TYPE",   "CUR_GAIN",   "STAT_PATH",
  };
  bool current = true;
  for (const char* name : kRequired) {
    if (d4field(db, name) == nullptr) current = false;
  }
  auto widthAtLeast = [db](const char* name, int width) {
    Field4* f = d4field(db, name);
    return f != nullptr && f4len(f) >= width;
  };
  Field4* har = d4field(db, "F1_HAR");
  // F1_HAR must be exactly 2 wide, while the other fields may be wider than asked. A DAT_PATH of
  // width 60, for example, makes the table an old one although the field exists.
  current = current && widthAtLeast("SPL_GAIN_A", 2) && widthAtLeast("SPL_GAIN_B", 2) &&
            widthAtLeast("SPL_GAIN_D", 2) && har != nullptr && f4len(har) == 2 && widthAtLeast("HELP_FILE", 90) &&
            widthAtLeast("DAT_PATH", 90) && widthAtLeast("STAT_PATH", 90);
  if (current) return 0;

  const std::string oldDbf = JoinFolder(g_ReferencePath, "O6S_OLD.DBF");
  const std::string oldMdx = JoinFolder(g_ReferencePath, "O6S_OLD.MDX");
  const std::string newBase = JoinFolder(g_ReferencePath, "O6S_NEW");
  const std::string setupDbf = JoinFolder(g_ReferencePath, "O6SETUP.DBF");
  const std::string setupMdx = JoinFolder(g_ReferencePath, "O6SETUP.MDX");

  // A half-built table of an earlier attempt is no good copy.
  bool ok = RemoveIfPresent(newBase + ".DBF") && RemoveIfPresent(newBase + ".MDX");
  // Deleted records are left out because CopyAllSetupRecords skips them too. With 10 records of
  // which 2 are deleted, the new table must hold 8.
  const long expected = ok ? LiveRecords(db) : -1;
  ok = expected >= 0;
  if (ok) {
    Code4 cbNew;
    InitContext(&cbNew);
    Data4* target = d4create(&cbNew, newBase, SetupTableFields(), TypeTag());
    ok = target != nullptr && CopyAllSetupRecords(db, target) == 0 && d4flush(target) == 0 &&
         d4recCount(target) == expected;
    // The close stands before "&& ok" so that it runs even after a failed copy. A failed close
    // also spoils the result, as the data may not have reached the file.
    ok = CloseAndRelease(&cbNew) == 0 && ok;
  }
  // The source is closed whatever the copy gave, because the renames below need it closed and the
  // caller relies on a released context after result 2. From here on db must not be used.
  const bool setupClosed = CloseAndRelease(&g_cbSetup) == 0;
  ok = ok && setupClosed;

  // The copy is checked once more from its file before the old table goes.
  if (ok) {
    Code4 cbCheck;
    InitContext(&cbCheck);
    Data4* check = d4open(&cbCheck, newBase);
    // Opens the new file in a fresh context, so the count comes from what was written. CUR_GAIN is
    // one of the fields an old layout may lack, which shows that the new structure arrived.
    ok = check != nullptr && d4recCount(check) == expected && d4field(check, "CUR_GAIN") != nullptr;
    CloseAndRelease(&cbCheck);
  }
  if (!ok) {
    RemoveIfPresent(newBase + ".DBF");
    RemoveIfPresent(newBase + ".MDX");
    return 2;
  }

  // Each rename replaces its target in one step; "O6SETUP.DBF" is only moved
  // aside, never deleted, and is put back when the new table cannot follow.
  if (std::rename(setupDbf.c_str(), oldDbf.c_str()) != 0) {
    RemoveIfPresent(newBase + ".DBF");
    RemoveIfPresent(newBase + ".MDX");
    return 2;
  }
  // The result is ignored since an index can be made again from its table; an index still in place
  // is removed further down.
  if (Exists(setupMdx)) std::rename(setupMdx.c_str(), oldMdx.c_str());
  if (std::rename((newBase + ".DBF").c_str(), setupDbf.c_str()) != 0) {
    // Puts the original table back under its name. Its index stays at O6S_OLD.MDX, and the next
    // open creates a new one through OpenOrRebuildIndex.
    std::rename(oldDbf.c_str(), setupDbf.c_str());
    return 2;
  }
  // The index holds only its tag and is rebuilt at every open, so a failure
  // here leaves an index that the next open creates again.
  RemoveIfPresent(setupMdx);
  std::rename((newBase + ".MDX").c_str(), setupMdx.c_str());
  return 1;
}

// Walks by record number, not by tag, so the order of the records is kept while gaps close: if
// record 2 of 3 is deleted, records 1 and 3 become 1 and 2. The first failure ends the copy, and
// the caller then discards the target.
int CopyAllSetupRecords(Data4* source, Data4* target) {
  if (source == nullptr || target == nullptr) return 1;
  const long n = d4recCount(source);
  for (long r = 1; r <= n; ++r) {
    if (d4goLow(source, r) != 0) return 1;
    if (d4deleted(source)) continue;
    Field4* type = d4field(source, "TYPE");
    const std::string name = type ? f4str(type) : std::string();
    if (AppendConvertedSetupRecord(name, source, target) != 0) return 1;
  }
  return 0;
}

// Appends one record to the target under the given type name, matching fields by name so that the
// two layouts may differ in order and width. The steps have to run in this order: start the
// append, blank the record, fill it, append it and flush it.
int AppendConvertedSetupRecord(const std::string& typeName, Data4* source, Data4* target) {
  if (source == nullptr || target == nullptr) return 1;
  if (d4appendStart(target, 0) != 0 || d4blank(target) != 0) return 1;
  Field4* type = d4field(target, "TYPE");
  if (type == nullptr || f4assign(type, typeName) != 0) return 1;

  // Turns true at PULS_POS, so the order of SetupTableFields matters: numeric fields from there on
  // become 0 when the source lacks them, while earlier ones stay blank unless a branch below names
  // them.
  bool fromPulsPos = false;
  for (const Field4Info& info : SetupTableFields()) {
    if (info.name == "PULS_POS") fromPulsPos = true;
    // TYPE was already set from typeName; copying it here would overwrite that name with the one
    // in the source.
    if (info.name == "TYPE") continue;
    Field4* to = d4field(target, info.name);
    if (to == nullptr) continue;
    Field4* from = d4field(source, info.name);
    if (from != nullptr) {
      // A value that no longer fits its field (a narrower layout) stays blank.
      if (info.type == 'N') {
        f4assignLong(to, f4long(from));
      } else {
        char text[261];
        f4ncpy(from, text, sizeof text);
        f4assign(to, text);
      }
      continue;
    }
    const std::string_view name = info.name;
    if (name == "OUT_LEVEL2") {
      Field4* level = d4field(source, "OUT_LEVEL");
      // The newer field counts in tenths of the old unit: an OUT_LEVEL of 7 becomes an OUT_LEVEL2
      // of 70. Without the old field it is 0.
      f4assignLong(to, level ? f4long(level) * 10 : 0);
    } else if (name == "PULS_START" || name == "PULS_END" || name == "FAVE_START" || name == "FAVE_END" ||
               name == "FAVE_REF") {
      // These fields get -1 and not 0, so a value the old layout never held differs from a stored
      // 0. The test stands before the PULS_POS rule, which would otherwise give 0 to any of them
      // placed later in the list.
      f4assignInt(to, -1);
    } else if (name == "HELP_FILE" || name == "DAT_PATH" || name == "STAT_PATH") {
      f4assign(to, "");
    } else if (fromPulsPos && info.type == 'N') {
      f4assignInt(to, 0);
    }
  }
  if (d4append(target) != 0) return 1;
  return d4flush(target) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Opening for the mode

int OpenSetupTable() {
  // OpenOrCreateSetupTable released the context when it finished, so it has to be initialised
  // again. A table without its index counts as a failure, but the handle already obtained stays
  // set until a close function clears it.
  InitContext(&g_cbSetup);
  g_dbSetup = d4open(&g_cbSetup, JoinFolder(g_ReferencePath, kSetupName));
  g_idxSetup = g_dbSetup ? i4open(g_dbSetup, nullptr) : nullptr;
  return g_dbSetup != nullptr && g_idxSetup != nullptr ? 0 : 1;
}

int OpenCurveTable() {
  InitContext(&g_cbCurve);
  g_dbCurve = d4open(&g_cbCurve, JoinFolder(g_ReferencePath, kCurveName));
  g_idxCurve = g_dbCurve ? i4open(g_dbCurve, nullptr) : nullptr;
  return g_dbCurve != nullptr && g_idxCurve != nullptr ? 0 : 1;
}

// No index is opened, as this table is created without a tag.
int OpenStatTable() {
  InitContext(&g_cbStat);
  g_dbStat = d4open(&g_cbStat, JoinFolder(g_ResultsPath, kStatFile));
  return g_dbStat != nullptr ? 0 : 1;
}

namespace {

// Clears the handles after a close, so that no pointer is left to a table that is no longer open.
void ForgetHandles(bool setup, bool curve, bool stat) {
  if (setup) g_dbSetup = nullptr, g_idxSetup = nullptr;
  if (curve) g_dbCurve = nullptr, g_idxCurve = nullptr;
  if (stat) g_dbStat = nullptr;
}

// Closes the set-up and curve contexts; releases both only when both closed.
bool CloseSetupAndCurve() {
  const bool setupClosed = code4close(&g_cbSetup) == 0;
  // The curve context is closed even when the set-up context failed, and the handles are dropped
  // in both cases. Only the release depends on both results.
  const bool curveClosed = code4close(&g_cbCurve) == 0;
  ForgetHandles(true, true, false);
  if (!setupClosed || !curveClosed) return false;
  code4initUndo(&g_cbSetup);
  code4initUndo(&g_cbCurve);
  return true;
}

// The shared steps of the three mode entries: test and create all three
// tables, then open the mode's tables.
int OpenModeDatabases(bool withStat, const char* createError, const char* openError) {
  // All three tables are tested in every mode, also when withStat is false. The first failure
  // skips the remaining tests.
  if (OpenOrCreateSetupTable() != 0 || OpenOrCreateCurveTable() != 0 || OpenOrCreateStatTable() != 0) {
    ShowFatalError(createError);
  }
  bool open = OpenSetupTable() == 0 && OpenCurveTable() == 0;
  if (open && withStat) open = OpenStatTable() == 0;
  if (open) {
    // Runs only once the mode's tables are open; the mode closes call its counterpart
    // WriteDefaultTypes before they close them.
    ReadDefaultTypes();
    return 0;
  }
  // Reached when a table did not open. The message appears only if neither stored answer is a
  // refusal; after a refusal the missing table is the operator's choice.
  if (g_SetupCreateAnswer == 0 && g_StatCreateAnswer == 0) ShowFatalError(openError);
  if (withStat) {
    CloseReferenceTables();
  } else {
    CloseSetupAndCurve();
  }
  // Cleared so that a refusal does not silence the message at the next attempt.
  g_SetupCreateAnswer = 0;
  g_StatCreateAnswer = 0;
  return 1;
}

}  // namespace

int CloseReferenceTables() {
  // Closes one context after the other and stops at the first failure, with the handles of the
  // tables not yet closed still set. No context is released until all three have closed.
  if (code4close(&g_cbSetup) != 0) return 1;
  ForgetHandles(true, false, false);
  if (code4close(&g_cbCurve) != 0) return 1;
  ForgetHandles(false, true, false);
  if (code4close(&g_cbStat) != 0) return 1;
  ForgetHandles(false, false, true);
  code4initUndo(&g_cbSetup);
  code4initUndo(&g_cbCurve);
  code4initUndo(&g_cbStat);
  return 0;
}

int OpenRunDatabases() {
  return OpenModeDatabases(true, "-mfil 1, ERROR in open - create *.DBF files !!!",
                           "-mfil 2, ERROR in open *.DBF files !!!");
}

int OpenSetupDatabases() {
  return OpenModeDatabases(false, "-mfil 3, ERROR in open - create *.DBF files !!!",
                           "-mfil 4, ERROR in open *.DBF files !!!");
}

int OpenUtilityDatabases() {
  return OpenModeDatabases(false, "-mfil 5, ERROR in open - create *.DBF files !!!",
                           "-mfil 6, ERROR in open *.DBF files !!!");
}

void CloseSetupDatabases() {
  // Comes before the close, while the set-up and curve tables are still open.
  WriteDefaultTypes();
  if (!CloseSetupAndCurve()) ShowFatalError("-mfil 11, ERROR in close *.DBF files !!!");
}

void CloseUtilityDatabases() {
  WriteDefaultTypes();
  if (!CloseSetupAndCurve()) ShowFatalError("-mfil 12, ERROR in close *.DBF files !!!");
}

// Returns the module to its start state. It releases the fourth context, g_cbTypeStat, as well,
// which the close functions above do not touch, and nulls each table pointer so that none refers
// to a released context.
void ResetTables() {
  g_ReindexOnOpen = 0;
  code4initUndo(&g_cbSetup);
  code4initUndo(&g_cbCurve);
  code4initUndo(&g_cbStat);
  code4initUndo(&g_cbTypeStat);
  ForgetHandles(true, true, true);
  g_dbStatInUse = nullptr;
  g_SetupCreateAnswer = 0;
  g_StatCreateAnswer = 0;
}
