/*
 * Keeps record tables in DBF files and finds their records through sorted key lists held in
 * memory. A Code4 owns the open tables; a Data4 holds one current record in a buffer that the f4
 * functions read and write. Changes stay in that buffer until the next move, seek, flush or close
 * writes them through writeCurrent, which also updates the key lists. A new record takes
 * d4appendStart, then field assignments, then d4append; moving away before d4append drops it. The
 * first tag of the index sets the order for seeking and stepping, and without an index records go
 * by number. Deleting only marks a record, and d4pack removes the marked ones.
 */
#include "data/dbase/dbase.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// ---------------------------------------------------------------------------
// Handles

struct Field4 {
  // Fields hold no value of their own: fieldText and putText go through this pointer to the
  // table's record buffer, so a Field4 shows whatever record is current.
  Data4* data = nullptr;
  std::string name;  // upper case
  char type = 'C';
  int len = 0;
  int dec = 0;
  // The first field starts at 1. With fields of 14 and 6 characters the offsets are 1 and 15 and
  // the record is 21 bytes long.
  int offset = 0;  // in the record, the deletion flag at 0
};

// Only the tag names and expressions are kept on disk. The entries live in memory, are rebuilt
// from the table when the index is attached, and hold undeleted records only.
struct Index4 {
  struct Entry {
    std::string key;
    uint32_t recNo;
  };
  struct Tag {
    std::string name;
    std::string expression;
    int field = 0;               // index into Data4::fields
    std::vector<Entry> entries;  // sorted by key, then record number
  };
  std::string fileName;
  std::vector<Tag> tags;
};

// One open table. While no append is pending, record and stored are equal unless changed is set;
// the difference between them is what updateIndex needs to move a key from its old place to the
// new one.
struct Data4 {
  Code4* code = nullptr;
  std::string fileName;
  std::FILE* file = nullptr;
  std::vector<Field4> fields;
  uint32_t headerLen = 0;
  uint32_t recordLen = 0;
  uint32_t recCount = 0;

  // The current record: 0 = none yet, recCount + 1 = past the end.
  uint32_t recNo = 0;
  std::vector<char> record;  // the buffer the fields read and write
  std::vector<char> stored;  // the current record as it is in the file
  // The buffer holds assignments not yet in the file. A failed write leaves this set, so the next
  // writeCurrent tries again.
  bool changed = false;
  // Set from d4appendStart until d4append or a cancel. Meanwhile recNo and stored still describe
  // the record that was current before, which is what a cancel goes back to.
  bool appending = false;
  bool headerDirty = false;  // records were written since the last flush

  std::unique_ptr<Index4> index;
  // Position of the current record in the selected tag, when known.
  size_t tagPos = 0;
  bool tagPosValid = false;

  // Closes the stream without writing pending changes; d4close does that first. The error returns
  // of openTable rely on this to release the file.
  ~Data4() {
    if (file) std::fclose(file);
  }
};

Code4::Code4() = default;
// Closes the tables through d4close, so pending changes are written before the Data4 objects go
// away.
Code4::~Code4() { code4initUndo(this); }

namespace {

constexpr unsigned char kVersion = 0x03;
constexpr unsigned char kCodePage1252 = 0x57;
constexpr unsigned char kHeaderEnd = 0x0D;
constexpr unsigned char kFileEnd = 0x1A;
// Upper limit in bytes for an index definition file; readSmallFile refuses anything longer.
constexpr size_t kMaxIndexFile = 65536;
constexpr const char* kIndexMagic = "STATION TABLE INDEX 1";

// -- names ------------------------------------------------------------------

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Counts NUL as a blank too, so text padded either way trims to the same result. Returns a view
// into the caller's text, not a copy.
std::string_view trimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Start of the file name after the last slash, so that a dot in a folder name is not taken for an
// extension: in "a.b/CURVE" it gives 4.
size_t baseStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool hasExtension(const std::string& path) {
  return path.find('.', baseStart(path)) != std::string::npos;
}

std::string withExtension(const std::string& name, const char* ext) {
  return hasExtension(name) ? name : name + ext;
}

// The index of a table: its name with ".MDX" in place of its extension.
std::string indexNameOf(const std::string& tableFile) {
  size_t dot = tableFile.rfind('.');
  if (dot == std::string::npos || dot < baseStart(tableFile)) return tableFile + ".MDX";
  return tableFile.substr(0, dot) + ".MDX";
}

std::string indexPath(Data4* d, const char* name) {
  if (name == nullptr || *name == '\0') return indexNameOf(d->fileName);
  return withExtension(name, ".MDX");
}

// Expects a name already in upper case. The limit of 10 leaves one byte for the closing NUL in the
// 11-byte name slot of a field descriptor.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// -- bytes ------------------------------------------------------------------

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift, because shifting a value of 128 or more by
// 24 would not fit a signed int.
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// Last-update date: years since 1900, month, day.
void putToday(unsigned char* p) {
  using namespace std::chrono;
  const year_month_day ymd{floor<days>(system_clock::now())};
  p[0] = static_cast<unsigned char>(std::clamp(static_cast<int>(ymd.year()) - 1900, 0, 255));
  p[1] = static_cast<unsigned char>(static_cast<unsigned>(ymd.month()));
  p[2] = static_cast<unsigned char>(static_cast<unsigned>(ymd.day()));
}

// Succeeds only when all n bytes were read. The offset is checked first because fseek takes a
// long, and a larger value would be cut by the cast.
bool readAt(std::FILE* f, uint64_t offset, void* buf, size_t n) {
  if (offset > static_cast<uint64_t>(LONG_MAX)) return false;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, f) == n;
}

// The seek is needed even when the position is already right: C requires one between reading and
// writing on a stream opened for both.
bool writeAt(std::FILE* f, uint64_t offset, const void* buf, size_t n) {
  if (offset > static_cast<uint64_t>(LONG_MAX)) return false;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fwrite(buf, 1, n, f) == n;
}

