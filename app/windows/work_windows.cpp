/*
 * Describes the work windows in a constant table looked up by kind, and handles the paths of the
 * files to be shown. A window's title is cut out of its template string in the table. HelpFilePath
 * only builds a path and does not look at the file; whether it can be shown is the separate
 * question CanReadFile answers.
 */
#include "app/windows/work_windows.h"

#include <cstdio>
#include <filesystem>

std::string g_HelpViewPath;
std::string g_TextViewPath;

const char* const kFoundListFile = "O6FOUND.TXT";
const char* const kNotFoundListFile = "O6NOFIND.TXT";

namespace {

// The rows must stand in the order of WorkWindowKind, because WorkWindowInfoOf indexes by the kind
// and does not compare the kind field. The resource numbers follow no such order (Util1 is 556,
// Util5 is 557, Util2 is 558), so they cannot be computed from the kind. A missing row would be
// filled with zeros, and its null templateString would break WorkWindowTitle.
constexpr WorkWindowInfo kInfo[kWorkWindowKinds] = {
    {WorkWindowKind::Run1, "WTreadRun1", 562, "Run Mode\n T420", "g_EvRun1"},
    {WorkWindowKind::Run2, "WTreadRun2", 563, "Run Statistics\n T420", "g_EvRun2"},
    {WorkWindowKind::Run3, "WTreadRun3", 469, "Run Cursor Mode\n T410", "g_EvRun3"},
    {WorkWindowKind::Run5, "WTreadRun5", 470, "Run Statistics Results\n T410", "g_EvRun5"},
    {WorkWindowKind::Run6, "WTreadRun6", 561, "Information View\n T420", "g_EvRun6"},
    {WorkWindowKind::Tst1, "WTreadTst1", 547, "Reference  Mode\n T420", "g_EvTst1"},
    {WorkWindowKind::Tst2, "WTreadTst2", 548, "Edit Mode\n T420", "g_EvTst2"},
    {WorkWindowKind::Tst3, "WTreadTst3", 549, "Edit - Convert Mode\n T420", "g_EvTst3"},
    {WorkWindowKind::Tst4, "WTreadTst4", 550, "Edit - Scale  Window mode\n T420", "g_EvTst4"},
    {WorkWindowKind::Tst5, "WTreadTst5", 551, "Edit - Tolerance Mode\n T420", "g_EvTst5"},
    {WorkWindowKind::Tst6, "WTreadTst6", 552, "Edit - Resonance Mode\n T420", "g_EvTst6"},
    {WorkWindowKind::Tst7, "WTreadTst7", 553, "Edit - Gain - Adjust Mode\n T420", "g_EvTst7"},
    {WorkWindowKind::Tst8, "WTreadTst8", 554, "Edit - Puls window Mode\n T420", "g_EvTst8"},
    {WorkWindowKind::Util1, "WTreadUtil1", 556, "Utility - Process Statistical Data\n T420", "g_EvUtil1"},
    {WorkWindowKind::Util2, "WTreadUtil2", 558, "Utility - Process Statistical Data\n T420", "g_EvUtil2"},
    {WorkWindowKind::Util3, "WTreadUtil3", 559, "Utility - Best Fit\n T420", "g_EvUtil3"},
    {WorkWindowKind::Util4, "WTreadUtil4", 560, "Utility - Process Statistical Data\n T420", "g_EvUtil4"},
    {WorkWindowKind::Util5, "WTreadUtil5", 557, "Utility - Test Results\n T420", "g_EvUtil5"},
    {WorkWindowKind::Util6, "WTreadUtil6", 459, "", "g_EvUtil6"},
};

}  // namespace

const WorkWindowInfo& WorkWindowInfoOf(WorkWindowKind kind) { return kInfo[static_cast<int>(kind)]; }

std::string WorkWindowTitle(WorkWindowKind kind) {
  std::string text = WorkWindowInfoOf(kind).templateString;
  // "Run Mode\n T420" gives "Run Mode". Without a newline find returns npos and the whole string
  // is taken, so the empty string of Util6 gives an empty title.
  return text.substr(0, text.find('\n'));
}

bool HelpFilePath(const std::string& helpFile, std::string& path) {
  if (helpFile.empty()) return false;
  if (helpFile.front() == '/') {
    path = helpFile;
    return true;
  }
  // The error_code form reports an unreadable working folder through ec instead of throwing; path
  // is then left unchanged.
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return false;
  path = (cwd / helpFile).string();
  return true;
}

bool CanReadFile(const std::string& path) {
  std::error_code ec;
  // fopen succeeds on a folder: only a regular file can be shown.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  // Actually opening the file also catches a regular file that this process has no permission to
  // read.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}
