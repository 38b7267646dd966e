/*
 * Exercises the software configuration file end to end: the exact text written, the tolerant
 * reading of odd input, the fatal errors, and the number and folder helpers beneath them. Settings
 * live in global slots and in separate globals for numbers and folders, so a typical test resets
 * these, writes or supplies a file in a temporary start-up folder, calls the reader and inspects
 * the globals. The scripted host answers yes/no questions and records messages, and FatalText
 * captures errors that would end the program. Resetting between steps matters, because the reader
 * leaves settings without a key mostly as they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "data/config/config_test_support.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr const char* kFile = "ORV6-SW.CFG";

// Gives each test cleared globals and its own start-up folder, because the reader and writer take
// no arguments and find everything through global state.
class SwConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSwConfig();
    ResetSetupArrays();
    g_StartFolder = folder.path().string();
  }
  std::string Slot(int slot) const { return g_SwConfig[slot]; }
  // The files of the folder other than the configuration: leftovers of a write.
  int StrayFiles() const {
    int n = 0;
    // The comparison adds 1 for each name that differs, so the result is 0 when just the
    // configuration file is present or the folder is empty.
    for (const auto& entry : fs::directory_iterator(folder.path())) n += entry.path().filename() != kFile;
    return n;
  }

  TempFolder folder;
  host::ScopedScriptedHost h;
};

// Every setting as the reader leaves it, so that a write and a read give it back unchanged.
void FillEverySetting() {
  // The texts carry the blanks the reader would add, such as "ON " or "3 sec.". Without them the
  // later slot comparison would fail although the setting is the same.
  struct {
    int slot;
    const char* text;
  } slots[] = {
      {SwConfig::DisplayGraphApproved, "ON "}, {SwConfig::DisplayGraphRejected, "OFF"},
      {SwConfig::StartControl, "EXT"},         {SwConfig::BeepOnReject, "ON "},
      {SwConfig::BellOnApprove, "OFF"},        {SwConfig::StoreApprovedData, "AUT"},
      {SwConfig::GraphicScaleAuto, "ON "},     {SwConfig::SpareP10, "SPARE"},
      {SwConfig::Chain, "ON "},                {SwConfig::ChainDelay, "3 sec."},
      {SwConfig::Break, "ON"},                 {SwConfig::StoreRejectedData, "AUT"},
      {SwConfig::UserId, "OFF"},               {SwConfig::ScreenStatistics, "ON "},
      {SwConfig::StatisticsInclude, "PASS"},   {SwConfig::StoreResults, "AUT"},
      {SwConfig::ResultsFormat, "TXT"},        {SwConfig::UserPassword, "ON "},
      {SwConfig::ShowUpper, "OFF"},            {SwConfig::ShowLower, "ON"},
      {SwConfig::ShowMax, "OFF"},              {SwConfig::ShowMin, "ON"},
      {SwConfig::ShowAve, "OFF"},              {SwConfig::ShowPlusStd, "ON"},
      {SwConfig::ShowMinusStd, "OFF"},         {SwConfig::SigmaFactor, "4"},
      {SwConfig::CancelRecord, "OFF"},         {SwConfig::SpareP31, "OFF "},
      {SwConfig::ReloadStatistics, "ON "},     {SwConfig::DisplayGraphDelay, "ON "},
      {SwConfig::BestFitChannelA, "ON"},       {SwConfig::BestFitChannelB, "OFF"},
      {SwConfig::BestFitChannelC, "on"},       {SwConfig::BestFitChannelD, "OFF"},
      {SwConfig::BestFitReference, "USER"},    {SwConfig::UserLock, "ON"},
      {SwConfig::RepeatByReject, "ON"},
  };
  for (const auto& s : slots) SetSwSlot(s.slot, s.text);
  // These numbers repeat what the slots say and have to agree with them, since for example the
  // writer takes p12 from the delay number and not from the slot text.
  g_ChainOn = 1;
  g_ChainDelaySec = 3;
  g_BreakOn = 1;
  // The blank is deliberate: a blank separates words in the file, so this path tests the
  // substitution that carries it through.
  g_ReferencePath = "/station/ref data/";
  g_DataPath = "/station/data/";
  g_ResultsPath = "results";  // relative to the start-up folder
  g_AmpOutputVolts = 2.5;
  // The single key p42 sets this gain for both channels, so the two values must be equal to
  // survive a round trip.
  g_ChGain[0][2] = 47;
  g_ChGain[1][2] = 47;
  // Elements 0 to 5 travel as p44 to p49 and element 7 as p50. Element 6 has no key, so it has to
  // be 0 here or the comparison after reading would fail.
  const float offsets[8] = {-10.0f, 0.25f, 1.5f, -3.75f, 9.99f, 0.0f, 0.0f, 2.5f};
  std::memcpy(g_InputCalOffset, offsets, sizeof offsets);
  g_SplSensitivity[0] = 38.08;
  g_SplSensitivity[1] = 50.5;
}

}  // namespace

TEST_F(SwConfigTest, RoundTripKeepsEverySetting) {
  FillEverySetting();
  char slots[kSwSlots][kSwSlotLen];
  // Saves the slots before the reset below, so the check compares with what was in memory at the
  // time of writing.
  std::memcpy(slots, g_SwConfig, sizeof slots);
  float offsets[8];
  std::memcpy(offsets, g_InputCalOffset, sizeof offsets);

  WriteSwConfig();
  const std::string first = folder.read(kFile);
  // Clearing both groups of globals ensures that what is found afterwards came from the file.
  ResetSwConfig();
  ResetSetupArrays();
  ReadSwConfig();

  for (int i = 0; i < kSwSlots; ++i) EXPECT_STREQ(g_SwConfig[i], slots[i]) << "slot " << i;
  EXPECT_EQ(g_ReferencePath, "/station/ref data/");
  EXPECT_EQ(g_DataPath, "/station/data/");
  EXPECT_EQ(g_ResultsPath, "results");
  EXPECT_EQ(g_ChainOn, 1);
  EXPECT_EQ(g_ChainDelaySec, 3);
  EXPECT_EQ(g_BreakOn, 1);
  EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 2.5);
  EXPECT_EQ(g_ChGain[0][2], 47);
  EXPECT_EQ(g_ChGain[1][2], 47);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(g_InputCalOffset[i], offsets[i]) << "input correction " << i;
  EXPECT_DOUBLE_EQ(g_SplSensitivity[0], 38.08);
  EXPECT_DOUBLE_EQ(g_SplSensitivity[1], 50.5);

  WriteSwConfig();
  // If the second text differed, values would drift a little with each save, for instance through
  // rounding or padding.
  EXPECT_EQ(folder.read(kFile), first) << "a second save writes the same bytes";
  EXPECT_EQ(StrayFiles(), 0);
  EXPECT_TRUE(h.messages().empty());
}

TEST_F(SwConfigTest, WrittenLayout) {
  FillEverySetting();
  WriteSwConfig();
  const std::string text = folder.read(kFile);
  // 51 lines, each ending in CR LF, and no bare LF.
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      // A line feed at index 0 would have nothing before it, so this stops the test before text[i
      // - 1] is evaluated.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r') << "line " << lines;
    }
  }
  EXPECT_EQ(lines, 51u);
  // Each of the first two lines has 11 characters including CR LF, which makes 22. The blank after
  // ON is part of the value.
  EXPECT_EQ(text.substr(0, 22), "p00 = ON \r\np01 = OFF\r\n");
  EXPECT_NE(text.find("p04 = EXT\r\np05 = ON \r\np06 = OFF\r\np07 = AUT\r\n"), std::string::npos)
      << "the beep and bell switches are saved after p04";
  // The blank inside the folder name is stored as "&", because the reader splits the text at
  // blanks. Reading turns it back.
  EXPECT_NE(text.find("p02 = /station/ref&data/\r\n"), std::string::npos);
  EXPECT_NE(text.find("p12 = 3    \r\n"), std::string::npos);
  EXPECT_NE(text.find("p31 = OFF \r\np32 = results\r\n"), std::string::npos);
  // The number formats differ by key: three decimals for p40, a whole number for p42 and two
  // decimals for the input corrections.
  EXPECT_NE(text.find("p40 = 2.500\r\np42 = 47\r\np44 = -10.00\r\np45 = 0.25\r\n"), std::string::npos);
  EXPECT_NE(text.find("p49 = 0.00\r\np50 = 2.50\r\np51 = 38.08\r\np52 = 50.50\r\np57 = ON\r\np67 = ON\r\n"),
            std::string::npos);
  // The line with its own CR LF has 10 characters, and 2 more belong to the end of the line before
  // it. This proves that nothing follows p67.
  EXPECT_EQ(text.substr(text.size() - 12), "\r\np67 = ON\r\n");
}

TEST_F(SwConfigTest, WriterDefaultsForEmptySlots) {
  // Nothing set: the display switches, sigma and cancel get their defaults;
  // best-fit channels and reference fall back unless they begin right.
  SetSwSlot(SwConfig::BestFitChannelA, "XX");
  SetSwSlot(SwConfig::BestFitReference, "MEAN");
  SetSwSlot(SwConfig::ShowMax, " ON");
  // A delay of 7 is not one of the storable choices, so p12 is written as OFF.
  g_ChainDelaySec = 7;
  WriteSwConfig();
  const std::string text = folder.read(kFile);
  for (const char* line : {"p22 = ON \r\n", "p24 = ON \r\n", "p28 = ON \r\n", "p29 = 3   \r\n", "p30 = ON  \r\n",
                           "p31 = OFF \r\n", "p35 = OFF \r\n", "p38 = OFF \r\n", "p39 = AVE \r\n", "p12 = OFF  \r\n",
                           "p02 = \r\n", "p40 = 0.000\r\n", "p51 =  0.00\r\n"}) {
    // The searched texts include the line end, so the number of padding blanks is checked too.
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Each row is a whole file with the checks for it. Rows are independent because the loop clears
// the globals before each one, so a setting that a row does not mention can be expected to be
// empty or 0.
TEST_F(SwConfigTest, ReadingRules) {
  const std::string longText(300, 'x');
  // A function instead of expected values, because the rows look at different globals.
  struct Case {
    std::string file;
    std::function<void()> check;
  } cases[] = {
      {"p00 = ON\r\np01 = OFF\r\np04 = KEY\r\n",
       [] {
         // The two-letter ON is filled up to three characters, the same length as OFF, AUT or KEY.
         EXPECT_STREQ(g_SwConfig[0], "ON ");
         EXPECT_STREQ(g_SwConfig[1], "OFF");
         EXPECT_STREQ(g_SwConfig[4], "KEY");
         EXPECT_TRUE(IsOn(0));
         EXPECT_TRUE(IsOff(1));
         EXPECT_FALSE(IsOn(2)) << "an empty slot is neither";
         EXPECT_FALSE(IsOff(2));
       }},
      {"p07 = AUT\np14 = aut\n", [] { EXPECT_TRUE(IsAut(7) && IsAut(14)); }},
      {"p30 = ONXX\n", [] { EXPECT_STREQ(g_SwConfig[30], "ONX"); }},
      {"p30 = ON\n", [] { EXPECT_STREQ(g_SwConfig[30], "ON "); }},
      {"p67 = YES\n", [] { EXPECT_STREQ(g_SwConfig[67], "OFF "); }},
      {"p67 = ON\n", [] { EXPECT_STREQ(g_SwConfig[67], "ON"); }},
      {"p67 = NO\n", [] { EXPECT_STREQ(g_SwConfig[67], "NO"); }},
      {"p12 = 3\n",
       [] {
         // One key feeds both the number used for timing and the text shown in the slot.
         EXPECT_EQ(g_ChainDelaySec, 3);
         EXPECT_STREQ(g_SwConfig[12], "3 sec.");
       }},
      {"p12 = 9\n",
       [] {
         // An unsupported delay is not clamped to the nearest one but switched off, in number and
         // text alike.
         EXPECT_EQ(g_ChainDelaySec, 0);
         EXPECT_STREQ(g_SwConfig[12], "OFF   ");
       }},
      {"p11 = ON\np13 = ON\np14 = AUT\n",
       [] {
         EXPECT_EQ(g_ChainOn, 1);
         EXPECT_EQ(g_BreakOn, 1);
         EXPECT_STREQ(g_SwConfig[11], "ON ");
         EXPECT_STREQ(g_SwConfig[13], "ON");
         EXPECT_STREQ(g_SwConfig[14], "AUT");
       }},
      {"p13 = OFF\n",
       [] {
         EXPECT_EQ(g_BreakOn, 0);
         EXPECT_STREQ(g_SwConfig[14], "") << "each key only in its own place";
       }},
      {"p57 = ON\n", [] { EXPECT_STREQ(g_SwConfig[SwConfig::UserLock], "ON"); }},
      {"", [] {
         // These slots receive a start value before any key is read, so even an empty file leaves
         // them switched off and not blank.
         EXPECT_STREQ(g_SwConfig[31], "OFF ");
         EXPECT_STREQ(g_SwConfig[33], "OFF ");
         EXPECT_STREQ(g_SwConfig[34], "OFF ");
       }},
      {"p00 = ON\np33 =", [] {
         EXPECT_STREQ(g_SwConfig[0], "ON ");
         EXPECT_STREQ(g_SwConfig[33], "") << "an empty final value";
       }},
      // A key without blanks around its "=" is not recognised; in the middle a
      // key without value is skipped.
      {"p00=ON\np01 = ON\np04 =\np08 = ON\n", [] {
         // Words are split at white space, so "p00=ON" is one unknown word and skipping it costs
         // nothing else.
         EXPECT_STREQ(g_SwConfig[0], "");
         EXPECT_STREQ(g_SwConfig[1], "ON ");
         EXPECT_STREQ(g_SwConfig[4], "");
         EXPECT_STREQ(g_SwConfig[8], "ON ");
       }},
      // Unknown keys, stray words, garbage bytes and ignored keys change nothing else.
      {"junk ### \x01\x02 p09 = A p20 = B p41 = C p66 = D p99 = E P01 = ON\0\0 p04 = EXT"s, [] {
         // The setting comes from "P01", which shows that keys match in either case. The zero
         // bytes after it do not end the reading, since p04 behind them is still found.
         EXPECT_STREQ(g_SwConfig[1], "ON ");
         EXPECT_STREQ(g_SwConfig[4], "EXT");
         for (int slot : {9, 20, 41, 66}) EXPECT_STREQ(g_SwConfig[slot], "") << slot;
       }},
      // Over-long values are cut to their place; the next key is still read.
      {"p10 = " + longText + "\np02 = /" + longText + "\np11 = ON\n", [] {
         // The value of 300 characters is cut at 80, and its rest must be consumed as well, or it
         // would be taken for the next key.
         EXPECT_EQ(std::string(g_SwConfig[10]), std::string(80, 'x'));
         // The slash and 258 further characters make 259, the longest folder name kept.
         EXPECT_EQ(g_ReferencePath, "/" + std::string(258, 'x'));
         EXPECT_STREQ(g_SwConfig[11], "ON ");
       }},
      // Folders.
      {"p02 = /test&data/\np03 = C:\n", [] {
         EXPECT_EQ(g_ReferencePath, "/test data/");
         EXPECT_EQ(g_DataPath, "") << "a bare drive is not set";
       }},
      {"p03 = 123\n", [] { EXPECT_EQ(g_DataPath, "123") << "a relative folder is kept"; }},
      {"p03 = /data/\n", [] { EXPECT_EQ(g_ResultsPath, "/data/") << "missing p32 takes the data folder"; }},
      {"p32 = d:\np03 = /data/\n", [] { EXPECT_EQ(g_ResultsPath, "/data/"); }},
      {"p03 = /data/\np32 =", [] { EXPECT_EQ(g_ResultsPath, "/data/"); }},
      {"p32 = /res/\np03 = /data/\n", [] { EXPECT_EQ(g_ResultsPath, "/res/"); }},
      // Numbers.
      {"p40 = 0.1\n", [] { EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 0.316); }},
      {"p40 = 250\n", [] { EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 100.0); }},
      {"p40 = +2.5V\n", [] { EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 2.5); }},
      {"p40 = volts\n", [] { EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 0.316) << "unreadable is 0, then clamped"; }},
      {"p40 = 1e999\n", [] { EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 100.0); }},
      {"p42 = 1\n", [] { EXPECT_EQ(g_ChGain[0][2], 2); EXPECT_EQ(g_ChGain[1][2], 2); }},
      {"p42 = 5000\n", [] { EXPECT_EQ(g_ChGain[0][2], 999); EXPECT_EQ(g_ChGain[1][2], 999); }},
      {"p42 = 99999999999999\n", [] { EXPECT_EQ(g_ChGain[1][2], 999); }},
      {"p42 = 12.7\n", [] { EXPECT_EQ(g_ChGain[0][2], 12); EXPECT_EQ(g_ChGain[0][1], 0); }},
      {"p44 = 10.5\np45 = -10\np46 = nan\np50 = 2\n", [] {
         // A correction outside the range is dropped to 0 and not clamped, so 10.5 gives 0, while
         // -10 lies exactly on the limit and is kept. The text nan also gives 0.
         EXPECT_FLOAT_EQ(g_InputCalOffset[0], 0.0f);
         EXPECT_FLOAT_EQ(g_InputCalOffset[1], -10.0f);
         EXPECT_FLOAT_EQ(g_InputCalOffset[2], 0.0f);
         EXPECT_FLOAT_EQ(g_InputCalOffset[6], 0.0f);
         EXPECT_FLOAT_EQ(g_InputCalOffset[7], 2.0f) << "p50 is input 23, element 7";
       }},
      {"p51 = 80\n", [] {
         // An out-of-range sensitivity falls back to the default 38.08. That applies only to a key
         // that is present: p52 is missing here and its value stays 0.
         EXPECT_DOUBLE_EQ(g_SplSensitivity[0], 38.08);
         EXPECT_DOUBLE_EQ(g_SplSensitivity[1], 0.0);
       }},
      {"p52 = 14\n", [] { EXPECT_DOUBLE_EQ(g_SplSensitivity[1], 14.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 60));
    // Needed in every round, because reading keeps what memory held for missing keys and one row
    // would otherwise leak into the next.
    ResetSwConfig();
    ResetSetupArrays();
    folder.write(kFile, c.file);
    // However odd the file, none of these rows may end the program.
    EXPECT_EQ(FatalText(ReadSwConfig), "");
    c.check();
  }
}

TEST_F(SwConfigTest, ReadResetsOnlyItsOwnStartValues) {
  // A second reading (the settings dialog) zeroes the corrections and resets
  // p31, p33 and p34; a missing key keeps what memory held.
  FillEverySetting();
  folder.write(kFile, "p01 = ON\n");
  ReadSwConfig();
  EXPECT_STREQ(g_SwConfig[SwConfig::ReloadStatistics], "OFF ");
  EXPECT_STREQ(g_SwConfig[SwConfig::DisplayGraphDelay], "OFF ");
  EXPECT_STREQ(g_SwConfig[SwConfig::StartControl], "EXT");
  // The one key in the file replaces the earlier OFF, which shows that the second reading did take
  // place.
  EXPECT_STREQ(g_SwConfig[SwConfig::DisplayGraphRejected], "ON ");
  EXPECT_FLOAT_EQ(g_InputCalOffset[0], 0.0f);
  // The sensitivities are cleared along with the corrections, while the amplifier voltage below
  // keeps its 2.5.
  EXPECT_DOUBLE_EQ(g_SplSensitivity[0], 0.0);
  EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 2.5);
}

TEST_F(SwConfigTest, FatalReadErrors) {
  // Nothing has been written to the fresh folder yet, so this is the missing file case.
  EXPECT_EQ(FatalText(ReadSwConfig), "-glo 1, ERROR: no sw-config-file found ??");
  fs::create_directory(folder.path() / kFile);
  EXPECT_EQ(FatalText(ReadSwConfig), "-glo 1, ERROR: no sw-config-file found ??") << "a folder is no file";
  fs::remove(folder.path() / kFile);
  // The last word is a key without its "=", or another word stands where "=" belongs. This differs
  // from "p33 =" with nothing behind it, which is read as an empty value. The third text has no
  // line breaks, so the check works on words and not on lines.
  for (const char* file : {"p00 = ON\np33", "p33", "p00 = ON p01 ON"}) {
    SCOPED_TRACE(file);
    folder.write(kFile, file);
    EXPECT_EQ(FatalText(ReadSwConfig), "-glo 1, ERROR: Missing '=' in sw-config-file ??");
  }
}

TEST_F(SwConfigTest, FailedWriteLeavesTheOldFile) {
  const std::string old = "p00 = OFF\r\np04 = KEY\r\n";
  folder.write(kFile, old);
  SetSwSlot(SwConfig::DisplayGraphApproved, "ON ");
  // Number 4 reports a failure while writing, number 3 below a failure to create or replace the
  // file.
  EXPECT_EQ(FatalWithFileSizeLimit(WriteSwConfig), "-glo 4, ERROR: write sw-config-file ??");
  EXPECT_EQ(folder.read(kFile), old);
  EXPECT_EQ(StrayFiles(), 0);

  if (geteuid() != 0) {  // root writes into a read-only folder anyway
    // Without write permission on the folder no new file can be created in it, although the
    // existing one could still be read.
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(FatalText(WriteSwConfig), "-glo 3, ERROR: no sw-config-file found ??");
    // Permission must be restored before the next steps, because removing a file and creating a
    // folder both need a writable parent, as does the final clean-up.
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(folder.read(kFile), old);
  }

  fs::remove(folder.path() / kFile);
  // A folder that occupies the file's name must make the write fail and must not be removed to
  // make way for it.
  fs::create_directory(folder.path() / kFile);
  EXPECT_EQ(FatalText(WriteSwConfig), "-glo 3, ERROR: no sw-config-file found ??");
  EXPECT_TRUE(fs::is_directory(folder.path() / kFile));
  EXPECT_EQ(StrayFiles(), 0);
}

namespace {

// Sets LC_NUMERIC for a scope; the C locale again afterwards.
class NumericLocale {
 public:
  // setlocale returns null and changes nothing when the system lacks the locale, and ok passes
  // that on to the test.
  explicit NumericLocale(const char* name) : ok_(std::setlocale(LC_NUMERIC, name) != nullptr) {}
  // Runs on every way out of the test, including the early return of a skip or a failed assertion,
  // so later tests do not inherit the comma.
  ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace

TEST_F(SwConfigTest, NumbersIgnoreACommaLocale) {
  // In this locale the usual C conversion functions write and expect "2,5". The configuration
  // format has to keep its decimal point whatever the user's locale is.
  NumericLocale locale("de_DE.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves that the locale is really active. Otherwise the checks below would pass without testing
  // anything.
  ASSERT_STREQ(probe, "1,5") << "the locale should write a decimal comma";

  g_AmpOutputVolts = 2.5;
  g_InputCalOffset[0] = -1.25f;
  g_SplSensitivity[0] = 40.5;
  WriteSwConfig();
  const std::string text = folder.read(kFile);
  EXPECT_NE(text.find("p40 = 2.500\r\n"), std::string::npos);
  EXPECT_NE(text.find("p44 = -1.25\r\n"), std::string::npos);
  EXPECT_NE(text.find("p51 = 40.50\r\n"), std::string::npos);

  // Reading is tested separately from writing: a conversion that follows the locale would stop at
  // the point and return 3 for "3.75".
  folder.write(kFile, "p40 = 3.75\np45 = 0.5\np52 = 60.25\n");
  ReadSwConfig();
  EXPECT_DOUBLE_EQ(g_AmpOutputVolts, 3.75);
  EXPECT_FLOAT_EQ(g_InputCalOffset[1], 0.5f);
  EXPECT_DOUBLE_EQ(g_SplSensitivity[1], 60.25);
}

// FormatFixed takes the value, a minimum width and the number of decimals: 0.0 with width 5 gets a
// leading blank, and 9.999 may grow to "10.00". Parsing uses the longest readable start of the
// text, so "1,5" gives 1, and unreadable text gives 0.
TEST(ConfigNumbers, FormatAndParse) {
  EXPECT_EQ(FormatFixed(0.316, 3, 3), "0.316");
  EXPECT_EQ(FormatFixed(100.0, 3, 3), "100.000");
  EXPECT_EQ(FormatFixed(-0.004, 2, 2), "-0.00");
  EXPECT_EQ(FormatFixed(9.999, 2, 2), "10.00");
  EXPECT_EQ(FormatFixed(0.0, 5, 2), " 0.00");
  EXPECT_EQ(FormatFixed(0.125, 2, 2), "0.12") << "an exact tie rounds to even, as printf does";
  EXPECT_EQ(FormatFixed(38.085, 5, 2), "38.09") << "38.085 is held as 38.0850000000000008527";
  EXPECT_DOUBLE_EQ(ParseConfigNumber("+1.5"), 1.5);
  // A single leading plus is skipped, but what follows must not be smuggled in as a second sign,
  // so this counts as unreadable.
  EXPECT_DOUBLE_EQ(ParseConfigNumber("+-1.5"), 0.0);
  EXPECT_DOUBLE_EQ(ParseConfigNumber("1,5"), 1.0);
  EXPECT_DOUBLE_EQ(ParseConfigNumber(""), 0.0);
  EXPECT_DOUBLE_EQ(ParseConfigNumber("1e-999"), 0.0);
  // Overflow gives an infinity with the right sign, which a caller can clamp like any large
  // number: "1e999" for p40 ends up as 100.
  EXPECT_EQ(ParseConfigNumber("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseConfigInt("+42"), 42);
  // Integers outside the range stop at the nearest limit instead of wrapping round to an unrelated
  // value.
  EXPECT_EQ(ParseConfigInt("-99999999999"), INT_MIN);
  EXPECT_EQ(ParseConfigInt("x1"), 0);
}

// Repeats the set-up of SwConfigTest for the folder helpers, which resolve relative names against
// g_StartFolder and ask the user before creating anything.
class CreatePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSwConfig();
    ResetSetupArrays();
    g_StartFolder = folder.path().string();
  }
  TempFolder folder{true};
  host::ScopedScriptedHost h;
};

// Result 0 lets the caller go on, and 1 means the user declined. An existing folder, an empty name
// and a bare drive all give 0 without a question.
TEST_F(CreatePathTest, ExistingNotSetAndDeclined) {
  EXPECT_EQ(CheckCreatePath(folder.path().string()), 0);
  EXPECT_EQ(CheckCreatePath(folder.path().string() + "/"), 0);
  EXPECT_EQ(CheckCreatePath(""), 0);
  EXPECT_EQ(CheckCreatePath("C:"), 0);
  EXPECT_TRUE(h.events.empty()) << "nothing asked";

  // The scripted answers are consumed in order, with 1 for no and 0 for yes.
  h.yesNoAnswers = {1};
  const std::string missing = folder.file("a/b");
  EXPECT_EQ(CheckCreatePath(missing + "/"), 1);
  EXPECT_FALSE(fs::exists(missing));
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].kind, "yesno");
  EXPECT_EQ(h.events[0].caption, "Create Path");
  // The question names the folder without the trailing slash that was passed in.
  EXPECT_EQ(h.events[0].text, "\n\nDo you want to Create Path: " + missing);
}

TEST_F(CreatePathTest, CreatesEveryLevelAndKeepsTheCurrentFolder) {
  const fs::path before = fs::current_path();
  // One answer per call is enough although each path has several missing levels: the user is asked
  // once for the whole path.
  h.yesNoAnswers = {0, 0};
  const std::string absolute = folder.file("x/y/z");
  EXPECT_EQ(CheckCreatePath(absolute + "/"), 0);
  EXPECT_TRUE(fs::is_directory(absolute));
  EXPECT_EQ(CheckCreatePath("rel dir/sub"), 0) << "relative to the start-up folder";
  EXPECT_TRUE(fs::is_directory(folder.path() / "rel dir/sub"));
  // Relative names must be resolved without moving the process to another folder, because other
  // code may depend on the current one.
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_TRUE(h.messages().empty());
}

TEST_F(CreatePathTest, FailureIsShownNotFatal) {
  folder.write("plain", "x");
  h.yesNoAnswers = {0};
  // A plain file stands where a parent folder is needed, so creation fails after the user agreed.
  // The result is still 0, and the failure is visible only as an error message.
  EXPECT_EQ(CheckCreatePath(folder.file("plain/sub")), 0);
  EXPECT_EQ(h.texts("error"), std::vector<std::string>{"Can not Create Path: " + folder.file("plain/sub")});
}

// The first argument selects the table, 4 for g_DatPath and 5 for g_StatPath, and the second the
// entry in it. The stored text is changed in place, gaining its "/" once and not on repeated
// calls. Empty entries and bare drives are left as they are.
TEST_F(CreatePathTest, EnsurePathTerminated) {
  const std::string existing = folder.path().string();
  std::snprintf(g_DatPath[0], sizeof g_DatPath[0], "%s", existing.c_str());
  EXPECT_EQ(EnsurePathTerminated(4, 0), 0);
  EXPECT_EQ(std::string(g_DatPath[0]), existing + "/");
  EXPECT_EQ(EnsurePathTerminated(4, 0), 0);
  EXPECT_EQ(std::string(g_DatPath[0]), existing + "/") << "terminated once";

  EXPECT_EQ(EnsurePathTerminated(5, 1), 0) << "an empty folder";
  std::snprintf(g_StatPath[1], sizeof g_StatPath[1], "C:");
  EXPECT_EQ(EnsurePathTerminated(5, 1), 0);
  EXPECT_STREQ(g_StatPath[1], "C:");
  EXPECT_TRUE(h.events.empty());

  // A folder filling its place: no room for the '/', nothing written beyond.
  std::memset(g_StatPath[0], 'q', sizeof g_StatPath[0]);
  h.yesNoAnswers = {1};
  EXPECT_EQ(EnsurePathTerminated(5, 0), 1) << "declined";
  // The memset left no terminating zero in the entry, so a length of 259 shows that the call ended
  // the text inside its own array.
  EXPECT_EQ(std::strlen(g_StatPath[0]), 259u);

  h.yesNoAnswers = {0};
  // A missing folder relative to the start-up folder: after a yes it is created and its stored
  // name gets the slash, both in one call.
  std::snprintf(g_StatPath[1], sizeof g_StatPath[1], "results/2024");
  EXPECT_EQ(EnsurePathTerminated(5, 1), 0);
  EXPECT_STREQ(g_StatPath[1], "results/2024/");
  EXPECT_TRUE(fs::is_directory(folder.path() / "results/2024"));
}