// Leaves the stream at its end; readAt and writeAt seek for themselves, so they are not affected.
bool fileSize(std::FILE* f, uint64_t* size) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long end = std::ftell(f);
  if (end < 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

// Record numbers start at 1. With a header of 97 bytes and records of 21, record 1 is at 97 and
// record 3 at 139. Passing recCount + 1 gives the end of the counted records. The 64-bit product
// keeps large tables from wrapping.
uint64_t recordOffset(const Data4* d, uint32_t recNo) {
  return d->headerLen + static_cast<uint64_t>(recNo - 1) * d->recordLen;
}

// -- header -----------------------------------------------------------------

// Reads and checks the header of an opened file; 0 or e4data/e4read.
int readHeader(Data4* d) {
  uint64_t size = 0;
  if (!fileSize(d->file, &size)) return e4read;
  // The smallest possible header: 32 fixed bytes, one 32-byte field descriptor and the terminator.
  if (size < 32 + 32 + 1) return e4data;
  unsigned char head[32];
  if (!readAt(d->file, 0, head, sizeof head)) return e4read;
  const uint32_t count = le32(head + 4);
  const uint32_t headerLen = le16(head + 8);
  const uint32_t recordLen = le16(head + 10);
  // Checked before the buffer is allocated and read, so the length taken from the file cannot
  // reach beyond the file.
  if (headerLen < 32 + 32 + 1 || headerLen > size) return e4data;

  std::vector<unsigned char> h(headerLen);
  if (!readAt(d->file, 0, h.data(), h.size())) return e4read;
  std::vector<Field4> fields;
  uint32_t pos = 32;
  // Byte 0 of a record is the deletion flag, so the running offset starts at 1 and ends as the
  // full record length.
  int offset = 1;
  for (;;) {
    if (pos >= headerLen) return e4data;  // no terminator inside the header
    if (h[pos] == kHeaderEnd) break;
    if (pos + 32 > headerLen) return e4data;
    const unsigned char* fd = h.data() + pos;
    Field4 f;
    const char* raw = reinterpret_cast<const char*>(fd);
    // A name that fills all 11 bytes has no NUL; find then stops at the end of the slot, and the
    // length check below refuses it.
    const char* nameEnd = std::find(raw, raw + 11, '\0');
    f.name = upper(trimBlanks(std::string_view(raw, static_cast<size_t>(nameEnd - raw))));
    if (f.name.empty() || f.name.size() > 10) return e4data;
    f.type = static_cast<char>(fd[11]);
    f.len = fd[16];
    f.dec = fd[17];
    if (f.type == 'C') {
      if (f.len < 1) return e4data;
      f.dec = 0;
    } else if (f.type == 'N') {
      // At most 20 digits and signs, with fewer decimals than characters. f4assignDouble sizes its
      // text buffer on this bound.
      if (f.len < 1 || f.len > 20 || f.dec >= f.len) return e4data;
    } else {
      return e4data;
    }
    f.offset = offset;
    offset += f.len;
    f.data = d;
    fields.push_back(std::move(f));
    pos += 32;
  }
  if (fields.empty()) return e4data;
  // The record length in the header must equal the flag plus all field lengths. This keeps every
  // field offset inside the record buffer, and makes the length at least 2, so chunkRecords cannot
  // divide by zero.
  if (static_cast<uint32_t>(offset) != recordLen) return e4data;
  // A count that promises more records than the file holds is refused; extra bytes after the
  // counted records are allowed and handled in openTable.
  if (headerLen + static_cast<uint64_t>(count) * recordLen > size) return e4data;

  // The table is filled in only after every check has passed. The field list does not change
  // afterwards, so Field4 pointers handed out stay good while the table is open.
  d->fields = std::move(fields);
  d->headerLen = headerLen;
  d->recordLen = recordLen;
  d->recCount = count;
  d->record.assign(recordLen, ' ');
  d->stored = d->record;
  return 0;
}

// Writes the last-update date and the record count.
bool writeCountAndDate(Data4* d) {
  // Three date bytes and four count bytes lie next to each other from offset 1 of the header, so
  // one write covers both.
  unsigned char b[7];
  putToday(b);
  put32(b + 3, d->recCount);
  return writeAt(d->file, 1, b, sizeof b);
}

// Also reports an error left on the stream by an earlier operation, then clears it so that one
// failure does not make all later flushes fail.
bool flushFile(std::FILE* f) {
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  std::clearerr(f);
  return ok;
}

// -- index ------------------------------------------------------------------

bool entryLess(const Index4::Entry& a, const Index4::Entry& b) {
  // The record number breaks ties between equal keys. That makes each entry distinct, so a binary
  // search finds exactly the entry of one record among duplicates.
  int c = a.key.compare(b.key);
  return c < 0 || (c == 0 && a.recNo < b.recNo);
}

// The key is the field at its full width with its blanks, so all keys of a tag have the same
// length.
std::string keyOf(const Data4* d, const Index4::Tag& t, const std::vector<char>& rec) {
  const Field4& f = d->fields[t.field];
  return std::string(rec.data() + f.offset, f.len);
}

// Returns null when no index is attached; step and d4top then fall back to record order, while the
// seeks give e4index.
Index4::Tag* selectedTag(Data4* d) {
  if (!d->index || d->index->tags.empty()) return nullptr;
  return &d->index->tags.front();
}

// Reads records [first, first + n) (1-based) into buf.
bool readRecords(Data4* d, uint32_t first, uint32_t n, std::vector<char>* buf) {
  buf->resize(static_cast<size_t>(n) * d->recordLen);
  return n == 0 || readAt(d->file, recordOffset(d, first), buf->data(), buf->size());
}

// Records per read when the whole table is scanned, about 1 MiB at a time: records of 200 bytes
// give 5242.
uint32_t chunkRecords(const Data4* d) {
  return std::max<uint32_t>(1, (1u << 20) / d->recordLen);
}

// Reads the file and not the record buffer, so pending changes must be written first. Sorting once
// at the end is cheaper than inserting each entry in its place.
bool buildTag(Data4* d, Index4::Tag* t) {
  t->entries.clear();
  t->entries.reserve(d->recCount);
  const Field4& f = d->fields[t->field];
  std::vector<char> buf;
  const uint32_t chunk = chunkRecords(d);
  for (uint32_t first = 1; first <= d->recCount; first += chunk) {
    uint32_t n = std::min(chunk, d->recCount - first + 1);
    if (!readRecords(d, first, n, &buf)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const char* rec = buf.data() + static_cast<size_t>(i) * d->recordLen;
      // Deleted records get no entry, which is why seeks and steps in tag order do not meet them.
      if (rec[0] == '*') continue;
      t->entries.push_back({std::string(rec + f.offset, f.len), first + i});
    }
  }
  std::sort(t->entries.begin(), t->entries.end(), entryLess);
  return true;
}

// Brings the tags up to date after a record changed from `before` to `after`
// in the file (a null before: the record is new).
void updateIndex(Data4* d, uint32_t recNo, const std::vector<char>* before,
                 const std::vector<char>& after) {
  if (!d->index) return;
  for (Index4::Tag& t : d->index->tags) {
    // Whether the record had an entry and whether it should have one now decide the work: a
    // deletion only erases, a new record only inserts, a changed key does both.
    const bool wasIn = before && (*before)[0] != '*';
    const bool isIn = after[0] != '*';
    std::string oldKey = before ? keyOf(d, t, *before) : std::string();
    std::string newKey = keyOf(d, t, after);
    // Nothing to move in this tag: the record is out before and after, or in with the same key.
    // The remembered position stays valid in that case.
    if (wasIn == isIn && (!wasIn || oldKey == newKey)) continue;
    if (wasIn) {
      Index4::Entry e{oldKey, recNo};
      auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, entryLess);
      if (it != t.entries.end() && it->recNo == recNo && it->key == oldKey) t.entries.erase(it);
    }
    if (isIn) {
      Index4::Entry e{newKey, recNo};
      auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, entryLess);
      t.entries.insert(it, std::move(e));
    }
    // Erasing or inserting shifts the entries behind it, so the remembered position may now belong
    // to another record.
    d->tagPosValid = false;
  }
}

