/*
 * Gives a test its own randomly named directory under the system's temporary path and ties its
 * lifetime to the object. The file helpers resolve names against that directory, whether or not it
 * was entered.
 */
#include "support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder(bool enter) {
  std::random_device rd;
  // create_directory returns false when the name is already taken, so another number is drawn, up
  // to 100 times; path_ stays empty if none was free.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("t420-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
  if (enter) {
    previous_ = fs::current_path();
    fs::current_path(path_);
    entered_ = true;
  }
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Leaves the folder before deleting it, since some platforms refuse to remove the current
  // directory. The error_code overloads report failure without throwing from the destructor.
  if (entered_) fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempFolder::exists(const std::string& name) const { return fs::exists(path_ / name); }

fs::path FixturePath(const std::string& relative) { return fs::path(STATION_TEST_DIR) / relative; }
