// The files a run reads and the files it writes: an output is never one of the inputs, so that
// no command line can make a run destroy what it was to read, and a picture never replaces a
// file of the run.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct RunFile {
  std::string path;  // empty: not given
  const char* what;  // "the script"
};

// False, with the reason in `error`, when an output is the same file as an input (the same
// device and inode, whatever names or links lead to it; a name not there yet is compared as
// written, made absolute) or two outputs are one file. Nothing is opened or created. The
// inputs there become files of the run (KeepRunFile).
bool CheckRunFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs,
                   std::string& error);

// False, with the reason in `error`, when a script among `scripts` lies in the snapshot folder
// `snapshotDir` under the file name of a snapshot it takes (`snapshot NAME` and it is
// NAME.png there). Only a script that lies there as a .png file is read for this. (An attract
// script's snapshots are not taken.)
bool CheckSnapshotsSpareScripts(const std::vector<RunFile>& scripts, const std::string& snapshotDir,
                                std::string& error);

// Notes the file at `path` (when there is one) as a file of the run, named `what` in messages.
void KeepRunFile(const std::string& path, const char* what);
// What names the file of the run with this device and inode ("the script 'visit.txt'"), or
// empty when it is none.
std::string RunFileAt(dev_t device, ino_t inode);