// Where the current record stands in the tag: *in tells whether it is there;
// when it is not, the position is that of its successor.
size_t currentTagPos(Data4* d, const Index4::Tag& t, bool* in) {
  // The remembered position is checked against the record number before use; otherwise the entry
  // is searched by key.
  if (d->tagPosValid && d->tagPos < t.entries.size() && t.entries[d->tagPos].recNo == d->recNo) {
    *in = true;
    return d->tagPos;
  }
  // Uses stored and not record, because the entries follow what is in the file and the buffer may
  // hold unwritten changes.
  Index4::Entry e{keyOf(d, t, d->stored), d->recNo};
  auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, entryLess);
  *in = d->stored[0] != '*' && it != t.entries.end() && it->recNo == d->recNo && it->key == e.key;
  return static_cast<size_t>(it - t.entries.begin());
}

// An empty prefix matches every key; a key shorter than the prefix does not match.
bool prefixMatches(const std::string& key, std::string_view prefix) {
  return std::string_view(key).substr(0, prefix.size()) == prefix;
}

// -- index file -------------------------------------------------------------

int findField(Data4* d, std::string_view name) {
  const std::string want = upper(trimBlanks(name));
  for (size_t i = 0; i < d->fields.size(); ++i)
    if (d->fields[i].name == want) return static_cast<int>(i);
  return -1;
}

// An expression must be the plain name of one field of this table; anything computed is refused,
// as is an empty list. On failure the output may hold the tags accepted so far.
bool tagsFromInfo(Data4* d, const std::vector<Tag4Info>& info, std::vector<Index4::Tag>* tags) {
  if (info.empty()) return false;
  for (const Tag4Info& ti : info) {
    Index4::Tag t;
    t.name = upper(trimBlanks(ti.name));
    t.expression = upper(trimBlanks(ti.expression));
    if (!validName(t.name)) return false;
    t.field = findField(d, t.expression);
    if (t.field < 0) return false;
    tags->push_back(std::move(t));
  }
  return true;
}

// A tag TYPE on the field TYPE gives the line "TAG TYPE TYPE". No keys are stored, so the file
// changes only when the tags do.
std::string indexFileText(const std::vector<Index4::Tag>& tags) {
  std::string text = std::string(kIndexMagic) + "\r\n";
  for (const Index4::Tag& t : tags) text += "TAG " + t.name + " " + t.expression + "\r\n";
  text += "END\r\n";
  return text;
}

// Parses our index file: the magic line, "TAG name expression" lines, "END".
bool parseIndexFile(const std::string& text, std::vector<Tag4Info>* out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return false;  // every line ends
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  // Three lines are the least: the magic line, one tag and the end line. A file cut short fails
  // here or at the line-end check above.
  if (lines.size() < 3 || lines.front() != kIndexMagic || lines.back() != "END") return false;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.compare(0, 4, "TAG ") != 0) return false;
    size_t sp = l.find(' ', 4);
    // Exactly one blank may stand between name and expression; a second one anywhere after it
    // makes the line invalid.
    if (sp == std::string::npos || l.find(' ', sp + 1) != std::string::npos) return false;
    out->push_back({l.substr(4, sp - 4), l.substr(sp + 1)});
  }
  return true;
}

bool readSmallFile(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // One byte more than the limit is asked for, so a file that is too long shows itself by filling
  // the extra byte.
  out->assign(kMaxIndexFile + 1, '\0');
  size_t n = std::fread(out->data(), 1, out->size(), f);
  bool ok = !std::ferror(f) && n <= kMaxIndexFile;
  std::fclose(f);
  out->resize(n);
  return ok;
}

