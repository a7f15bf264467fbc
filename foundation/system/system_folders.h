#pragma once
// The special folders every program of the system resolves, the component registration
// files of the maker folder, and fresh temporary files.

#include <string>
#include <string_view>

// The numbers given to GetSystemFolder.
enum SystemFolderKind : int {
  kProgramFolderKind = 0,        // also 7 and 8
  kProfileFolderKind = 1,        // the user's home folder
  kTemporaryFolderKind = 2,      // per-user, created on first request
  kCommonAppDataFolderKind = 3,  // the folder that holds the maker folder
  kDocumentsFolderKind = 4,
  kDesktopFolderKind = 5,
  kProgramFilesFolderKind = 6,   // $ProgramFiles(x86), else $ProgramFiles, else empty
};

// The folder of that kind (0..8), without a trailing separator. Each kind is resolved on
// its first request and then kept for the life of the process, so the reference stays
// valid and unchanged. An unknown kind, or a temporary folder that cannot be made safe,
// gives the empty text.
const std::string& GetSystemFolder(int kind);

// The maker folder ("<data>"): the folder of the system's shared files, the calibrations,
// the queue and the debug log. Kind 3 is its parent.
std::string GetMakerFolder();

// Null or empty name: the program folder. Otherwise the first line of the component's
// registration file in the maker folder, or, when that file cannot be read, the path of
// the registration file itself.
std::string GetComponentFolder(const char* component);

// Writes the program folder (without line end) as the whole content of the component's
// registration file, creating the maker folder. 0 on success, -1 when it cannot be written.
int RegisterComponentFolder(std::string_view component);

// Creates one folder (its parent must exist). 0 on success, -1 otherwise.
int MakeFolder(const std::string& path);

// Creates a new empty file "<temporary folder>/.<random>.<extension>" atomically and
// returns its path; the caller owns the file. Empty when no file could be created.
std::string TempFileName(std::string_view extension);
