#pragma once
// The host of the program: the shared dialogs as Qt windows, the beep and the
// painting-only wait. A host::Window is a QWidget*.

#include <memory>
#include <vector>

#include "app/host/ui_host.h"

class InfoBox;
class InfoBox1;

namespace host {

class QtHost : public UiHost {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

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

 private:
  // Open wait boxes, innermost last: nested wait scopes each have their own.
  std::vector<std::unique_ptr<InfoBox>> infoBoxes_;
  std::unique_ptr<InfoBox1> progress_;
};

}  // namespace host
