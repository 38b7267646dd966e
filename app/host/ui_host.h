#pragma once
// The shared dialogs and platform services of the station, reached by every
// layer through one installed host. The program installs the Qt host; tests
// install a scripted host that answers from a queue and records what was shown.
// Texts are Windows-1252 bytes, as the program's files hold them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// An opaque window handle of the host (a QWidget* in the Qt host).
using Window = void*;

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string defaultName;
  std::string title;
  std::string filter;  // "Text (*.txt)|*.txt|All (*.*)|*.*|"
};

class UiHost {
 public:
  virtual ~UiHost() = default;

  // The error box: caption "Error" or "Warning". Returns when it is closed.
  virtual void errorBox(const std::string& caption, const std::string& text, bool fatal, Window parent) = 0;
  // The YES/NO box: 0 for YES, 1 for NO (Escape and close give 1).
  virtual int yesNo(const std::string& text, const std::string& caption, Window parent) = 0;

  // The modeless "Message" box, painted before the caller's blocking work.
  virtual void infoBoxOpen(const std::string& text) = 0;
  virtual void infoBoxClose() = 0;

  // The converters' progress box: type and output file texts, a bar 0..100.
  virtual void progressOpen(const std::string& type, const std::string& file) = 0;
  virtual void progressSet(int percent) = 0;
  virtual void progressClose() = 0;

  // The open and save dialogs; the chosen path, or none when cancelled.
  virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
  // The folder browser titled "Choose a Folder"; the chosen folder or none.
  virtual std::optional<std::string> browseForFolder(Window owner) = 0;

  // Sound: a tone of the given frequency and length, and the console bell.
  virtual void beep(int frequencyHz, int durationMs) = 0;
  virtual void bell() = 0;

  // Waits on a steady clock while the screen keeps painting; keys stay queued.
  virtual void waitPaintingOnly(std::chrono::milliseconds duration) = 0;

  // The code dialog "Secure Manager": the prompt, a password-style field of at
  // most maxLength characters; the typed code on OK (possibly empty), none on
  // Cancel.
  virtual std::optional<std::string> askKeyCode(const std::string& prompt, Window parent, int maxLength) {
    (void)prompt, (void)parent, (void)maxLength;
    return std::nullopt;
  }

  // The type list: lines of the set-up table ("TYPE   MEMO"), the name the
  // edit field starts with; the chosen name, or none when nothing is chosen.
  virtual std::optional<std::string> typeList(const std::string& caption, const std::vector<std::string>& lines,
                                              const std::string& preselect) {
    (void)caption, (void)lines, (void)preselect;
    return std::nullopt;
  }

  // Ends the process at once with the code: nothing unwinds, nothing is saved.
  [[noreturn]] virtual void exitProcess(int code) = 0;
};

// Installs the host that every helper below forwards to; returns the previous one.
UiHost* InstallUiHost(UiHost* host);
UiHost& Host();

}  // namespace host

// The shared helpers of every mode.
void ShowError(const std::string& text);
void ShowWarning(host::Window parent, const std::string& text);
// Shows the error with the fatal mark; however the box is closed, the program
// then ends with exit code 1.
[[noreturn]] void ShowFatalError(const std::string& text);
int AskYesNo(const std::string& text, const std::string& caption);
int AskYesNoParent(const std::string& text, const std::string& caption, host::Window parent);
std::optional<std::string> K3ReadFile(const std::string& defaultName, const std::string& title, const std::string& filter);
std::optional<std::string> K3SaveFile(const std::string& defaultName, const std::string& title, const std::string& filter);
std::optional<std::string> BrowseForFolder(host::Window owner);

// The "Please wait" box for the length of a scope.
class WaitBox {
 public:
  explicit WaitBox(const std::string& text = "\nPlease wait - working");
  ~WaitBox();
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;
};
