#pragma once
// A host for tests: answers questions and dialogs from queues and records
// every message, box and sound. Ending the process becomes a ProcessExit
// exception, so a test can see a fatal error without losing its process.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/host/ui_host.h"

namespace host {

struct ProcessExit {
  int code;
  std::string lastMessage;
};

struct HostEvent {
  std::string kind;     // "error", "fatal", "warning", "yesno", "info", "info-close", "progress",
                        // "file", "folder", "beep", "bell", "wait",
                        // "keycode" (text: the prompt), "typelist" (text: the preselected name)
  std::string caption;
  std::string text;
  int value = 0;
};

class ScriptedHost : public UiHost {
 public:
  // Answers, taken in order; when a queue is empty: NO, cancelled, none.
  std::deque<int> yesNoAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<std::string>> folderAnswers;
  std::deque<std::optional<std::string>> keyCodeAnswers;
  std::deque<std::optional<std::string>> typeListAnswers;

  std::vector<HostEvent> events;
  int openInfoBoxes = 0;

  void errorBox(const std::string& caption, const std::string& text, bool fatal, Window parent) override;
  int yesNo(const std::string& text, const std::string& caption, Window parent) override;
  void infoBoxOpen(const std::string& text) override;
  void infoBoxClose() override;
  void progressOpen(const std::string& type, const std::string& file) override;
  void progressSet(int percent) override;
  void progressClose() override;
  std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> browseForFolder(Window owner) override;
  void beep(int frequencyHz, int durationMs) override;
  void bell() override;
  void waitPaintingOnly(std::chrono::milliseconds duration) override;
  std::optional<std::string> askKeyCode(const std::string& prompt, Window parent, int maxLength) override;
  std::optional<std::string> typeList(const std::string& caption, const std::vector<std::string>& lines,
                                      const std::string& preselect) override;
  [[noreturn]] void exitProcess(int code) override;

  // The texts of the recorded events of one kind, in order.
  std::vector<std::string> texts(const std::string& kind) const;
  // The texts of every error, warning and fatal box, in order.
  std::vector<std::string> messages() const;
};

// Installs a scripted host for the length of a scope.
class ScopedScriptedHost : public ScriptedHost {
 public:
  ScopedScriptedHost() : previous_(InstallUiHost(this)) {}
  ~ScopedScriptedHost() override { InstallUiHost(previous_); }
  ScopedScriptedHost(const ScopedScriptedHost&) = delete;
  ScopedScriptedHost& operator=(const ScopedScriptedHost&) = delete;

 private:
  UiHost* previous_;
};

}  // namespace host
