#pragma once
// The folders the program finds its files in, resolved from the environment at each call
// (callers cache where they need to). Returned paths carry no trailing separator.

#include <string>

#include "platform/result.h"

namespace platform {

// The folder of the running executable; empty if the kernel cannot tell.
std::string programFolder();

// The folder shared by the program's components ("maker folder"):
// $TESSARO_DATA_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/Brennick; always an
// absolute path (see anchorDataFolderVariable). It is not created here.
std::string dataFolder();

// A relative $TESSARO_DATA_DIR names a folder under the current folder: this makes it
// absolute in the process's environment. Each program does so before its main runs,
// while it has one thread and the folder it was started in: the programs change their
// current folder (the print server works in its program folder) and start one another in
// other folders, and each must find the same queue. A value set later is resolved against
// the current folder at each dataFolder call.
void anchorDataFolderVariable();

// ${TMPDIR:-/tmp}/Brennick-<uid>, created private (0700) when missing. An existing entry
// is used only when it is a real folder owned by this user that nobody else can enter;
// anything else may have been planted by another user and is refused.
Result<std::string> tempFolder();

// $HOME, else the home folder in the password database; empty when neither is known.
std::string homeFolder();

// The user's documents and desktop folders as named in
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Documents and $HOME/Desktop.
std::string documentsFolder();
std::string desktopFolder();

}  // namespace platform
