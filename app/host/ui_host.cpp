/*
 * Forwards the program-wide dialog, wait-box and exit helpers to whichever host is currently
 * installed. Each helper fetches the host through Host() at the moment of the call, so an exchange
 * takes effect with the next call. A built-in host stands in until one is installed, which keeps
 * the shared pointer non-null. That pointer is plain state without locking and does not own the
 * host.
 */
#include "app/host/ui_host.h"

#include <cstdlib>

namespace host {
namespace {

// Used until a host is installed: answers NO, chooses nothing, shows nothing.
class NullHost final : public UiHost {
 public:
  void errorBox(const std::string&, const std::string&, bool, Window) override {}
  int yesNo(const std::string&, const std::string&, Window) override { return 1; }
  void infoBoxOpen(const std::string&) override {}
  void infoBoxClose() override {}
  void progressOpen(const std::string&, const std::string&) override {}
  void progressSet(int) override {}
  void progressClose() override {}
  std::optional<std::string> fileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> browseForFolder(Window) override { return std::nullopt; }
  void beep(int, int) override {}
  void bell() override {}
  void waitPaintingOnly(std::chrono::milliseconds) override {}
  [[noreturn]] void exitProcess(int code) override { std::exit(code); }
};

NullHost g_nullHost;
UiHost* g_host = &g_nullHost;

}  // namespace

// The caller keeps ownership, so a host must outlive its installation. Null puts the built-in host
// back, and that host is reported as null, so passing the returned value to a later call restores
// the earlier state.
UiHost* InstallUiHost(UiHost* host) {
  UiHost* previous = g_host;
  g_host = host ? host : &g_nullHost;
  return previous == &g_nullHost ? nullptr : previous;
}

UiHost& Host() { return *g_host; }

}  // namespace host

void ShowError(const std::string& text) { host::Host().errorBox("Error", text, false, nullptr); }

void ShowWarning(host::Window parent, const std::string& text) {
  host::Host().errorBox("Warning", text, false, parent);
}

void ShowFatalError(const std::string& text) {
  host::Host().errorBox("Error", text, true, nullptr);
  host::Host().exitProcess(1);
  std::exit(1);  // a host whose exit returned must not let the caller go on
}

// yesNo takes the text before the caption, the reverse of errorBox; both are strings, so a swap
// would still compile.
int AskYesNo(const std::string& text, const std::string& caption) {
  return host::Host().yesNo(text, caption, nullptr);
}

int AskYesNoParent(const std::string& text, const std::string& caption, host::Window parent) {
  return host::Host().yesNo(text, caption, parent);
}

std::optional<std::string> K3ReadFile(const std::string& defaultName, const std::string& title,
                                      const std::string& filter) {
  return host::Host().fileDialog({host::FileDialogKind::Open, defaultName, title, filter});
}

std::optional<std::string> K3SaveFile(const std::string& defaultName, const std::string& title,
                                      const std::string& filter) {
  return host::Host().fileDialog({host::FileDialogKind::Save, defaultName, title, filter});
}

std::optional<std::string> BrowseForFolder(host::Window owner) { return host::Host().browseForFolder(owner); }

// The object stores nothing: opening and closing each look up the current host, so swapping hosts
// inside the scope would send the close to a different one.
WaitBox::WaitBox(const std::string& text) { host::Host().infoBoxOpen(text); }
WaitBox::~WaitBox() { host::Host().infoBoxClose(); }