// Writes a whole file through a temporary file in the same folder.
bool writeFileReplacing(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The flush and the close run even after an earlier failure, with the results joined, so the
  // stream is released either way.
  ok = flushFile(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  // The target is touched only after the temporary file is completely written and closed. A failed
  // write therefore leaves an existing file as it was.
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

Index4* attachIndex(Data4* d, const std::string& path, std::vector<Index4::Tag> tags) {
  // The entries are built before the old index is replaced, so a read error leaves the table with
  // the index it had.
  for (Index4::Tag& t : tags) {
    if (!buildTag(d, &t)) {
      d->code->errorCode = e4read;
      return nullptr;
    }
  }
  auto ix = std::make_unique<Index4>();
  ix->fileName = path;
  ix->tags = std::move(tags);
  // Frees any index attached before; a pointer to that one must not be used again.
  d->index = std::move(ix);
  d->tagPosValid = false;
  d->code->errorCode = 0;
  return d->index.get();
}

// -- current record -----------------------------------------------------------

bool onRecord(const Data4* d) { return d->recNo >= 1 && d->recNo <= d->recCount; }

void blankRecord(Data4* d) {
  std::fill(d->record.begin(), d->record.end(), ' ');
  d->stored = d->record;
}

// Writes pending changes of the current record. A pending append is
// abandoned when `cancelAppend`, else kept.
int writeCurrent(Data4* d, bool cancelAppend = true) {
  // An append is not written here, only kept or dropped. d4flush keeps it, so a flush in the
  // middle of filling a new record loses nothing; the moving functions drop it and restore the
  // buffer from stored.
  if (d->appending) {
    if (!cancelAppend) return 0;
    d->appending = false;
    d->record = d->stored;
    d->changed = false;
    return 0;
  }
  if (!d->changed) return 0;
  // Without a current record there is no place in the file for the changes, so they are discarded.
  if (!onRecord(d)) {
    d->changed = false;
    return 0;
  }
  if (!writeAt(d->file, recordOffset(d, d->recNo), d->record.data(), d->recordLen)) return e4write;
  // Must come before stored is overwritten, since the old key is taken from it to find the entry
  // to erase.
  updateIndex(d, d->recNo, &d->stored, d->record);
  d->stored = d->record;
  d->changed = false;
  // The record is in the file already; this makes the next d4flush renew the date and count in the
  // header.
  d->headerDirty = true;
  return 0;
}

// Overwrites the buffer without looking at changed, so callers go through writeCurrent first.
// After a failed read the table stands past the end with a blank buffer instead of a half-read
// record.
int goRecord(Data4* d, uint32_t recNo) {
  if (!readAt(d->file, recordOffset(d, recNo), d->record.data(), d->recordLen)) {
    d->recNo = d->recCount + 1;
    blankRecord(d);
    return e4read;
  }
  d->stored = d->record;
  d->recNo = recNo;
  d->changed = false;
  d->tagPosValid = false;
  return 0;
}

int goEntry(Data4* d, const Index4::Tag& t, size_t pos) {
  int rc = goRecord(d, t.entries[pos].recNo);
  // Set after goRecord, which itself clears the remembered position.
  if (rc == 0) {
    d->tagPos = pos;
    d->tagPosValid = true;
  }
  return rc;
}

// Puts the table past the end with a blank buffer, so reading a field there gives blanks or 0.
// Returns r4eof for callers to pass on.
int setEof(Data4* d) {
  d->recNo = d->recCount + 1;
  blankRecord(d);
  d->changed = false;
  d->tagPosValid = false;
  return r4eof;
}

// Moves one step in the current order; 0, r4eof or r4bof.
int step(Data4* d, bool forward) {
  if (Index4::Tag* t = selectedTag(d)) {
    bool in = false;
    size_t pos = currentTagPos(d, *t, &in);
    if (forward) {
      // If the current record has no entry, for example because it was just deleted, pos is
      // already its successor. Moving to pos + 1 would then skip a record.
      size_t next = in ? pos + 1 : pos;
      if (next >= t->entries.size()) return setEof(d);
      return goEntry(d, *t, next);
    }
    // At the start the current record stays where it is. Below, pos - 1 is the predecessor whether
    // or not the current record has an entry.
    if (pos == 0) return r4bof;
    return goEntry(d, *t, pos - 1);
  }
  if (forward) {
    // Without an index, deleted records are read and passed over one by one.
    for (uint32_t n = d->recNo + 1; n <= d->recCount; ++n) {
      if (int rc = goRecord(d, n)) return rc;
      if (d->record[0] != '*') return 0;
    }
    return setEof(d);
  }
  const uint32_t from = d->recNo;
  // The counter is unsigned; the loop ends because n reaches 0 after record 1, given that d4skip
  // calls this only with a current record.
  for (uint32_t n = from - 1; n >= 1; --n) {
    if (int rc = goRecord(d, n)) return rc;
    if (d->record[0] != '*') return 0;
  }
  // The search has overwritten the buffer, so the starting record is read again to leave the
  // position unchanged.
  goRecord(d, from);
  return r4bof;
}

// -- fields -----------------------------------------------------------------

std::string_view fieldText(const Field4* f) {
  // A view into the record buffer: it changes with the next assignment or move, so callers that
  // need the text longer must copy it.
  return std::string_view(f->data->record.data() + f->offset, f->len);
}

// During an append the fields can be set even when no record is current, as in an empty table.
bool assignable(const Field4* f) {
  return f && f->data && f->data->file && (f->data->appending || onRecord(f->data));
}

void putText(Field4* f, std::string_view text, bool rightJustify) {
  char* p = f->data->record.data() + f->offset;
  // Text longer than the field is cut here. Numbers must not be, so putNumber checks the width
  // before calling.
  const size_t n = std::min(text.size(), static_cast<size_t>(f->len));
  // Blanks the whole field before copying, so text must not point into the same field.
  std::memset(p, ' ', f->len);
  if (rightJustify)
    std::memcpy(p + f->len - n, text.data(), n);
  else
    std::memcpy(p, text.data(), n);
  f->data->changed = true;
}

int putNumber(Field4* f, std::string_view text) {
  if (!assignable(f)) return e4info;
  // A number that is too wide is refused and the field keeps its old value, since dropping digits
  // would store a different number.
  if (text.size() > static_cast<size_t>(f->len)) return e4field;
  putText(f, text, true);
  return 0;
}

// A number's text as an N field holds it: [-]digits[.digits] or [-].digits.
bool isNumberText(std::string_view t) {
  // One sign, digits and at most one point: "-.5" and "7." pass, while "-", "." and "1e5" do not.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : t) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

long parseLong(std::string_view t) {
  t = trimBlanks(t);
  // from_chars accepts a minus but no plus, so a plus is removed first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  (void)p;
  // A value out of range becomes the nearest limit. Blank or non-numeric text gives 0, and reading
  // stops at the first other character, so "12.7" gives 12.
  if (ec == std::errc::result_out_of_range) return (!t.empty() && t.front() == '-') ? LONG_MIN : LONG_MAX;
  if (ec != std::errc()) return 0;
  return v;
}

double parseDouble(std::string_view t) {
  t = trimBlanks(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  // from_chars takes a point as decimal sign whatever the locale. With the fixed format an
  // exponent is not read, so "1e5" gives 1.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  (void)p;
  if (ec != std::errc()) return 0;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Context

int code4initLow(Code4* cb) {
  if (!cb) return e4info;
  // Starting again on a context in use closes its tables first. The settings are reset even if
  // that fails, and the close result is returned.
  int rc = cb->tables.empty() ? 0 : code4close(cb);
  cb->autoOpen = 1;
  cb->errOpen = 1;
  cb->errorCode = 0;
  cb->initialized = true;
  return rc;
}

int code4close(Code4* cb) {
  if (!cb) return e4info;
  int rc = 0;
  while (!cb->tables.empty()) {
    // d4close removes the table from the list even when it fails, which is what ends this loop.
    // Pointers to these tables are no longer valid afterwards.
    if (d4close(cb->tables.back().get()) != 0) rc = e4close;
  }
  return rc;
}

int code4initUndo(Code4* cb) {
  if (!cb) return e4info;
  int rc = code4close(cb);
  // d4open and d4create refuse this context until code4initLow is called again.
  cb->initialized = false;
  return rc;
}

// ---------------------------------------------------------------------------
// Tables

namespace {

Data4* openTable(Code4* cb, const std::string& path) {
  // Opens an existing file for reading and writing; a read-only file therefore fails with e4open.
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  if (!f) {
    cb->errorCode = e4open;
    return nullptr;
  }
  auto d = std::make_unique<Data4>();
  d->code = cb;
  d->fileName = path;
  d->file = f;
  if (int rc = readHeader(d.get())) {
    cb->errorCode = rc;
    return nullptr;
  }
  // Bytes past the counted records (an append the program did not finish)
  // are not records: an end marker right after the last counted record keeps
  // readers that go by the marker from taking them for one.
  const uint64_t end = recordOffset(d.get(), d->recCount + 1);
  uint64_t size = 0;
  unsigned char mark = 0;
  // Applies only when the file is longer than the count says and the marker is not already there.
  // A file that ends exactly at the last record is left alone.
  if (fileSize(f, &size) && size > end && readAt(f, end, &mark, 1) && mark != kFileEnd) {
    const char endMark = static_cast<char>(kFileEnd);
    if (!writeAt(f, end, &endMark, 1) || !flushFile(f)) {
      cb->errorCode = e4write;
      return nullptr;
    }
  }
  cb->errorCode = 0;
  // The context takes ownership. The list holds pointers, so a Data4 keeps its address when the
  // list grows or shrinks.
  cb->tables.push_back(std::move(d));
  return cb->tables.back().get();
}

void dropTable(Data4* d) {
  auto& v = d->code->tables;
  // Destroys the Data4, so the caller must not touch d afterwards.
  v.erase(std::remove_if(v.begin(), v.end(), [d](const auto& p) { return p.get() == d; }), v.end());
}

bool validField(Field4Info* f) {
  // Normalizes the name in place, so the duplicate check and the header in d4create use the
  // trimmed upper-case form.
  f->name = upper(trimBlanks(f->name));
  if (!validName(f->name)) return false;
  if (f->type == 'C') return f->len >= 1 && f->len <= 254 && f->dec == 0;
  // Decimals need room for the point and one digit before it: length 6 allows up to 4, as in
  // "1.2345". readHeader is less strict and accepts one decimal more.
  if (f->type == 'N')
    return f->len >= 1 && f->len <= 20 && (f->dec == 0 || (f->dec > 0 && f->dec <= f->len - 2));
  return false;
}

}  // namespace

Data4* d4open(Code4* cb, const std::string& name) {
  if (!cb) return nullptr;
  if (!cb->initialized || name.empty()) {
    cb->errorCode = e4info;
    return nullptr;
  }
  Data4* d = openTable(cb, withExtension(name, ".DBF"));
  if (d && cb->autoOpen) {
    std::error_code ec;
    // An index that cannot be opened does not fail the table: the error code is cleared and the
    // table is used in record order. d4seek then reports e4index.
    if (std::filesystem::exists(indexNameOf(d->fileName), ec)) i4open(d, nullptr);
    cb->errorCode = 0;
  }
  return d;
}

Data4* d4create(Code4* cb, const std::string& name, const std::vector<Field4Info>& fieldInfo,
                const std::vector<Tag4Info>& tags) {
  if (!cb) return nullptr;
  // The code is set ahead of each group of checks, so the plain null returns below carry the right
  // error.
  cb->errorCode = e4info;
  if (!cb->initialized || name.empty()) return nullptr;
  cb->errorCode = e4field;
  std::vector<Field4Info> fields = fieldInfo;
  if (fields.empty()) return nullptr;
  // Starts at 1 for the deletion flag.
  uint32_t recordLen = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!validField(&fields[i])) return nullptr;
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name == fields[i].name) return nullptr;
    recordLen += static_cast<uint32_t>(fields[i].len);
  }
  const uint64_t headerLen = 32 + 32 * static_cast<uint64_t>(fields.size()) + 1;
  // Both lengths are stored in two bytes of the header, so larger ones cannot be written.
  if (headerLen > 0xFFFF || recordLen > 0xFFFF) return nullptr;
  // The tags are checked before the file is made, so a bad tag leaves nothing on disk.
  for (const Tag4Info& t : tags) {
    const std::string expr = upper(trimBlanks(t.expression));
    if (!validName(upper(trimBlanks(t.name))) ||
        std::none_of(fields.begin(), fields.end(), [&](const Field4Info& f) { return f.name == expr; })) {
      cb->errorCode = e4index;
      return nullptr;
    }
  }

  const std::string path = withExtension(name, ".DBF");
  // One byte beyond the header for the end marker of a table without records.
  std::vector<unsigned char> h(headerLen + 1, 0);
  h[0] = kVersion;
  putToday(&h[1]);
  put32(&h[4], 0);
  put16(&h[8], static_cast<uint32_t>(headerLen));
  put16(&h[10], recordLen);
  h[29] = kCodePage1252;
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* fd = &h[32 + 32 * i];
    std::memcpy(fd, fields[i].name.data(), fields[i].name.size());
    fd[11] = static_cast<unsigned char>(fields[i].type);
    fd[16] = static_cast<unsigned char>(fields[i].len);
    fd[17] = static_cast<unsigned char>(fields[i].dec);
  }
  h[headerLen - 1] = kHeaderEnd;
  h[headerLen] = kFileEnd;

  // "x": never replace an existing file.
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) {
    cb->errorCode = e4create;
    return nullptr;
  }
  bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  ok = flushFile(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::remove(path.c_str());
    cb->errorCode = e4write;
    return nullptr;
  }
  // The new file is read back through the normal open path, which checks the header just written
  // and sets up the Data4.
  Data4* d = openTable(cb, path);
  if (!d) {
    std::remove(path.c_str());
    return nullptr;
  }
  if (!tags.empty() && !i4create(d, nullptr, tags)) {
    // The cause of the failure is kept across the clean-up, which removes the table file again.
    int err = cb->errorCode;
    d4close(d);
    std::remove(path.c_str());
    cb->errorCode = err;
    return nullptr;
  }
  cb->errorCode = 0;
  return d;
}

