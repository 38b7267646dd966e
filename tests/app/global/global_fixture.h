#pragma once
// A station folder with a software configuration for the global settings
// tests: the file is built from a base set of keys with overrides, and the
// written file can be read back key by key.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "app/access/key_codes.h"
#include "app/host/scripted_host.h"
#include "app/start_up.h"
#include "data/app_files.h"
#include "data/hw_config.h"
#include "data/sw_config.h"
#include "support/temp_folder.h"

inline constexpr const char* kSwConfigFile = "ORV6-SW.CFG";

// Every key the dialog edits, with values that differ from their neighbours'.
inline std::map<std::string, std::string> BaseSwKeys() {
  return {
      {"p00", "ON"},   {"p01", "OFF"},  {"p02", "/ref/"},  {"p03", "/data/"}, {"p04", "KEY"},
      {"p07", "ON"},   {"p08", "OFF"},  {"p10", "SPARE"},  {"p11", "ON"},     {"p12", "3"},
      {"p13", "OFF"},  {"p14", "AUT"},  {"p15", "ON"},     {"p16", "ON"},     {"p17", "PASS"},
      {"p18", "OFF"},  {"p19", "TXT"},  {"p21", "OFF"},    {"p30", "ON"},     {"p32", "/results/"},
      {"p33", "ON"},   {"p34", "OFF"},  {"p40", "2.5"},    {"p42", "49"},     {"p57", "ON"},
      {"p67", "OFF"},
  };
}

inline std::string SwConfigText(const std::map<std::string, std::string>& keys) {
  std::string text;
  for (const auto& [key, value] : keys) text += key + " = " + value + "\r\n";
  return text;
}

// The values of a configuration file by key, as written ("pNN = value").
inline std::map<std::string, std::string> SwFileKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 6 && line.compare(3, 3, " = ") == 0) keys[line.substr(0, 3)] = line.substr(6);
  }
  return keys;
}

class GlobalSettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalState();
    g_StartFolder = folder.path().string();
    g_ExtIoPresent = 1;
    writeConfig({});
  }
  void TearDown() override { ResetGlobalState(); }

  // Writes the base configuration with the given keys replaced or added.
  void writeConfig(const std::map<std::string, std::string>& overrides) {
    auto keys = BaseSwKeys();
    for (const auto& [k, v] : overrides) keys[k] = v;
    folder.write(kSwConfigFile, SwConfigText(keys));
  }
  std::string configBytes() const { return folder.read(kSwConfigFile); }
  std::map<std::string, std::string> writtenKeys() const { return SwFileKeys(configBytes()); }
  std::string station() const { return folder.path().string() + "/"; }

  TempFolder folder{true};
  host::ScopedScriptedHost ui;
};
