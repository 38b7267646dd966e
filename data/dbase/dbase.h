#pragma once
// Our dBase table engine: dBase III tables (.DBF) with C and N fields and an
// index on one field per tag (stored under the table's .MDX name).
//
// The operations are free functions over handles, as the callers use them:
//
//   Code4 cb;                     // one context per table
//   code4initLow(&cb);
//   cb.autoOpen = 0;              // open each index by name
//   Data4* db = d4open(&cb, "/ref/O6SETUP");          // adds ".DBF"
//   Index4* ix = db ? i4open(db, nullptr) : nullptr;  // "/ref/O6SETUP.MDX"
//   if (d4seek(db, "MYTYPE      ") == 0) { ... f4int(d4field(db, "POINT")) ... }
//   code4close(&cb);              // 0 when every table closed
//   code4initUndo(&cb);
//
// Result conventions: 0 = success (found, positioned, written); a positive
// r4... value = not found or past the end; a negative e4... value = an error.
// Opening and creating return a null handle on any failure and never show a
// message; Code4::errorCode then tells why.
//
// Records: the current record is held in a buffer. Assignments go into the
// buffer and are written to the file on d4flush, on any repositioning, on
// d4appendStart/d4append and on close. d4append writes the whole record,
// updates the header's record count and flushes before it returns 0.
//
// Index: the entries are built in memory from the table when the index is
// opened or created and kept up to date on every record write; the .MDX file
// holds only the tag descriptions. Deleted records are never in the index.
// When an index is open, d4top/d4skip walk in index order (key, then record
// number); without one, in record order. Deleted records are skipped by
// d4seek, d4seekNext, d4top and d4skip, never by d4goLow.
//
// Text is Windows-1252 bytes, passed as std::string or zero-terminated char*.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Results of positioning.
constexpr int r4success = 0;
constexpr int r4after = 2;   // seek: not found, positioned on the next key
constexpr int r4eof = 3;     // past the last record
constexpr int r4bof = 4;     // before the first record
constexpr int r4entry = 5;   // d4goLow: no such record

// Errors (negative).
constexpr int e4open = -60;      // the file could not be opened
constexpr int e4create = -10;    // the file could not be created (or exists)
constexpr int e4data = -200;     // the file is not a valid table or index
constexpr int e4read = -90;      // a read failed
constexpr int e4write = -100;    // a write or flush failed
constexpr int e4field = -210;    // bad field description or value too wide
constexpr int e4index = -300;    // no index open, or a bad tag description
constexpr int e4info = -400;     // the call does not fit the table's state
constexpr int e4close = -20;     // closing failed (data may not be written)

// A field of a table to create: name (up to 10 characters, stored upper case),
// type 'C' (width 1 to 254) or 'N' (width 1 to 20, decimals 0 or at most
// width - 2).
struct Field4Info {
  std::string name;
  char type = 'C';
  int len = 1;
  int dec = 0;
};

// A tag of an index: its name and its key expression, a field name of the
// table. Keys are the field's text; duplicates are allowed and ascend.
struct Tag4Info {
  std::string name;
  std::string expression;
};

struct Data4;   // a table handle, owned by its context
struct Field4;  // a field handle, valid while its table is open
struct Index4;  // an index handle, owned by its table

// An engine context. Every table opened or created through it belongs to it.
// code4initLow sets the defaults below; change them after it.
struct Code4 {
  // 1: d4open also opens the table's .MDX index when one is present.
  int autoOpen = 1;
  // Kept for callers' settings: the engine itself never shows messages.
  int errOpen = 1;
  // The last error of an open or create (0 when it succeeded).
  int errorCode = 0;

  bool initialized = false;
  std::vector<std::unique_ptr<Data4>> tables;

  Code4();
  ~Code4();  // closes (and flushes) what is still open
  Code4(const Code4&) = delete;
  Code4& operator=(const Code4&) = delete;
};

// Context.
int code4initLow(Code4* cb);
// Closes every table still open and releases the context.
int code4initUndo(Code4* cb);
// Closes every table of the context; 0 when all closed cleanly.
int code4close(Code4* cb);

// Tables. A name without an extension gets ".DBF".
Data4* d4open(Code4* cb, const std::string& name);
// Creates the table (and, with tags, its index) and opens it. Fails when the
// .DBF file exists already.
Data4* d4create(Code4* cb, const std::string& name, const std::vector<Field4Info>& fields,
                const std::vector<Tag4Info>& tags = {});
int d4close(Data4* d);
int d4flush(Data4* d);
// Rebuilds every tag of the open index from the table.
int d4reindex(Data4* d);
// Drops deleted records: rewrites the table through a temporary file in the
// same folder and renames it over the old one.
int d4pack(Data4* d);

// Indexes. A null or empty name means the table's name with ".MDX"; a name
// without an extension gets ".MDX". The opened or created index is selected.
Index4* i4open(Data4* d, const char* name);
// Writes the index file (replacing a damaged or foreign one: it holds no
// data) and builds the tags.
Index4* i4create(Data4* d, const char* name, const std::vector<Tag4Info>& tags);

// Positioning.
// 0 when a record whose key begins with `key` (compared over the key's own
// length, trailing blanks included) was found and made current.
int d4seek(Data4* d, std::string_view key);
// Like d4seek, but when the current record matches `key`, the next record in
// index order is taken (0 when it matches too).
int d4seekNext(Data4* d, std::string_view key);
int d4top(Data4* d);
int d4skip(Data4* d, long n = 1);
// Positions on record recNo (1-based), deleted or not.
int d4goLow(Data4* d, long recNo);

long _d4recCountDo2(Data4* d);
inline long d4recCount(Data4* d) { return _d4recCountDo2(d); }
long d4recNoLow(Data4* d);
int d4numFields(Data4* d);
// Field by position, 1-based; null when out of range.
Field4* d4fieldJ(Data4* d, int j);
// Field by name (case-insensitive); null when there is no such field.
Field4* d4field(Data4* d, std::string_view name);

// Appending: d4appendStart, d4blank, assignments, d4append.
int d4appendStart(Data4* d, int useMemoEntries = 0);
int d4blank(Data4* d);
int d4append(Data4* d);
int d4delete(Data4* d);
int d4deleted(Data4* d);

// Field values. Numbers read from blank text are 0; text after the number is
// ignored; a decimal part is dropped by f4int/f4long.
int f4int(Field4* f);
long f4long(Field4* f);
double f4double(Field4* f);
// The field's text with its trailing blanks, at most size - 1 bytes and a
// terminating zero; returns the number of bytes copied.
unsigned f4ncpy(Field4* f, char* buf, unsigned size);
std::string f4str(Field4* f);
int f4len(Field4* f);
const char* f4name(Field4* f);

// Assignments into the record buffer; 0 = done. Text goes left-justified and
// blank padded (cut at the width) into C fields; N fields take a number's
// text right-justified. A number too wide for its field, or text that is no
// number for an N field, is refused (e4field) and the field stays unchanged.
int f4assign(Field4* f, std::string_view text);
int f4assignInt(Field4* f, int value);
int f4assignLong(Field4* f, long value);
int f4assignDouble(Field4* f, double value);
// Copies the value of a field of another (or the same) table.
int f4assignField(Field4* to, Field4* from);