int d4flush(Data4* d) {
  if (!d || !d->file) return e4info;
  // Writes the current record but leaves a pending append in progress.
  int rc = writeCurrent(d, false);
  if (rc == 0 && d->headerDirty) {
    if (!writeCountAndDate(d)) rc = e4write;
  }
  if (!flushFile(d->file)) rc = e4write;
  // Cleared only after everything succeeded, so a later flush writes the header again.
  if (rc == 0) d->headerDirty = false;
  return rc;
}

int d4close(Data4* d) {
  if (!d) return e4info;
  int rc = 0;
  if (d->file) {
    // Drops a pending append, which d4flush alone would keep.
    writeCurrent(d, true);
    rc = d4flush(d);
    if (std::fclose(d->file) != 0 && rc == 0) rc = e4close;
    d->file = nullptr;
  }
  // The table is released even when writing or closing failed; the return value is the only trace
  // of the error, and d is invalid from here on.
  if (d->code) dropTable(d);
  return rc;
}

int d4reindex(Data4* d) {
  if (!d || !d->file) return e4info;
  // The entries are rebuilt from the file, so pending changes have to be there first.
  if (int rc = writeCurrent(d)) return rc;
  if (!d->index) return 0;
  for (Index4::Tag& t : d->index->tags)
    if (!buildTag(d, &t)) return e4read;
  d->tagPosValid = false;
  return 0;
}

