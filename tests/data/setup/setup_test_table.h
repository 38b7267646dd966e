#pragma once
// A set-up table in a fresh folder for one test, with helpers that store raw
// field texts and read them back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/dbase/dbase.h"
#include "data/setup_record.h"
#include "support/temp_folder.h"

class SetupTestTable {
 public:
  explicit SetupTestTable(const std::vector<Field4Info>& fields = SetupTableFields()) {
    code4initLow(&cb_);
    db_ = d4create(&cb_, folder_.file("O6SETUP"), fields, {{"TYPE_TAG", "TYPE"}});
    EXPECT_NE(db_, nullptr);
  }
  ~SetupTestTable() { code4initUndo(&cb_); }
  SetupTestTable(const SetupTestTable&) = delete;
  SetupTestTable& operator=(const SetupTestTable&) = delete;

  Data4* db() const { return db_; }
  const TempFolder& folder() const { return folder_; }

  // Appends a record holding these texts (every other field blank).
  void append(const std::map<std::string, std::string>& values) {
    ASSERT_EQ(d4appendStart(db_, 0), 0);
    ASSERT_EQ(d4blank(db_), 0);
    for (const auto& [name, text] : values) {
      Field4* f = d4field(db_, name);
      ASSERT_NE(f, nullptr) << name;
      ASSERT_EQ(f4assign(f, text), 0) << name << " = " << text;
    }
    ASSERT_EQ(d4append(db_), 0);
  }

  // The stored text of a field of the type's record, blanks around removed.
  std::string stored(const std::string& type, const std::string& field) {
    EXPECT_EQ(d4seek(db_, TypeKey(type)), 0) << type;
    Field4* f = d4field(db_, field);
    EXPECT_NE(f, nullptr) << field;
    std::string text = f4str(f);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }

 private:
  TempFolder folder_;
  Code4 cb_;
  Data4* db_ = nullptr;
};
