// Fills the current folder with a demonstration station (see
// app/demo/demo_station.h): the configuration, a key file, a help file and
// two types with demonstration curves. Existing files are kept.

#include <cstdio>
#include <string>

#include "app/demo/demo_station.h"
#include "app/host/scripted_host.h"

int main() {
  // No questions on the way: the tables are created when missing.
  host::ScopedScriptedHost host;
  for (int i = 0; i < 8; ++i) host.yesNoAnswers.push_back(0);
  std::string message;
  bool ok = false;
  try {
    ok = MakeDemoStation(message);
  } catch (const host::ProcessExit& e) {
    message = e.lastMessage;
  }
  for (const std::string& m : host.messages()) std::fprintf(stderr, "%s\n", m.c_str());
  if (!ok) {
    std::fprintf(stderr, "demonstration station not made: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