int d4pack(Data4* d) {
  if (!d || !d->file) return e4info;
  writeCurrent(d, true);
  // The copy below reads from the file, so the current record and the count must be written before
  // it starts.
  if (int rc = d4flush(d)) return rc;

  std::vector<unsigned char> head(d->headerLen);
  if (!readAt(d->file, 0, head.data(), head.size())) return e4read;
  const std::string tmp = d->fileName + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "wb+");
  if (!out) return e4write;
  // Leaves the stream just behind the header; the records then follow one after another without
  // further seeks.
  bool ok = writeAt(out, 0, head.data(), head.size());
  uint32_t kept = 0;
  std::vector<char> buf;
  const uint32_t chunk = chunkRecords(d);
  for (uint32_t first = 1; ok && first <= d->recCount; first += chunk) {
    uint32_t n = std::min(chunk, d->recCount - first + 1);
    if (!readRecords(d, first, n, &buf)) {
      ok = false;
      break;
    }
    for (uint32_t i = 0; i < n && ok; ++i) {
      const char* rec = buf.data() + static_cast<size_t>(i) * d->recordLen;
      if (rec[0] == '*') continue;
      ok = std::fwrite(rec, 1, d->recordLen, out) == d->recordLen;
      // Kept records close up and get new numbers: of records 1, 2 and 3 with 2 deleted, the last
      // becomes record 2. Record numbers remembered by a caller no longer hold after a pack.
      ++kept;
    }
  }
  if (ok) ok = std::fputc(kFileEnd, out) != EOF;
  if (ok) {
    unsigned char b[7];
    putToday(b);
    put32(b + 3, kept);
    // The copied header still has the old count, so the new one is written over it once the
    // records are in place.
    ok = writeAt(out, 1, b, sizeof b);
  }
  ok = flushFile(out) && ok;
  // Until this rename the original table is untouched, and a failure before it only costs the
  // temporary file.
  if (ok) ok = std::rename(tmp.c_str(), d->fileName.c_str()) == 0;
  if (!ok) {
    std::fclose(out);
    std::remove(tmp.c_str());
    return e4write;
  }
  // The open stream now is the packed table.
  std::fclose(d->file);
  d->file = out;
  d->recCount = kept;
  // No record is current after a pack; the caller has to position again.
  d->recNo = 0;
  blankRecord(d);
  d->changed = false;
  d->headerDirty = false;
  // Every entry holds a record number, and the numbers have just changed.
  return d4reindex(d);
}

// ---------------------------------------------------------------------------
// Indexes

Index4* i4open(Data4* d, const char* name) {
  // Attaches the index described by the file, replacing the one in use. If the file cannot be read
  // or does not fit the table's fields, the index in use stays.
  if (!d || !d->file) return nullptr;
  writeCurrent(d, true);
  const std::string path = indexPath(d, name);
  std::string text;
  std::vector<Tag4Info> info;
  std::vector<Index4::Tag> tags;
  if (!readSmallFile(path, &text)) {
    d->code->errorCode = e4open;
    return nullptr;
  }
  if (!parseIndexFile(text, &info) || !tagsFromInfo(d, info, &tags)) {
    d->code->errorCode = e4data;
    return nullptr;
  }
  return attachIndex(d, path, std::move(tags));
}

