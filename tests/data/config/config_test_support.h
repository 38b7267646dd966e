#pragma once
// Shared helpers of the configuration tests.

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>

#include "app/host/scripted_host.h"

// The fatal text when the action ended the program, else empty.
inline std::string FatalText(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::ProcessExit& exit) {
    return exit.code == 1 ? exit.lastMessage : "exit code " + std::to_string(exit.code);
  }
  return {};
}

// Runs the action while no file of the process may grow beyond a few bytes,
// so that every file write fails with EFBIG, as on a full disk (this works
// for root as well, where a read-only folder does not).
inline std::string FatalWithFileSizeLimit(const std::function<void()>& action) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  tight.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &tight);
  std::string text = FatalText(action);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return text;
}
