#pragma once
// A station folder for one test: the reference and results folders point into
// a fresh temporary folder, a scripted host answers the questions, and every
// table, buffer and flag is back at its start value afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "support/temp_folder.h"

class TablesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTables();
    ResetSetupArrays();
    ResetCurveRecordState();
    g_StartFolder = tmp.path().string();
    g_ReferencePath = tmp.path().string() + "/";
    g_ResultsPath = tmp.path().string() + "/";
  }
  void TearDown() override {
    ResetTables();
    FreeWorkBuffers();
    GetCurveRecordHooks() = {};
    g_StartFolder.clear();
    g_ReferencePath.clear();
    g_ResultsPath.clear();
  }

  // Texts of the questions asked, and of the error boxes shown.
  std::vector<std::string> Questions() const { return host.texts("yesno"); }
  std::vector<std::string> Messages() const { return host.messages(); }

  // Size check of a table file: header + records x record length + end mark.
  void ExpectConsistentSize(const std::string& file) {
    const std::string bytes = tmp.read(file);
    ASSERT_GE(bytes.size(), 32u) << file;
    auto u = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    const size_t records = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
    const size_t headerLen = u(8) | u(9) << 8;
    const size_t recordLen = u(10) | u(11) << 8;
    EXPECT_EQ(bytes.size(), headerLen + records * recordLen + 1) << file;
    EXPECT_EQ(bytes.back(), '\x1A') << file;
  }

  TempFolder tmp;
  host::ScopedScriptedHost host;
};

// Debian's own interpreter, which has the packaged readers.
inline const char* kSystemPython = "/usr/bin/python3";

inline bool PythonHas(const char* module) {
  const std::string cmd = std::string(kSystemPython) + " -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a script with Python and returns its output (stderr included).
inline std::string RunPython(const TempFolder& tmp, const std::string& script, const std::string& arg) {
  tmp.write("oracle.py", script);
  const std::string out = tmp.file("oracle.out");
  const std::string cmd = "PYTHONIOENCODING=utf-8 " + std::string(kSystemPython) + " '" + tmp.file("oracle.py") +
                          "' '" + arg + "' >'" + out + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string text = tmp.read("oracle.out");
  EXPECT_EQ(rc, 0) << text;
  return text;
}