Index4* i4create(Data4* d, const char* name, const std::vector<Tag4Info>& info) {
  if (!d || !d->file) return nullptr;
  if (writeCurrent(d, true) != 0) {
    d->code->errorCode = e4write;
    return nullptr;
  }
  std::vector<Index4::Tag> tags;
  // Checked before anything is written, so a bad tag list does not replace an existing index file.
  if (!tagsFromInfo(d, info, &tags)) {
    d->code->errorCode = e4index;
    return nullptr;
  }
  const std::string path = indexPath(d, name);
  if (!writeFileReplacing(path, indexFileText(tags))) {
    d->code->errorCode = e4create;
    return nullptr;
  }
  return attachIndex(d, path, std::move(tags));
}

// ---------------------------------------------------------------------------
// Positioning

int d4seek(Data4* d, std::string_view key) {
  if (!d || !d->file) return e4info;
  if (int rc = writeCurrent(d)) return rc;
  Index4::Tag* t = selectedTag(d);
  if (!t) return e4index;
  // The field is blank padded: beyond its width only blanks can match.
  const size_t width = static_cast<size_t>(d->fields[t->field].len);
  // Text beyond the field width can match only if it is blank. For a field of 4, the key "ABCD  "
  // can match and "ABCDE" cannot, though it still positions by "ABCD".
  const bool beyond = key.size() > width && !trimBlanks(key.substr(width)).empty();
  key = key.substr(0, std::min(key.size(), width));
  auto it = std::lower_bound(t->entries.begin(), t->entries.end(), key,
                             [](const Index4::Entry& e, std::string_view k) {
                               // Entries are compared over the key's length only, so a short key
                               // finds the first entry that begins with it. With keys "auA", "auB"
                               // and "maA", "au" stops at "auA" with 0, "b" at "maA" with r4after,
                               // and "z" goes past the end.
                               return std::string_view(e.key).substr(0, k.size()) < k;
                             });
  if (it == t->entries.end()) return setEof(d);
  if (int rc = goEntry(d, *t, static_cast<size_t>(it - t->entries.begin()))) return rc;
  return !beyond && prefixMatches(it->key, key) ? 0 : r4after;
}

int d4seekNext(Data4* d, std::string_view key) {
  if (!d || !d->file) return e4info;
  if (int rc = writeCurrent(d)) return rc;
  Index4::Tag* t = selectedTag(d);
  if (!t) return e4index;
  const std::string_view k =
      key.substr(0, std::min(key.size(), static_cast<size_t>(d->fields[t->field].len)));
  const bool beyond = key.size() > k.size() && !trimBlanks(key.substr(k.size())).empty();
  // From a matching entry this goes on to the next one; from anywhere else it starts over with
  // d4seek. Repeating the call with the same key while it returns 0 therefore visits all matches
  // in order.
  if (onRecord(d) && !beyond) {
    bool in = false;
    size_t pos = currentTagPos(d, *t, &in);
    if (in && prefixMatches(t->entries[pos].key, k)) {
      if (pos + 1 >= t->entries.size()) return setEof(d);
      if (int rc = goEntry(d, *t, pos + 1)) return rc;
      // On r4after the table stands on the first entry behind the matches, not on the last match.
      return prefixMatches(t->entries[pos + 1].key, k) ? 0 : r4after;
    }
  }
  return d4seek(d, key);
}

int d4top(Data4* d) {
  if (!d || !d->file) return e4info;
  if (int rc = writeCurrent(d)) return rc;
  if (Index4::Tag* t = selectedTag(d)) {
    if (t->entries.empty()) return setEof(d);
    return goEntry(d, *t, 0);
  }
  // Number 0 makes step begin with record 1 and pass over deleted records.
  d->recNo = 0;
  return step(d, true);
}

int d4skip(Data4* d, long n) {
  if (!d || !d->file) return e4info;
  if (int rc = writeCurrent(d)) return rc;
  // Stepping needs a current record. Past the end, a negative n does not go back to the last
  // record but returns r4bof.
  if (!onRecord(d)) return n < 0 ? r4bof : r4eof;
  // Negated as an unsigned value, because the smallest long has no positive counterpart.
  const unsigned long steps = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  for (unsigned long i = 0; i < steps; ++i) {
    // Stops at the first step that fails, so a skip beyond the end leaves the table past the end,
    // and one beyond the start leaves it on the first record.
    if (int rc = step(d, n > 0)) return rc;
  }
  return 0;
}

int d4goLow(Data4* d, long recNo) {
  if (!d || !d->file) return e4info;
  if (int rc = writeCurrent(d)) return rc;
  // A number out of range leaves the table past the end. A valid one is read even if the record is
  // deleted; d4deleted tells.
  if (recNo < 1 || static_cast<unsigned long>(recNo) > d->recCount) {
    setEof(d);
    return r4entry;
  }
  return goRecord(d, static_cast<uint32_t>(recNo));
}

long _d4recCountDo2(Data4* d) { return d ? static_cast<long>(d->recCount) : -1; }

// 0 before the first positioning and recCount + 1 past the end. During an append it still gives
// the earlier record.
long d4recNoLow(Data4* d) { return d ? static_cast<long>(d->recNo) : -1; }

int d4numFields(Data4* d) { return d ? static_cast<int>(d->fields.size()) : 0; }

Field4* d4fieldJ(Data4* d, int j) {
  // Fields are counted from 1 here, while the list starts at 0.
  if (!d || j < 1 || j > static_cast<int>(d->fields.size())) return nullptr;
  return &d->fields[j - 1];
}

Field4* d4field(Data4* d, std::string_view name) {
  if (!d) return nullptr;
  int i = findField(d, name);
  return i < 0 ? nullptr : &d->fields[i];
}

// ---------------------------------------------------------------------------
// Appending and deleting

int d4appendStart(Data4* d, int /*useMemoEntries*/) {
  if (!d || !d->file) return e4info;
  // Writes changes of the current record first. An append already pending is dropped and the
  // buffer goes back to that record.
  if (int rc = writeCurrent(d)) return rc;
  // The buffer keeps the current record's values until d4blank.
  d->appending = true;
  return 0;
}

int d4blank(Data4* d) {
  if (!d || !d->file) return e4info;
  if (!d->appending && !onRecord(d)) return e4info;
  // Blanks the deletion flag too, so a new record started from a deleted one is not itself
  // deleted.
  std::fill(d->record.begin(), d->record.end(), ' ');
  d->changed = true;
  return 0;
}

