/*
 * Checks the model behind the global settings dialog along its whole path: the constructor fills
 * the values from the configuration file, setters and leave functions change them under the
 * dialog's rules, and ok() puts them into the global slots and writes the file. The fixture
 * supplies a fresh folder with a base configuration, and a test overrides the keys it cares about
 * before it builds a model. A model shows the file as it was at construction, so a later
 * writeConfig needs a new model. The text rules for the resistor, voltage and folder fields are
 * also tested on their own, without a model.
 */
#include "app/global/global_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/global/global_fixture.h"
#include "data/setup_arrays.h"

namespace fs = std::filesystem;

namespace {

using GlobalSettingsTest = GlobalSettingsFixture;

// Compares field by field with EXPECT rather than ASSERT, so one run reports every compared field
// that differs instead of stopping at the first. The folder index is added to the message because
// those comparisons share one line.
void ExpectSameSettings(const GlobalSettings& a, const GlobalSettings& b) {
  EXPECT_EQ(a.extIo, b.extIo);
  EXPECT_EQ(a.cancelRecord, b.cancelRecord);
  EXPECT_EQ(a.repeatByReject, b.repeatByReject);
  EXPECT_EQ(a.chainOn, b.chainOn);
  EXPECT_EQ(a.chainDelay, b.chainDelay);
  EXPECT_EQ(a.breakOn, b.breakOn);
  EXPECT_EQ(a.graphByApprove, b.graphByApprove);
  EXPECT_EQ(a.graphByReject, b.graphByReject);
  EXPECT_EQ(a.graphDelay, b.graphDelay);
  EXPECT_EQ(a.storeApprove, b.storeApprove);
  EXPECT_EQ(a.storeReject, b.storeReject);
  EXPECT_EQ(a.storeResults, b.storeResults);
  EXPECT_EQ(a.dataFormat, b.dataFormat);
  EXPECT_EQ(a.userId, b.userId);
  EXPECT_EQ(a.userPassword, b.userPassword);
  EXPECT_EQ(a.userLock, b.userLock);
  EXPECT_EQ(a.statistics, b.statistics);
  EXPECT_EQ(a.include, b.include);
  EXPECT_EQ(a.reload, b.reload);
  EXPECT_EQ(a.graphicScaleAuto, b.graphicScaleAuto);
  for (int i = 0; i < kFolderCount; ++i) EXPECT_EQ(a.folders[i], b.folders[i]) << "folder " << i;
  EXPECT_EQ(a.ampOutputVolts, b.ampOutputVolts);
  EXPECT_EQ(a.rsCode, b.rsCode);
}

// The slot is changed before the model exists, and userId must still come out true, which shows
// that the constructor reads the file again instead of using the slots in memory. The resistor
// code is one less than the value in hundredths: code 49 is shown as 0.50.
TEST_F(GlobalSettingsTest, FillsTheValuesFromTheFileReadAgain) {
  SetSwSlot(SwConfig::UserId, "OFF");  // a change in memory only: the file's value wins
  GlobalSettingsModel model;
  const GlobalSettings& v = model.values();
  EXPECT_FALSE(v.extIo);
  EXPECT_TRUE(v.cancelRecord);
  EXPECT_FALSE(v.repeatByReject);
  EXPECT_TRUE(v.chainOn);
  EXPECT_EQ(v.chainDelay, 3);
  EXPECT_FALSE(v.breakOn);
  EXPECT_TRUE(v.graphByApprove);
  EXPECT_FALSE(v.graphByReject);
  EXPECT_FALSE(v.graphDelay);
  EXPECT_EQ(v.storeApprove, kStoreOn);
  EXPECT_EQ(v.storeReject, kStoreAut);
  EXPECT_EQ(v.storeResults, kStoreOff);
  EXPECT_EQ(v.dataFormat, kFormatTxt);
  EXPECT_TRUE(v.userId);
  EXPECT_FALSE(v.userPassword);
  EXPECT_TRUE(v.userLock);
  EXPECT_TRUE(v.statistics);
  EXPECT_EQ(v.include, kIncludeApproved);
  EXPECT_TRUE(v.reload);
  EXPECT_FALSE(v.graphicScaleAuto);
  EXPECT_EQ(v.folders[kFolderReference], "/ref/");
  EXPECT_EQ(v.folders[kFolderData], "/data/");
  EXPECT_EQ(v.folders[kFolderResults], "/results/");
  EXPECT_DOUBLE_EQ(v.ampOutputVolts, 2.5);
  EXPECT_EQ(v.rsCode, 49);
  EXPECT_TRUE(v.testSignalOn);
  EXPECT_EQ(model.rsShown(), "0.50");
  EXPECT_EQ(model.ampVoltsShown(), "2.50");
}

// The values in the file may be in either case, unknown or out of range, and the model must still
// start with something the dialog can show. Each case replaces a few base keys and looks just at
// the fields they affect.
TEST_F(GlobalSettingsTest, FillEdgeValues) {
  struct Case {
    std::map<std::string, std::string> keys;
    std::function<void(const GlobalSettings&)> check;
  } cases[] = {
      {{{"p04", "EXT"}}, [](const GlobalSettings& v) { EXPECT_TRUE(v.extIo); }},
      {{{"p04", "eXt"}}, [](const GlobalSettings& v) { EXPECT_TRUE(v.extIo); }},
      // Cancel Record starts off while all three store lists are OFF, whatever p30 holds.
      {{{"p07", "OFF"}, {"p14", "xyz"}, {"p18", "OFF"}}, [](const GlobalSettings& v) { EXPECT_FALSE(v.cancelRecord); }},
      {{{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "aut"}}, [](const GlobalSettings& v) { EXPECT_TRUE(v.cancelRecord); }},
      // Chain and Break are Off only by an 'F' in the second place.
      {{{"p11", "XX"}, {"p13", "of"}}, [](const GlobalSettings& v) {
         // "XX" has no F in second place, so Chain counts as on, although the text is not "ON".
         // "of" has a lower-case f there, which is enough to turn Break off.
         EXPECT_TRUE(v.chainOn);
         EXPECT_FALSE(v.breakOn);
       }},
      {{{"p19", "tab"}, {"p17", "pass"}}, [](const GlobalSettings& v) {
         // "tab" is not a known format and falls back to TXT, while "pass" is accepted in lower
         // case.
         EXPECT_EQ(v.dataFormat, kFormatTxt);
         EXPECT_EQ(v.include, kIncludeApproved);
       }},
      {{{"p19", "DBF"}, {"p17", "ALL"}, {"p12", "9"}}, [](const GlobalSettings& v) {
         EXPECT_EQ(v.dataFormat, kFormatDbf);
         EXPECT_EQ(v.include, kIncludeAll);
         // A chain delay of 9 is out of range and becomes 0; it is not pulled to the nearest end.
         // The resistor code in the next cases is treated differently: 1 is raised to 2 and 5000
         // is lowered to 999.
         EXPECT_EQ(v.chainDelay, 0);
       }},
      {{{"p42", "1"}}, [](const GlobalSettings& v) { EXPECT_EQ(v.rsCode, 2); }},
      {{{"p42", "5000"}}, [](const GlobalSettings& v) { EXPECT_EQ(v.rsCode, 999); }},
  };
  // The file must be written before the model is built, because the constructor is what reads it.
  for (const auto& c : cases) {
    writeConfig(c.keys);
    GlobalSettingsModel model;
    c.check(model.values());
  }
}

// Which control applies for which switches, and what a click on it does.
TEST_F(GlobalSettingsTest, DependentControlsFollowTheirSwitches) {
  // One row describes a control in one state of its master switch. The click calls the setter
  // directly, without asking whether the control is enabled, so the model itself has to refuse a
  // change that does not apply. Each row starts with the value opposite to the one the click sets;
  // otherwise a refused click could not be told from an accepted one.
  struct Case {
    const char* name;
    std::map<std::string, std::string> keys;
    int extIoPresent;
    std::function<bool(const GlobalSettingsModel&)> enabled;
    std::function<void(GlobalSettingsModel&)> click;
    std::function<bool(const GlobalSettings&)> clicked;  // the value after the click
    bool expectEnabled;
  };
  auto cancelRecord = [](const GlobalSettingsModel& m) { return m.cancelRecordEnabled(); };
  auto tickCancel = [](GlobalSettingsModel& m) { m.setCancelRecord(true); };
  auto cancelTicked = [](const GlobalSettings& v) { return v.cancelRecord; };
  auto breakEnabled = [](const GlobalSettingsModel& m) { return m.breakEnabled(); };
  auto breakOn = [](GlobalSettingsModel& m) { m.setBreak(true); };
  auto breakIsOn = [](const GlobalSettings& v) { return v.breakOn; };
  // The reload rows use this query too, since Include and Reload both depend on the Statistics
  // switch.
  auto include = [](const GlobalSettingsModel& m) { return m.includeEnabled(); };
  auto format = [](const GlobalSettingsModel& m) { return m.dataFormatEnabled(); };
  auto toDbf = [](GlobalSettingsModel& m) { m.setDataFormat(kFormatDbf); };
  auto isDbf = [](const GlobalSettings& v) { return v.dataFormat == kFormatDbf; };
  // p30 is left at the base value ON here, so the row that uses this map also shows that Cancel
  // Record starts off despite the file. The other cancel rows set p30 to OFF to give the click
  // something to change.
  const std::map<std::string, std::string> allOff = {{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}};
  const Case cases[] = {
      {"ext io absent", {}, 0, [](const GlobalSettingsModel& m) { return m.extIoEnabled(); },
       [](GlobalSettingsModel& m) { m.setExtIo(true); }, [](const GlobalSettings& v) { return v.extIo; }, false},
      {"ext io present", {}, 1, [](const GlobalSettingsModel& m) { return m.extIoEnabled(); },
       [](GlobalSettingsModel& m) { m.setExtIo(true); }, [](const GlobalSettings& v) { return v.extIo; }, true},
      {"cancel, all stores off", allOff, 1, cancelRecord, tickCancel, cancelTicked, false},
      {"cancel, approve on", {{"p07", "ON"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p30", "OFF"}}, 1, cancelRecord,
       tickCancel, cancelTicked, true},
      {"cancel, reject aut", {{"p07", "OFF"}, {"p14", "AUT"}, {"p18", "OFF"}, {"p30", "OFF"}}, 1, cancelRecord,
       tickCancel, cancelTicked, true},
      {"cancel, results on", {{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "ON"}, {"p30", "OFF"}}, 1, cancelRecord,
       tickCancel, cancelTicked, true},
      {"break, chain off", {{"p11", "OFF"}, {"p13", "OFF"}}, 1, breakEnabled, breakOn, breakIsOn, false},
      {"break, chain on", {{"p11", "ON"}, {"p13", "OFF"}}, 1, breakEnabled, breakOn, breakIsOn, true},
      {"include, statistics off", {{"p16", "OFF"}, {"p17", "ALL"}}, 1, include,
       [](GlobalSettingsModel& m) { m.setInclude(kIncludeApproved); },
       [](const GlobalSettings& v) { return v.include == kIncludeApproved; }, false},
      {"include, statistics on", {{"p16", "ON"}, {"p17", "ALL"}}, 1, include,
       [](GlobalSettingsModel& m) { m.setInclude(kIncludeApproved); },
       [](const GlobalSettings& v) { return v.include == kIncludeApproved; }, true},
      {"reload, statistics off", {{"p16", "OFF"}, {"p33", "OFF"}}, 1, include,
       [](GlobalSettingsModel& m) { m.setReload(true); }, [](const GlobalSettings& v) { return v.reload; }, false},
      {"reload, statistics on", {{"p16", "ON"}, {"p33", "OFF"}}, 1, include,
       [](GlobalSettingsModel& m) { m.setReload(true); }, [](const GlobalSettings& v) { return v.reload; }, true},
      {"format, results off", {{"p18", "OFF"}, {"p19", "TXT"}}, 1, format, toDbf, isDbf, false},
      {"format, results on", {{"p18", "ON"}, {"p19", "TXT"}}, 1, format, toDbf, isDbf, true},
      {"format, results aut", {{"p18", "AUT"}, {"p19", "TXT"}}, 1, format, toDbf, isDbf, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The presence flag is set for each row before the model is built, so a row with 0 does not
    // affect the rows after it.
    g_ExtIoPresent = c.extIoPresent;
    writeConfig(c.keys);
    GlobalSettingsModel model;
    EXPECT_EQ(c.enabled(model), c.expectEnabled);
    c.click(model);
    // The same flag serves for both checks: an enabled control must now hold the clicked value,
    // and a disabled one must still hold its starting value.
    EXPECT_EQ(c.clicked(model.values()), c.expectEnabled) << "a click changes only what applies";
  }
}

// The test above fixes the switches in the file; here they change on a living model, and the
// dependent controls must follow at once. p30 is ON in the file, yet Cancel Record starts off
// because the three store lists are OFF.
TEST_F(GlobalSettingsTest, SwitchingTheMasterSwitchChangesWhatApplies) {
  writeConfig({{"p11", "OFF"}, {"p16", "OFF"}, {"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p30", "ON"}});
  GlobalSettingsModel model;
  EXPECT_FALSE(model.values().cancelRecord);
  model.setChain(true);
  EXPECT_TRUE(model.breakEnabled());
  model.setStatistics(true);
  EXPECT_TRUE(model.includeEnabled());
  // The store list is chosen by its configuration slot. One list that is not OFF is enough to make
  // Cancel Record available, but it does not tick it; that takes the separate call below.
  model.setStore(SwConfig::StoreApprovedData, kStoreOn);
  EXPECT_TRUE(model.cancelRecordEnabled());
  model.setCancelRecord(true);
  EXPECT_TRUE(model.values().cancelRecord);
  // Back to all OFF: Cancel Record is cleared and stays cleared.
  model.setStore(SwConfig::StoreApprovedData, kStoreOff);
  EXPECT_FALSE(model.values().cancelRecord);
  // Turning another list on must not bring the old tick back. The same call makes the data format
  // available, since the results list is no longer OFF.
  model.setStore(SwConfig::StoreResults, kStoreAut);
  EXPECT_FALSE(model.values().cancelRecord);
  EXPECT_TRUE(model.dataFormatEnabled());
}

// Goes through the whole code range, because leaving the field turns the shown text back into a
// code. If one text were too long, changed by the filter or read as a neighbouring code, moving
// through the field would alter the setting. ASSERT stops at the first bad code instead of
// repeating the failure.
TEST(RsConversionTest, EveryCodeReadsBackThroughItsText) {
  for (int code = kRsCodeMin; code <= kRsCodeMax; ++code) {
    const std::string text = RsText(code);
    ASSERT_LE(text.size(), static_cast<size_t>(kRsFieldChars)) << code;
    ASSERT_EQ(FilterRsText(text), text) << code;
    ASSERT_EQ(RsCodeFromText(text), code) << text;
  }
  // The text is (code + 1) / 100, so 28 gives 0.29. In binary floating point 0.29 * 100 and 2.05 *
  // 100 come out just below 29 and 205, so cutting off instead of rounding would read these texts
  // one code too low. At 999 one decimal is dropped, because "10.00" would not fit the four
  // characters of the field.
  EXPECT_EQ(RsText(2), "0.03");
  EXPECT_EQ(RsText(28), "0.29");
  EXPECT_EQ(RsText(204), "2.05");
  EXPECT_EQ(RsText(998), "9.99");
  EXPECT_EQ(RsText(999), "10.0");
}

TEST(RsConversionTest, TypedValuesGiveTheNearestCodeWithinTheEnds) {
  struct {
    const char* typed;
    int code;
  } cases[] = {
      {"0.03", 2},  {"0.02", 2},  {"0.01", 2},  {"0", 2},    {"", 2},      {".", 2},
      {"0.5", 49},  {".5", 49},   {"0.29", 28}, {".125", 12}, {".124", 11}, {"2.05", 204},
      {"9.99", 998}, {"10", 999}, {"10.0", 999}, {"12", 999}, {"9999", 999}, {"10.01", 999},
      {"1.2.3", 119},
  };
  for (const auto& c : cases) EXPECT_EQ(RsCodeFromText(c.typed), c.code) << c.typed;
  // The filter drops characters it does not accept and cuts the rest to four. A comma is removed,
  // not turned into a point, so "0,5" becomes "05".
  EXPECT_EQ(FilterRsText("1x"), "1");
  EXPECT_EQ(FilterRsText("a0,5b"), "05");
  EXPECT_EQ(FilterRsText("12345"), "1234");
}

// Leaving the field with the text it already shows must keep the code, at both ends and at values
// that are sensitive to rounding. Edited text is converted, limited and shown again from the
// resulting code, so the field can differ from what was typed.
TEST_F(GlobalSettingsTest, RsFieldTakesOnlyEditedText) {
  for (int code : {2, 28, 204, 998, 999}) {
    writeConfig({{"p42", std::to_string(code)}});
    GlobalSettingsModel model;
    model.leaveRs(model.rsShown());
    EXPECT_EQ(model.values().rsCode, code) << "tabbing through changes nothing";
  }
  GlobalSettingsModel model;
  model.leaveRs("0.01");
  EXPECT_EQ(model.values().rsCode, 2);
  EXPECT_EQ(model.rsShown(), "0.03");
  model.leaveRs("12");
  EXPECT_EQ(model.values().rsCode, 999);
  EXPECT_EQ(model.rsShown(), "10.0");
  model.leaveRs(".125");
  EXPECT_EQ(model.values().rsCode, 12);
  EXPECT_EQ(model.rsShown(), "0.13") << "the field shows the code it holds";
}

// The typed number is rounded to three significant digits, and the rounded value is what gets
// stored. 100.4 becomes 100 and is taken, while 100.6 becomes 101 and is undone. At the low end
// 0.316 is taken and 0.315 is not. Text that is not a plain number, such as "1,5" or an empty
// field, also brings back the previous text.
TEST_F(GlobalSettingsTest, OutputVoltageAtAndPastItsEnds) {
  struct {
    const char* typed;
    const char* shown;  // after leaving; "2.50" (the previous text) when undone
    double volts;
  } cases[] = {
      {"2.5", "2.50", 2.5},     {"150", "2.50", 2.5},      {"101", "2.50", 2.5},    {"100", "100", 100.0},
      {"100.4", "100", 100.0},  {"100.6", "2.50", 2.5},    {"0.316", "0.316", 0.316}, {"0.315", "2.50", 2.5},
      {"0.3", "2.50", 2.5},     {"0.31", "2.50", 2.5},     {"0.9996", "1.00", 1.0}, {"12.345", "12.3", 12.3},
      {"1,5", "2.50", 2.5},     {"-1", "2.50", 2.5},       {"", "2.50", 2.5},       {"abc", "2.50", 2.5},
      {"99.96", "100", 100.0},  {"5", "5.00", 5.0},
  };
  for (const auto& c : cases) {
    // A new model for each case starts again at the 2.5 of the base file, so an undone entry
    // always shows "2.50" and no case depends on the one before.
    GlobalSettingsModel model;
    model.leaveAmpVolts(c.typed);
    EXPECT_EQ(model.ampVoltsShown(), c.shown) << c.typed;
    EXPECT_DOUBLE_EQ(model.values().ampOutputVolts, c.volts) << c.typed;
  }
  EXPECT_EQ(AmpVoltsText(0.5), "0.500");
  EXPECT_EQ(AmpVoltsText(1.0), "1.00");
  EXPECT_EQ(AmpVoltsText(10.0), "10.0");
  EXPECT_EQ(AmpVoltsText(100.0), "100");
}

// The filter gets the text before and after an edit and returns what the field may keep. It has to
// find the inserted part, because a bad character is taken out wherever it was inserted, while the
// text around it stays.
TEST(FolderFilterTest, EachInsertedCharacterThatBreaksTheRulesIsRemoved) {
  struct {
    const char* before;
    const char* after;
    const char* kept;
  } cases[] = {
      {"", "1", ""},              // not absolute at the first character
      {"", "a", ""},
      {"", "/", "/"},
      {"/", "/1", "/1"},
      {"/a", "/a1", "/a1"},
      {"/a", "/a ", "/a "},
      {"/a ", "/a  ", "/a "},     // no second blank
      {"/", "/ ", "/ "},
      {"/a", "/a\\", "/a"},
      {"/a", "/a:", "/a"},
      {"/a", "/a&", "/a"},        // '&' stands for a blank in the file
      {"/a", "/a`", "/a"},
      {"/a", "/a\t", "/a"},
      {"/a", "/a\xe9", "/a"},     // ASCII letters only
      {"/a", "/a_b-c.d/", "/a_b-c.d/"},
      {"", "/ab:c\\d", "/abcd"},  // a paste keeps its good characters
      {"/ac", "/abc", "/abc"},    // an insertion in the middle
      {"/ac", "/a:c", "/ac"},
      {"/abc", "abc", "abc"},     // a deletion is left to the check on leaving
  };
  for (const auto& c : cases) EXPECT_EQ(FilterFolderEdit(c.before, c.after), c.kept) << c.before << " -> " << c.after;
  // This folder has exactly kFolderChars characters with its leading '/', so one more character
  // must be dropped.
  const std::string longest = "/" + std::string(kFolderChars - 1, 'x');
  EXPECT_EQ(FilterFolderEdit(longest, longest + "y"), longest);
}

// Follows one model through a series of entries, so a later step relies on the folders accepted
// earlier. The confirm function records the folder it is asked about and gives the current answer,
// which shows both whether a question was asked and what followed from it.
TEST_F(GlobalSettingsTest, LeavingAFolderField) {
  GlobalSettingsModel model;
  std::vector<std::string> asked;
  bool answer = true;
  auto confirm = [&](const std::string& f) {
    asked.push_back(f);
    return answer;
  };
  const std::string existing = station();

  model.leaveFolder(kFolderData, "relative/data", confirm);
  EXPECT_EQ(model.values().folders[kFolderData], "/data/") << "not absolute: the stored folder is put back";
  // station() ends in '/', which is cut off here to show that the model adds it again. The folder
  // exists, so no question is needed.
  model.leaveFolder(kFolderData, existing.substr(0, existing.size() - 1), confirm);
  EXPECT_EQ(model.values().folders[kFolderData], existing) << "an existing folder is taken with its '/'";
  EXPECT_TRUE(asked.empty());

  const std::string fresh = existing + "new one/deeper";
  model.leaveFolder(kFolderReference, fresh, confirm);
  // The question names the folder in its final form, with the '/' already appended.
  ASSERT_EQ(asked, std::vector<std::string>{fresh + "/"});
  EXPECT_TRUE(fs::is_directory(fresh)) << "created with its parents";
  EXPECT_EQ(model.values().folders[kFolderReference], fresh + "/");

  answer = false;
  asked.clear();
  // A refusal has two effects to check: the folder is not created on disk, and the stored one
  // stays.
  model.leaveFolder(kFolderResults, existing + "declined", confirm);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(fs::exists(existing + "declined"));
  EXPECT_EQ(model.values().folders[kFolderResults], "/results/");

  // A folder that cannot be created is not taken.
  answer = true;
  folder.write("plainfile", "x");
  // A plain file stands where the parent folder would have to be, so creation fails even though
  // the answer is yes.
  model.leaveFolder(kFolderResults, existing + "plainfile/sub", confirm);
  EXPECT_EQ(model.values().folders[kFolderResults], "/results/");

  // Unchanged text is not checked again; empty text is the station folder.
  asked.clear();
  model.leaveFolder(kFolderResults, "/results/", confirm);
  EXPECT_TRUE(asked.empty());
  model.leaveFolder(kFolderResults, "", confirm);
  EXPECT_EQ(model.values().folders[kFolderResults], "");

  // Too long once the '/' is appended.
  const std::string tooLong = "/" + std::string(kFolderChars - 1, 'x');
  // The text itself has kFolderChars characters, and the appended '/' makes it one too many. The
  // data folder accepted earlier must remain.
  model.leaveFolder(kFolderData, tooLong, confirm);
  EXPECT_EQ(model.values().folders[kFolderData], existing);
}

// A browsed folder is judged by its text alone: "/some/where" is taken without a question. The '/'
// is added only if it is missing, so the root stays "/". With its closing '/', a name of
// kFolderChars - 2 letters fills the limit exactly, and one letter more is refused.
TEST_F(GlobalSettingsTest, BrowsedFolderIsTakenWhenAbsoluteAndItFits) {
  GlobalSettingsModel model;
  EXPECT_TRUE(model.takeBrowsedFolder(kFolderData, "/some/where"));
  EXPECT_EQ(model.values().folders[kFolderData], "/some/where/");
  EXPECT_TRUE(model.takeBrowsedFolder(kFolderData, "/"));
  EXPECT_EQ(model.values().folders[kFolderData], "/");
  EXPECT_FALSE(model.takeBrowsedFolder(kFolderData, "relative"));
  EXPECT_FALSE(model.takeBrowsedFolder(kFolderData, "/" + std::string(kFolderChars - 1, 'x')));
  EXPECT_TRUE(model.takeBrowsedFolder(kFolderData, "/" + std::string(kFolderChars - 2, 'x')));
  EXPECT_EQ(model.values().folders[kFolderData].size(), static_cast<size_t>(kFolderChars));
}

// Follows the changes to both places where ok() leaves them: the globals the program works with
// and the file. Access is granted at the start so that the check after ok() can show it being
// given up.
TEST_F(GlobalSettingsTest, OkWritesTheSlotsAndTheFile) {
  g_SetupAccess = 1;
  writeConfig({{"p10", ""}});
  GlobalSettingsModel model;
  model.setExtIo(true);
  model.setRepeatByReject(true);
  model.setChain(false);
  model.setChainDelay(0);
  model.setGraphDelay(true);
  // The results list has to leave OFF before the format is set, because the model ignores a format
  // change while results are not stored.
  model.setStore(SwConfig::StoreResults, kStoreAut);
  model.setDataFormat(kFormatDbf);
  model.setStatistics(true);
  model.setInclude(kIncludeAll);
  model.setGraphicScaleAuto(true);
  model.leaveRs("1");
  model.leaveAmpVolts("10");
  model.ok();

  EXPECT_EQ(g_SetupAccess, 0);
  EXPECT_EQ(g_ChainOn, 0);
  EXPECT_EQ(g_ChainDelaySec, 0);
  EXPECT_EQ(g_BreakOn, 0);
  // The typed 1 ohm is 100 hundredths, which is code 99.
  EXPECT_EQ(g_ChGain[0][2], 99);
  EXPECT_EQ(g_ChGain[1][2], 99) << "both systems use the one resistor";
  EXPECT_STREQ(g_SwConfig[SwConfig::ChainDelay], "OFF   ");
  const auto keys = writtenKeys();
  const std::map<std::string, std::string> expected = {
      {"p00", "ON "},  {"p01", "OFF"},  {"p02", "/ref/"}, {"p03", "/data/"}, {"p04", "EXT"}, {"p07", "ON "},
      {"p08", "ON "},  {"p10", "ON "},  {"p11", "OFF"},   {"p12", "OFF  "},  {"p13", "OFF"}, {"p14", "AUT"},
      {"p15", "ON "},  {"p16", "ON "},  {"p17", "ALL "},  {"p18", "AUT"},    {"p19", "DBF"}, {"p21", "OFF"},
      {"p30", "ON "},  {"p32", "/results/"}, {"p33", "ON "}, {"p34", "ON "}, {"p40", "10.000"}, {"p42", "99"},
      {"p57", "ON "},  {"p67", "ON "},
  };
  // The values are compared with their trailing blanks, because SwFileKeys removes just the line
  // end. Short words are padded to the width of their field: "ON " takes three characters, and the
  // delay's "OFF  " takes five.
  for (const auto& [key, value] : expected) EXPECT_EQ(keys.at(key), value) << key;
}

// The three blocks build on each other, since each new model reads what the previous ok() wrote.
// In the first, the tick is refused and the file's ON survives, although the model holds false.
// The second turns a list on, and that saved list is what lets the third clear p30.
TEST_F(GlobalSettingsTest, OkStoresCancelRecordOnlyWhileAStoreListIsOn) {
  writeConfig({{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p30", "ON"}});
  {
    GlobalSettingsModel model;
    model.setCancelRecord(true);
    model.ok();
  }
  EXPECT_EQ(writtenKeys().at("p30"), "ON ") << "all OFF: p30 stays as it was";
  {
    GlobalSettingsModel model;
    model.setStore(SwConfig::StoreApprovedData, kStoreOn);
    model.setCancelRecord(true);
    model.ok();
  }
  EXPECT_EQ(writtenKeys().at("p30"), "ON ");
  {
    GlobalSettingsModel model;
    model.setCancelRecord(false);
    model.ok();
  }
  EXPECT_EQ(writtenKeys().at("p30"), "OFF");
}

// Whatever the dialog shows, a save and a fresh read give the same values back.
TEST_F(GlobalSettingsTest, SavedSettingsReadBackTheSame) {
  // The folder is created beforehand so that leaving the field finds it and asks nothing; the
  // edits pass no confirm function. Its blank tests that a folder name with a blank survives the
  // file.
  const std::string spaced = station() + "with blank/";
  fs::create_directories(spaced);
  std::vector<std::function<void(GlobalSettingsModel&)>> edits = {
      [](GlobalSettingsModel&) {},
      [&](GlobalSettingsModel& m) {
        m.leaveFolder(kFolderData, spaced, nullptr);
        m.leaveFolder(kFolderResults, "", nullptr);
        m.leaveRs("2.05");
        m.leaveAmpVolts("0.316");
        m.setChainDelay(5);
        m.setStore(SwConfig::StoreRejectedData, kStoreOff);
      },
      [](GlobalSettingsModel& m) {
        m.leaveFolder(kFolderReference, "", nullptr);
        m.leaveFolder(kFolderData, "", nullptr);
        m.leaveFolder(kFolderResults, "", nullptr);
        m.leaveRs("9.99");
        m.leaveAmpVolts("100");
        m.setChain(false);
        m.setStatistics(false);
      },
  };
  // The file is not reset between rounds, so each edit starts from the settings the previous one
  // saved.
  for (size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    GlobalSettings shown;
    {
      GlobalSettingsModel model;
      edits[i](model);
      // The values are copied before saving, as the model is gone by the time they are compared.
      shown = model.values();
      model.ok();
    }
    for (int f = 0; f < kFolderCount; ++f) {
      // An empty folder field means the station folder and is read back under its full name, so
      // the expected value is changed to match.
      if (shown.folders[f].empty()) shown.folders[f] = station();  // the station folder, by its name
    }
    // Clearing the globals makes sure that the second model can get its values only from the file.
    // The start folder is set again because the reset clears it, as in the fixture's SetUp.
    ResetGlobalState();
    g_StartFolder = folder.path().string();
    GlobalSettingsModel again;
    ExpectSameSettings(again.values(), shown);
  }
}

}  // namespace
