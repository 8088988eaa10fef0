// Finding a program on PATH, as a shell finds a command: the one search of the tree (the
// program finding its own file, the commands and tests finding the programs they run).
#pragma once

#include <string>

namespace machine {

// The first file NAME in the folders of PATH, in order, that is a plain file (a link leading to
// one counts) the process may run: its path, or empty when there is none. An empty entry of
// PATH is the current folder ("./NAME"); without PATH the system's default folders are searched,
// as execvp() does. NAME is taken as it stands (no slash is looked for in it).
std::string FindOnPath(const std::string& name);

}  // namespace machine
