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
#pragma once
#include <string>

namespace shell {

// The path of the defaults file, written first when it does not exist.
std::string PrepareDefaultsFile();

}  // namespace shell
