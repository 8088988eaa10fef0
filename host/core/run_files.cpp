// The run's files (run_files.h): each input and output kept by device and inode, so an output
// that is an input (through any link) is refused before it is opened. Called by main while it
// opens the run's files and by the snapshot writer.
#include "host/core/run_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "host/core/script.h"

namespace {

struct Kept {
  dev_t device;
  ino_t inode;
  std::string what;
};

std::vector<Kept>& KeptFiles() {
  static std::vector<Kept> kept;
  return kept;
}

// Both there and one device and inode; or, when either is not there yet, one name once made
// absolute and plain.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ec;
  auto plain = [&ec](const std::string& p) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
  };
  return plain(a) == plain(b);
}

std::string Named(const RunFile& f) {
  return std::string(f.what) + " " + script::Quote(f.path);
}

}  // namespace

bool CheckRunFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs,
                   std::string& error) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const RunFile& out = outputs[i];
    if (out.path.empty()) continue;
    for (const RunFile& in : inputs) {
      if (in.path.empty() || !SameFile(out.path, in.path)) continue;
      error = Named(out) + " is " + Named(in) + ": an output never overwrites an input";
      return false;
    }
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[j].path.empty() || !SameFile(out.path, outputs[j].path)) continue;
      error = Named(out) + " and " + Named(outputs[j]) + " are one file";
      return false;
    }
  }
  for (const RunFile& in : inputs) KeepRunFile(in.path, in.what);
  return true;
}

bool CheckSnapshotsSpareScripts(const std::vector<RunFile>& scripts, const std::string& snapshotDir,
                                std::string& error) {
  for (const RunFile& f : scripts) {
    if (f.path.empty()) continue;
    const std::filesystem::path path(f.path);
    if (path.extension() != ".png") continue;
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    if (!SameFile(folder, snapshotDir.empty() ? "." : snapshotDir)) continue;
    std::string unread;
    std::optional<script::Script> steps = script::Load(f.path, unread);
    if (!steps) continue;  // said as the script is read for the run
    const std::string name = path.stem().string();
    for (const script::Step& step : steps->steps()) {
      if (step.kind() != script::Step::Kind::kSnapshot || steps->Text(step) != name) continue;
      error = Named(f) + " is the snapshot " + script::Quote(name) +
              " it takes: an output never overwrites an input";
      return false;
    }
  }
  return true;
}

void KeepRunFile(const std::string& path, const char* what) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  KeptFiles().push_back(Kept{st.st_dev, st.st_ino, Named(RunFile{path, what})});
}

std::string RunFileAt(dev_t device, ino_t inode) {
  for (const Kept& k : KeptFiles()) {
    if (k.device == device && k.inode == inode) return k.what;
  }
  return {};
}
