// Nothing lost when the program dies: a child process stores unit after unit
// into the result table, the result text file and the statistics data file,
// reporting each write that returned success over a pipe, and is killed with
// SIGKILL at random moments. After every kill, readers that know nothing of
// the writer (dbfread for the table, byte parsing for the two files) must
// find every reported unit whole and nothing torn that passes for a unit.
// The next child goes on appending to the same files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "data/result_records.h"
#include "data/results/results_fixture.h"

namespace {

class CrashTest : public ResultsFixture {};

constexpr int kKills = 40;
constexpr auto kTimeBound = std::chrono::seconds(90);
constexpr long kUnitsPerChild = 100000;

ResultValues UnitNo(long id) {
  ResultValues v = ResultsFixture::Unit(std::to_string(id));
  v.resultBits = static_cast<uint16_t>(id & 0x7F);
  v.testDateTime = "0615240915" + std::to_string(10 + id % 90);
  return v;
}

// Stores units base, base + 1, ... until killed.
[[noreturn]] void Child(int out, const std::string& table, long base) {
  code4initLow(&g_cbStat);
  g_cbStat.autoOpen = 0;
  g_dbStat = d4open(&g_cbStat, table);
  if (g_dbStat == nullptr) _exit(3);
  auto report = [out](char what, long id) {
    const std::string msg = std::string(1, what) + " " + std::to_string(id) + "\n";
    if (write(out, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) _exit(4);
  };
  for (long id = base; id < base + kUnitsPerChild; ++id) {
    const ResultValues v = UnitNo(id);
    ResultsFixture::FillCurves(static_cast<int>(id % 4096));
    SetSwSlot(SwConfig::ResultsFormat, "DBF");
    if (WriteResultRecord(v) == 0) report('T', id);
    SetSwSlot(SwConfig::ResultsFormat, "TXT");
    if (WriteResultRecord(v) == 0) report('X', id);
    if (WriteStatDataRecord(v) == 0) report('D', id);
  }
  _exit(0);
}

// The unit number a record carries in its ZF value.
long IdOf(const std::string& text) {
  try {
    return std::stol(text);
  } catch (...) {
    return -1;
  }
}

// The table record the independent reader must show for a unit: the field
// values with their trailing blanks removed, joined by '|'.
std::string ExpectedRow(long id) {
  const ResultRecord r = MakeResultRecord(UnitNo(id));
  std::map<std::string, std::string> v = {
      {"TYPE", r.type},     {"CHAIN", r.chain},   {"DATE", r.date},     {"HOUR", r.hour},
      {"MINUTE", r.minute}, {"USER_ID", r.userId}, {"NUMBER", r.number}, {"ZF_VAL", r.zfVal},
      {"ZV_VAL", r.zvVal},  {"ZF_MIN", r.zfMin},  {"ZV_MIN", r.zvMin},  {"ZQ_VAL", r.zqVal},
      {"F_VAL", r.fVal},    {"LOUDNESS", r.loudness},
  };
  const char* flags[] = {"CH_A", "CH_B", "CH_C", "CH_D", "POL", "SEN", "RES", "F", "LOUD", "Q_TEST", "2_LIM", "3_LIM"};
  for (int i = 0; i < kResultFlagCount; ++i) v[flags[i]] = std::string(1, r.flags[i]);
  std::string row;
  for (const Field4Info& f : ResultTableFields()) {
    std::string text = v.count(f.name) ? v[f.name] : "";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!row.empty()) row += '|';
    row += text;
  }
  return row;
}

TEST_F(CrashTest, EveryReportedUnitSurvivesAKill) {
  const bool haveDbfread = PythonHas("dbfread");
  host.yesNoAnswers.push_back(0);
  ASSERT_EQ(OpenOrCreateStatTable(), 0);
  const std::string table = tmp.file("O6STAT.DBF");
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
      "for r in t:\n"
      "  print('|'.join((v or '') for v in r.values()))\n";

  std::mt19937 rng(20240615);
  std::uniform_int_distribution<int> pause(1, 40);
  std::set<long> stored[3];  // table, text, data
  long units = 0;
  int kills = 0;
  int tornEnds = 0;
  const auto start = std::chrono::steady_clock::now();
  while (kills < kKills && std::chrono::steady_clock::now() - start < kTimeBound) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const long base = static_cast<long>(kills) * kUnitsPerChild;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Child(fds[1], table, base);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)) + std::chrono::microseconds(pause(rng) * 37));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++kills;
    std::string reports;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) reports.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    std::istringstream in(reports);
    char what;
    long id;
    long last = base - 1;
    while (in >> what >> id) {
      stored[what == 'T' ? 0 : what == 'X' ? 1 : 2].insert(id);
      last = std::max(last, id);
    }
    units += last - base + 2;  // the stored ones and the one in progress

    // The text file: whole lines of units only.
    const TextFileWalk t = WalkTextFile(tmp.read("O6STAT.TXT"));
    ASSERT_FALSE(t.bad) << "kill " << kills;
    std::set<long> seen;
    for (const std::string& line : t.lines) {
      const long lid = IdOf(line.substr(73, 11));
      ASSERT_EQ(line, MakeResultTextLine(UnitNo(lid))) << "kill " << kills;
      seen.insert(lid);
    }
    for (long sid : stored[1]) ASSERT_TRUE(seen.count(sid)) << "text line of unit " << sid << " lost";
    tornEnds += t.torn;

    // The data file: whole records of units only.
    const StatFileWalk d = WalkStatFile(tmp.read("O6M_STAT.DAT"));
    ASSERT_FALSE(d.bad) << "kill " << kills;
    seen.clear();
    for (const std::string& rec : d.records) {
      const long did = IdOf(rec.substr(77, 11));
      FillCurves(static_cast<int>(did % 4096));
      ASSERT_EQ(rec, MakeStatDataRecord(UnitNo(did))) << "kill " << kills << " unit " << did;
      seen.insert(did);
    }
    for (long sid : stored[2]) ASSERT_TRUE(seen.count(sid)) << "data record of unit " << sid << " lost";
    tornEnds += d.torn;

    // The table, read by dbfread.
    if (haveDbfread) {
      const std::string out = RunPython(tmp, script, table);
      std::istringstream rows(out);
      seen.clear();
      for (std::string row; std::getline(rows, row);) {
        const size_t zf = [&] {
          size_t at = 0;
          for (int i = 0; i < 34; ++i) at = row.find('|', at) + 1;  // ZF_VAL is field 35
          return at;
        }();
        const long rid = IdOf(row.substr(zf, row.find('|', zf) - zf));
        ASSERT_EQ(row, ExpectedRow(rid)) << "kill " << kills;
        seen.insert(rid);
      }
      for (long sid : stored[0]) ASSERT_TRUE(seen.count(sid)) << "table record of unit " << sid << " lost";
    }
  }
  EXPECT_GE(kills, 10);
  EXPECT_GT(stored[2].size(), 0u);
  std::cout << "[ crash    ] " << kills << " kills, " << units << " units tried, stored " << stored[0].size()
            << " table records, " << stored[1].size() << " text lines, " << stored[2].size()
            << " data records; torn ends seen " << tornEnds << (haveDbfread ? "" : " (table not read: no dbfread)")
            << "\n";
  RecordProperty("kills", kills);
  RecordProperty("units", static_cast<int>(units));
}

}  // namespace
