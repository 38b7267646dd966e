#pragma once
// A start-up folder with a scripted host for the access tests, and the code
// files built byte by byte from their layouts.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/access/key_codes.h"
#include "app/access/password_codes.h"
#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/hw_config.h"
#include "support/temp_folder.h"

inline void AppendU16(std::string& b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void AppendU32(std::string& b, uint32_t v) {
  AppendU16(b, v & 0xFFFF);
  AppendU16(b, v >> 16);
}

// "ORV6.BIN" as supplied: tag 11, unused 0, id 10, rest length 26, the code
// length and the 24 bytes 0..23 of the not-set pattern.
inline std::string NotSetMasterFile(unsigned length = 24) {
  std::string b;
  AppendU16(b, 11);
  AppendU16(b, 0);
  AppendU16(b, 10);
  AppendU16(b, 26);
  AppendU16(b, length);
  for (int i = 0; i < 24; ++i) b.push_back(static_cast<char>(i));
  return b;
}

// The stored master bytes of a plain code, straight from the formula.
inline std::vector<uint8_t> ExpectedMasterBytes(const std::string& plain) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < plain.size(); ++i) {
    const int c = static_cast<uint8_t>(plain[i]);
    out.push_back(static_cast<uint8_t>(((kMasterTable[i] & 0xFF) + (c - 32)) * 2));
  }
  return out;
}

inline int ExpectedMean(const std::vector<uint8_t>& stored) {
  int sum = 0;
  for (uint8_t b : stored) sum += b;
  return sum / static_cast<int>(stored.size());
}

// One level code record from the layout.
inline std::string ExpectedRecord(int level, const std::string& plain, int m, uint8_t flag) {
  std::string r;
  AppendU16(r, static_cast<unsigned>(level + 11));
  AppendU16(r, 27);
  r.push_back(static_cast<char>(flag));
  AppendU16(r, static_cast<unsigned>(plain.size()));
  for (size_t i = 0; i < 24; ++i) {
    if (i < plain.size()) {
      const int c = static_cast<uint8_t>(plain[i]);
      r.push_back(static_cast<char>(static_cast<uint8_t>((kLevelTable[level][i] & 0xFF) + (c - 32) + m)));
    } else {
      r.push_back('\0');
    }
  }
  return r;
}

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_StartFolder = folder.path().string();
    ResetAccessState();
    g_KeyFileMode = 0;
  }
  void TearDown() override {
    ResetAccessState();
    g_KeyFileMode = 0;
  }

  // A station whose master code is set to `master`.
  void WithMasterCode(const std::string& master) {
    folder.write(kMasterCodeFile, NotSetMasterFile());
    StoreNewMasterCode(master);
  }

  // Saves level code lists through the manager's model; `disabled` lists the
  // levels whose Disable box is ticked.
  void SaveLevels(const std::vector<std::pair<int, std::string>>& codes, const std::vector<int>& disabled = {}) {
    PasswordManagerModel model;
    model.open();
    for (const auto& [level, code] : codes) ASSERT_TRUE(model.add(level, code)) << code;
    for (int level : disabled) model.setDisabled(level, true);
    ASSERT_EQ(model.save(), "");
    std::fill(std::begin(g_LevelDisabled), std::end(g_LevelDisabled), 0);
  }

  TempFolder folder{true};
  host::ScopedScriptedHost ui;
};
