/*
 * Plays the user for a test: each question or dialog takes the next answer from its queue, and
 * each call except exitProcess appends one HostEvent. The order of events is therefore the order
 * of the calls. A test fills the queues, runs the code, then reads events directly or through
 * texts() and messages(). The meaning of a HostEvent's value depends on its kind: an answer, a
 * percentage, a length, a count or a packed sound.
 */
#include "app/host/scripted_host.h"

namespace host {

// The fatal mark wins over the caption, and only the exact caption "Warning" gives a warning. A
// fatal box is just recorded and control returns to the caller, whereas Error_Box ends the process
// when it closes.
void ScriptedHost::errorBox(const std::string& caption, const std::string& text, bool fatal, Window) {
  events.push_back({fatal ? "fatal" : (caption == "Warning" ? "warning" : "error"), caption, text, 0});
}

int ScriptedHost::yesNo(const std::string& text, const std::string& caption, Window) {
  // 1 is NO, the same coding as YesNo::m_answer, so an unprepared question is declined.
  int answer = 1;
  if (!yesNoAnswers.empty()) {
    answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
  }
  events.push_back({"yesno", caption, text, answer});
  return answer;
}

void ScriptedHost::infoBoxOpen(const std::string& text) {
  // Goes back to 0 only when every open had its close; a test can check the balance here.
  ++openInfoBoxes;
  events.push_back({"info", "Message", text, 0});
}

void ScriptedHost::infoBoxClose() {
  --openInfoBoxes;
  events.push_back({"info-close", "", "", 0});
}

void ScriptedHost::progressOpen(const std::string& type, const std::string& file) {
  events.push_back({"progress", type, file, 0});
}

void ScriptedHost::progressSet(int percent) { events.push_back({"progress", "", "", percent}); }

void ScriptedHost::progressClose() { events.push_back({"progress-close", "", "", 0}); }

std::optional<std::string> ScriptedHost::fileDialog(const FileDialogRequest& request) {
  std::optional<std::string> answer;
  if (!fileAnswers.empty()) {
    answer = fileAnswers.front();
    fileAnswers.pop_front();
  }
  // The value is 1 for a save dialog and 0 otherwise. A cancelled dialog and an empty answer both
  // record an empty text; only the returned optional tells them apart.
  events.push_back({"file", request.title, answer.value_or(""), request.kind == FileDialogKind::Save});
  return answer;
}

std::optional<std::string> ScriptedHost::browseForFolder(Window) {
  std::optional<std::string> answer;
  if (!folderAnswers.empty()) {
    answer = folderAnswers.front();
    folderAnswers.pop_front();
  }
  events.push_back({"folder", "Choose a Folder", answer.value_or(""), 0});
  return answer;
}

namespace {
std::optional<std::string> TakeFront(std::deque<std::optional<std::string>>& queue) {
  std::optional<std::string> answer;
  if (!queue.empty()) {
    answer = queue.front();
    queue.pop_front();
  }
  return answer;
}
}  // namespace

std::optional<std::string> ScriptedHost::askKeyCode(const std::string& prompt, Window, int maxLength) {
  std::optional<std::string> answer = TakeFront(keyCodeAnswers);
  // Keeps the limit that the caller asked for: "ABCDEF" with maxLength 4 is returned as "ABCD".
  if (answer && static_cast<int>(answer->size()) > maxLength) answer->resize(static_cast<size_t>(maxLength));
  events.push_back({"keycode", "Secure Manager", prompt, maxLength});
  return answer;
}

std::optional<std::string> ScriptedHost::typeList(const std::string& caption, const std::vector<std::string>& lines,
                                                  const std::string& preselect) {
  std::optional<std::string> answer = TakeFront(typeListAnswers);
  events.push_back({"typelist", caption, preselect, static_cast<int>(lines.size())});
  return answer;
}

void ScriptedHost::beep(int frequencyHz, int durationMs) {
  // Packs both numbers into one: 440 Hz for 200 ms gives 4400200. Dividing by 10000 gives the
  // frequency back as long as the duration stays below 10000 ms.
  events.push_back({"beep", "", "", frequencyHz * 10000 + durationMs});
}

void ScriptedHost::bell() { events.push_back({"bell", "", "", 0}); }

void ScriptedHost::waitPaintingOnly(std::chrono::milliseconds duration) {
  events.push_back({"wait", "", "", static_cast<int>(duration.count())});
}

void ScriptedHost::exitProcess(int code) {
  std::string last;
  // Searches from the newest event backwards and passes over warnings; with no error or fatal box
  // the text stays empty.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->kind == "fatal" || it->kind == "error") {
      last = it->text;
      break;
    }
  }
  throw ProcessExit{code, last};
}

std::vector<std::string> ScriptedHost::texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == kind) out.push_back(e.text);
  return out;
}

std::vector<std::string> ScriptedHost::messages() const {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == "error" || e.kind == "warning" || e.kind == "fatal") out.push_back(e.text);
  return out;
}

}  // namespace host
