// user_files.h: the files the desktop program keeps for its user, in the
// XDG folders where Linux programs keep them.
//
// The defaults file lives in the configuration folder
// ($XDG_CONFIG_HOME/drawmill/defaults.ini, else ~/.config/drawmill/). At
// the first start it is not there: it is written then, silently, with the
// shipped defaults (the Architectural preset, the shipped preset and net
// files, the initial view choices), so the first start shows no message
// and every start reads and writes the same file whatever folder the
// program was started from. A defaults file that exists but cannot be read
// or is damaged still gets the usual messages. With no home folder at all
// the file is "defaults.ini" in the current folder, as before.
//
// Beside it, the session file ("session") keeps what a user expects a
// program to remember and the defaults file has no line for: the folder
// the file dialogs last used, the filters last chosen in the raster and
// DXF dialogs, and the recently used files. One value per line: a first
// line "drawmill session 1", the folder, the two filter numbers, then one
// path per line. A missing or damaged session file is no error.
#pragma once
#include <cstddef>
#include <string>

namespace shell {

inline constexpr std::size_t kMaxRecentFiles = 8;

// The path of the defaults file, written first when it does not exist.
std::string PrepareDefaultsFile();

// Reads the session file (at start-up) and gives the folder and the list
// to the platform; writes it (at exit). Nothing without a config folder.
void LoadSession();
void SaveSession();
// `path` (made absolute) goes to the top of the recent files.
void RememberRecentFile(const std::string& path);

}  // namespace shell
