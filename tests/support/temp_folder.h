#pragma once
// A fresh folder for one test, removed afterwards. With enter = true it is
// also made the current folder (the station's start-up folder) until the end
// of the scope, so program files land in it.

#include <filesystem>
#include <string>

class TempFolder {
 public:
  explicit TempFolder(bool enter = false);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool entered_ = false;
};

// The folder of the committed test fixtures.
std::filesystem::path FixturePath(const std::string& relative);
