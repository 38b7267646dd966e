/*
 * Resolves program file names against the start-up folder and opens, removes, renames and rewrites
 * files on disk. Opening and removing go through AppFilePath, while renaming and the two
 * whole-file helpers take their paths as given. A rename across file systems is put together from
 * those helpers: read everything, write the target, then remove the source.
 */
#include "data/app_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

std::string g_StartFolder;

std::string AppFilePath(const std::string& name) {
  // Without a start-up folder the name stays relative and resolves in the current folder.
  if (g_StartFolder.empty()) return name;
  if (g_StartFolder.back() == '/') return g_StartFolder + name;
  return g_StartFolder + "/" + name;
}

std::FILE* OpenAppFile(const std::string& name, const char* mode) {
  const std::string path = AppFilePath(name);
  std::error_code ec;
  // fopen succeeds on a folder for reading: only regular files are program files.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

int RemoveAppFile(const std::string& name) { return std::remove(AppFilePath(name).c_str()) == 0 ? 0 : -1; }

int RenameAppFile(const std::string& oldName, const std::string& newName) {
  if (std::rename(oldName.c_str(), newName.c_str()) == 0) return 0;
  // Only a move between file systems is retried as a copy. The source is removed last, so a failed
  // copy leaves it in place.
  if (errno != EXDEV) return -1;
  std::string bytes;
  if (!ReadWholeFile(oldName, bytes)) return -1;
  if (!WriteFileAtomically(newName, bytes)) return -1;
  return std::remove(oldName.c_str()) == 0 ? 0 : -1;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  fs::path target(path);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tempName = ".";
  tempName += target.filename().string();
  tempName += ".XXXXXX";
  std::string pattern = (folder / tempName).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp replaces the X's in the buffer itself, so it needs a writable, terminated array.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced, else the usual ones.
  struct stat st {};
  ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A write may take fewer bytes than asked; the loop goes on from there.
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(name.data());
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  // Assigned only after a complete read, so the caller's string is unchanged on failure.
  bytes = ss.str();
  return true;
}
