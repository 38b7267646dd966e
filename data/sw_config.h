#pragma once
// The software configuration "ORV6-SW.CFG": the operator's options of the
// station, held in 68 text slots, three folders and a few numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kSwSlots = 68;
constexpr int kSwSlotLen = 81;  // 80 characters and the terminator
constexpr int kSwSlotChars = kSwSlotLen - 1;
constexpr int kFolderChars = 259;  // the longest folder text
constexpr int kInputCorrections = 8;

// Slot k holds the text of key pk, except slot 40, which holds key p57.
extern char g_SwConfig[kSwSlots][kSwSlotLen];

// The named slots of g_SwConfig: g_SwConfig[SwConfig::Chain] is the text of p11.
struct SwConfig {
  static constexpr int DisplayGraphApproved = 0;
  static constexpr int DisplayGraphRejected = 1;
  static constexpr int StartControl = 4;
  static constexpr int BeepOnReject = 5;
  static constexpr int BellOnApprove = 6;
  static constexpr int StoreApprovedData = 7;
  static constexpr int GraphicScaleAuto = 8;
  static constexpr int SpareP10 = 10;
  static constexpr int Chain = 11;
  static constexpr int ChainDelay = 12;
  static constexpr int Break = 13;
  static constexpr int StoreRejectedData = 14;
  static constexpr int UserId = 15;
  static constexpr int ScreenStatistics = 16;
  static constexpr int StatisticsInclude = 17;
  static constexpr int StoreResults = 18;
  static constexpr int ResultsFormat = 19;
  static constexpr int UserPassword = 21;
  static constexpr int ShowUpper = 22;
  static constexpr int ShowLower = 23;
  static constexpr int ShowMax = 24;
  static constexpr int ShowMin = 25;
  static constexpr int ShowAve = 26;
  static constexpr int ShowPlusStd = 27;
  static constexpr int ShowMinusStd = 28;
  static constexpr int SigmaFactor = 29;
  static constexpr int CancelRecord = 30;
  static constexpr int SpareP31 = 31;
  static constexpr int ReloadStatistics = 33;
  static constexpr int DisplayGraphDelay = 34;
  static constexpr int BestFitChannelA = 35;
  static constexpr int BestFitChannelB = 36;
  static constexpr int BestFitChannelC = 37;
  static constexpr int BestFitChannelD = 38;
  static constexpr int BestFitReference = 39;
  static constexpr int UserLock = 40;  // key p57
  static constexpr int RepeatByReject = 67;
};

// Folders of the set-up and curve tables (p02), of the statistics data (p03)
// and of the results (p32); at most 259 characters, empty when not set.
extern std::string g_ReferencePath;
extern std::string g_DataPath;
extern std::string g_ResultsPath;

extern double g_AmpOutputVolts;                      // p40, volts at 0 dB
extern float g_InputCalOffset[kInputCorrections];    // p44..p50, dB
extern double g_SplSensitivity[kInputCorrections];   // p51, p52, dB
extern int16_t g_ChainOn;                            // 1 when p11 is ON
extern int16_t g_ChainDelaySec;                      // 0..5, from p12
extern int16_t g_BreakOn;                            // 1 when p13 is ON

// Switches by their second character: 'N'/'n' ON, 'F'/'f' OFF, 'U'/'u' AUT.
// An empty slot is none of them.
bool IsOn(int slot);
bool IsOff(int slot);
bool IsAut(int slot);

// Sets a slot's text, cut to 80 characters.
void SetSwSlot(int slot, std::string_view text);

// Reads "ORV6-SW.CFG" from the start-up folder; every failure is fatal.
void ReadSwConfig();
// Rewrites "ORV6-SW.CFG" whole from memory; every failure is fatal and leaves
// the old file as it was.
void WriteSwConfig();

// Terminates the type's own data folder (kind 4) or result folder (kind 5) of
// the test system with '/' and checks it with CheckCreatePath. 0 when the
// folder is empty, exists or was created on request; nonzero when the
// operator declined.
int EnsurePathTerminated(int kind, int system);
// 0 when the folder exists, is not set, or the operator agreed to create it
// (a failure to create is shown, not fatal); the YES/NO box's nonzero answer
// when the operator declined. The current folder is never changed.
int CheckCreatePath(const std::string& path);

// The white-space separated tokens of a configuration file. A token ends at
// an embedded NUL as well, as a C string would; one that begins with NUL is
// an empty token.
std::vector<std::string_view> SplitConfigTokens(std::string_view text);
// Whether a file could not even be created: its folder is missing or not
// writable, or a folder stands in its place.
bool CannotCreateFile(const std::string& path);

// Numbers of the configuration files, independent of the C library's locale.
// A decimal number with an optional '+' or '-'; an unreadable one is 0, one
// beyond the range of double is +-infinity (or 0 when it is too small).
double ParseConfigNumber(std::string_view text);
// An integer prefix ("12.7" is 12); unreadable 0, beyond int the nearest end.
int ParseConfigInt(std::string_view text);
// printf's "%W.Pf": fixed with P decimals, blank-padded on the left to W.
std::string FormatFixed(double value, int width, int precision);

// Program-start values: empty slots and folders, zero numbers.
void ResetSwConfig();
