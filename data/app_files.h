#pragma once
// The station's own files in the start-up folder, and the safe rewrite of a
// whole file.

#include <cstdio>
#include <string>

// The current folder when the program started; every program file lives there.
extern std::string g_StartFolder;

// The full name of a program file: the start-up folder, '/', name.
std::string AppFilePath(const std::string& name);

// Opens a program file with an fopen mode ("r", "w", "rb", "wb", "ab", "rb+",
// "r+b", "w+b"); null when it cannot be opened or is not a regular file.
std::FILE* OpenAppFile(const std::string& name, const char* mode);
// 0 on success, -1 on failure.
int RemoveAppFile(const std::string& name);
// Renames with both names used as given (relative names resolve in the
// current folder, which is the start-up folder); falls back to copy and
// delete when the target is on another file system. 0 on success, -1 on failure.
int RenameAppFile(const std::string& oldName, const std::string& newName);

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. On failure the old file is left as it
// was and false is returned.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
