#pragma once
// The work windows of the station: one kind per window, with the thread class,
// the template resource and the template string that describe it, the paths the
// two viewers show, and the help file's path.

#include <string>

enum class WorkWindowKind {
  Run1, Run2, Run3, Run5, Run6,
  Tst1, Tst2, Tst3, Tst4, Tst5, Tst6, Tst7, Tst8,
  Util1, Util2, Util3, Util4, Util5, Util6,
};
constexpr int kWorkWindowKinds = 19;

struct WorkWindowInfo {
  WorkWindowKind kind;
  const char* threadClass;     // "WTreadRun1" ...
  int resource;                // template resource: menu, icon, toolbar, accelerators
  const char* templateString;  // window title '\n' document name; empty for the list viewer
  const char* eventName;       // "g_EvRun1" ...
};

const WorkWindowInfo& WorkWindowInfoOf(WorkWindowKind kind);
// The first field of the template string: the window's title.
std::string WorkWindowTitle(WorkWindowKind kind);

// The file the information view shows.
extern std::string g_HelpViewPath;
// The text file the list viewer shows.
extern std::string g_TextViewPath;

// The file names of the two match lists in the start-up folder.
extern const char* const kFoundListFile;     // "O6FOUND.TXT"
extern const char* const kNotFoundListFile;  // "O6NOFIND.TXT"

// The path of a type's help file: an absolute name (leading '/') as it is,
// any other under the current working folder. False when there is no name or
// the current folder cannot be read.
bool HelpFilePath(const std::string& helpFile, std::string& path);
// True when the path names a regular file that can be opened for reading.
bool CanReadFile(const std::string& path);
