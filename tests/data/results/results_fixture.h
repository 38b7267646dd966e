#pragma once
// A station folder with one type loaded into system 0 (250 points, channels A
// and C on, A smoothed) and measured curves in the work buffers, plus
// independent readers of the text file and the statistics data file that
// parse bytes only.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/curve_records.h"
#include "data/result_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/tables/tables_fixture.h"
#include "data/work_buffers.h"

class ResultsFixture : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    ResetSwConfig();
    ResetResultRecording();
    g_ResultsPath = tmp.path().string() + "/";
    g_DataPath = tmp.path().string() + "/";
    SetSwSlot(SwConfig::StoreResults, "ON ");
    SetSwSlot(SwConfig::ResultsFormat, "DBF");
    SetSwSlot(SwConfig::StoreApprovedData, "ON ");
    SetSwSlot(SwConfig::StoreRejectedData, "ON ");
    LoadType("SPEAKER-10", "CHAINED-20");
    AllocWorkBuffers();
    FillCurves(7);
  }
  void TearDown() override {
    ResetResultRecording();
    ResetSwConfig();
    ResetSetupArrays();
    TablesFixture::TearDown();
  }

 public:
  static void LoadType(const char* name, const char* chain) {
    std::strncpy(g_TypeName[0], name, kTypeNameLen);
    std::strncpy(g_ChainType[0], chain, kTypeNameLen);
    g_Points[0] = 250;
    g_StartFreq[0] = 20;
    g_EndFreq[0] = 20000;
    for (int ch = 0; ch < kChannels; ++ch) {
      g_ChValid[0][ch] = (ch == 0 || ch == 2) ? 1 : 0;
      g_ChLinLog[0][ch] = ch == 2 ? 1 : 0;
      g_ChGain[0][ch] = static_cast<int16_t>(3 + ch);
      g_DSmooth[0][ch] = ch == 0 ? 2 : 0;
      g_ChSpl[0][ch] = ch == 0 ? 1 : 0;
    }
    g_PulsOn[0] = 1;
    g_FreqMove[0] = 1;
    g_ResStart[0] = 10;
    g_ResEnd[0] = 40;
    g_ThreeLimit[0] = 0;
    g_SplSensitivity[0] = 38.08;
    g_SplSensitivity[1] = -12.5;
    g_SplSensitivity[2] = 50.25;
  }

  // Level words that tell channel, point and seed apart.
  static int16_t Word(int seed, int ch, int i, bool raw) {
    return static_cast<int16_t>((seed * 37 + ch * 1000 + i * 3 + (raw ? 500 : 0)) % 4096);
  }
  static void FillCurves(int seed) {
    for (int ch = 0; ch < kChannels; ++ch) {
      for (int i = 0; i < WorkBuffers::kInputRow; ++i) {
        input_data[ch * WorkBuffers::kInputRow + i] = Word(seed, ch, i, false);
        input_data_unsmoothed[ch * WorkBuffers::kInputRow + i] = Word(seed, ch, i, true);
      }
    }
  }

  // A unit: A passed, C failed its limits, the second limit failed.
  static ResultValues Unit(const std::string& zf = "123.4 Hz") {
    ResultValues v;
    v.resultBits = 0x04 | 0x20;
    v.resFail = 1;
    v.polarityFail = 0;
    v.fChar = '0';
    v.loudChar = '*';
    v.qChar = '1';
    v.loudValue = "87.25 dB";
    v.zfVal = zf;
    v.zvVal = "6.80 Ohm";
    v.zfMin = "410 Hz";
    v.zvMin = "5.90 Ohm";
    v.zqVal = "0.71";
    v.fVal = "1.2";
    v.testDateTime = "061524091530";
    return v;
  }

 protected:
  // Opens the main result table as the run mode does.
  void OpenMainTable() {
    host.yesNoAnswers.push_back(0);
    ASSERT_EQ(OpenOrCreateStatTable(), 0);
    ASSERT_EQ(OpenStatTable(), 0);
    ASSERT_NE(g_dbStat, nullptr);
  }
};

// Little-endian words of a byte string.
inline unsigned ByteAt(const std::string& s, size_t i) { return static_cast<unsigned char>(s.at(i)); }
inline unsigned Le16At(const std::string& s, size_t i) { return ByteAt(s, i) | ByteAt(s, i + 1) << 8; }

// The records of a statistics data file, walked by their length words from
// the start; `torn` is set when the last piece is shorter than it claims (no
// record), `bad` when a length word cannot be a record's.
struct StatFileWalk {
  std::vector<std::string> records;
  bool torn = false;
  bool bad = false;
};
inline StatFileWalk WalkStatFile(const std::string& bytes) {
  StatFileWalk w;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 4) {
      w.torn = true;
      break;
    }
    const unsigned len = Le16At(bytes, pos + 2);
    if (Le16At(bytes, pos) != 21 || len < 179) {
      w.bad = true;
      break;
    }
    if (pos + len > bytes.size()) {
      w.torn = true;
      break;
    }
    w.records.push_back(bytes.substr(pos, len));
    pos += len;
  }
  return w;
}

// The lines of the result text file: whole 138-byte lines ending in CR LF;
// `torn` when a shorter piece ends the file, `bad` when a line is malformed.
struct TextFileWalk {
  std::vector<std::string> lines;
  bool torn = false;
  bool bad = false;
};
inline TextFileWalk WalkTextFile(const std::string& bytes) {
  TextFileWalk w;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    if (lf == std::string::npos) {
      w.torn = true;
      break;
    }
    const std::string line = bytes.substr(pos, lf + 1 - pos);
    if (line.size() != 138 || line[136] != '\r') {
      w.bad = true;
      break;
    }
    w.lines.push_back(line);
    pos = lf + 1;
  }
  return w;
}