int d4append(Data4* d) {
  if (!d || !d->file) return e4info;
  if (!d->appending) return e4info;
  // One more record would wrap the 32-bit count to 0.
  if (d->recCount == UINT32_MAX) return e4info;
  const uint32_t recNo = d->recCount + 1;
  // Readers that go by the end marker rather than the count must never see a
  // record in part, also when the program dies in the middle: the body and
  // the new end marker go first, while the old end marker still stands in the
  // record's first byte; then that one byte becomes the record's flag; the
  // count follows last.
  const uint64_t at = recordOffset(d, recNo);
  // Everything but the flag byte, followed by the new end marker. With a header of 97 and records
  // of 21, appending record 3 writes the body at 140 to 159 and the marker at 160, before the flag
  // goes to 139.
  std::vector<char> body(d->record.begin() + 1, d->record.end());
  body.push_back(static_cast<char>(kFileEnd));
  const char endMark = static_cast<char>(kFileEnd);
  bool ok = writeAt(d->file, at, &endMark, 1) && writeAt(d->file, at + 1, body.data(), body.size()) &&
            flushFile(d->file);
  if (ok) ok = writeAt(d->file, at, d->record.data(), 1) && flushFile(d->file);
  if (ok) {
    unsigned char b[7];
    putToday(b);
    put32(b + 3, recNo);
    ok = writeAt(d->file, 1, b, sizeof b);
  }
  ok = flushFile(d->file) && ok;
  if (!ok) {
    // The count in the file may be the old or the new one; the memory keeps
    // the old one, and the caller hears of the failure.
    d->appending = false;
    d->record = d->stored;
    d->changed = false;
    return e4write;
  }
  d->recCount = recNo;
  d->recNo = recNo;
  d->appending = false;
  d->changed = false;
  // A null before makes this a plain insert. The record number is passed in, and the count is
  // already raised, so the new entry points to a valid record.
  updateIndex(d, recNo, nullptr, d->record);
  d->stored = d->record;
  d->tagPosValid = false;
  return 0;
}

int d4delete(Data4* d) {
  if (!d || !d->file || d->appending || !onRecord(d)) return e4info;
  // Marks the buffer only. The next writeCurrent puts the flag in the file and takes the entries
  // out of the tags; the record keeps its number and space until d4pack.
  d->record[0] = '*';
  d->changed = true;
  return 0;
}

int d4deleted(Data4* d) {
  if (!d || !onRecord(d)) return 0;
  return d->record[0] == '*' ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Field values

int f4int(Field4* f) {
  if (!f) return 0;
  long v = parseLong(fieldText(f));
  // A long can be wider than an int, so larger values end at the int limits instead of wrapping.
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

long f4long(Field4* f) { return f ? parseLong(fieldText(f)) : 0; }

double f4double(Field4* f) { return f ? parseDouble(fieldText(f)) : 0.0; }

unsigned f4ncpy(Field4* f, char* buf, unsigned size) {
  if (!buf || size == 0) return 0;
  if (!f) {
    buf[0] = '\0';
    return 0;
  }
  std::string_view t = fieldText(f);
  // One byte of size is reserved for the closing NUL; longer text is cut. The return value counts
  // the copied characters without it, and trailing blanks are included.
  const unsigned n = std::min<unsigned>(static_cast<unsigned>(t.size()), size - 1);
  std::memcpy(buf, t.data(), n);
  buf[n] = '\0';
  return n;
}

std::string f4str(Field4* f) { return f ? std::string(fieldText(f)) : std::string(); }

int f4len(Field4* f) { return f ? f->len : 0; }

const char* f4name(Field4* f) { return f ? f->name.c_str() : ""; }

int f4assign(Field4* f, std::string_view text) {
  if (!assignable(f)) return e4info;
  if (f->type == 'C') {
    // Character fields take the text left-justified and cut it to the width without an error.
    putText(f, text, false);
    return 0;
  }
  std::string_view t = trimBlanks(text);
  // Blank text is allowed and empties a numeric field. A number is stored as written, without
  // being brought to the field's decimals.
  if (!t.empty() && !isNumberText(t)) return e4field;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  return putNumber(f, t);
}

int f4assignLong(Field4* f, long value) {
  if (!assignable(f)) return e4info;
  char buf[64];
  auto r = std::to_chars(buf, buf + 32, value);
  std::string text(buf, r.ptr);
  // Whole numbers get the field's decimals as zeros: 12 in a field with 2 decimals is stored as
  // "12.00", and must fit at that length.
  if (f->type == 'N' && f->dec > 0) {
    text.push_back('.');
    text.append(static_cast<size_t>(f->dec), '0');
  }
  return putNumber(f, text);
}

int f4assignInt(Field4* f, int value) { return f4assignLong(f, value); }

int f4assignDouble(Field4* f, double value) {
  if (!assignable(f)) return e4info;
  if (!std::isfinite(value)) return e4field;
  const int dec = f->type == 'N' ? f->dec : 0;
  // Enough for the largest double, 309 digits, with sign, point and the at most 19 decimals of a
  // numeric field.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, dec);
  if (r.ec != std::errc()) return e4field;
  std::string text(buf, r.ptr);
  // A small negative value can round to zero and leave "-0.00"; the sign is dropped so that it is
  // stored as "0.00".
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return putNumber(f, text);
}

int f4assignField(Field4* to, Field4* from) {
  if (!assignable(to) || !from) return e4info;
  // Different decimals need the number written anew: "2.5" copied to a field with 3 decimals
  // becomes "2.500". A blank source stays blank instead of turning into 0.
  if (to->type == 'N' && from->type == 'N' && to->dec != from->dec) {
    if (trimBlanks(fieldText(from)).empty()) return f4assign(to, "");
    return f4assignDouble(to, f4double(from));
  }
  if (from->type == 'N' && to->type == 'C') {
    // A number goes right-justified, whole or not at all.
    if (!assignable(to)) return e4info;
    return putNumber(to, trimBlanks(fieldText(from)));
  }
  // Copied to a string first, because putText blanks the target before copying, which would wipe
  // the source if both are the same field.
  return f4assign(to, std::string(fieldText(from)));
}
