// The pen data the recogniser's model is trained on, and how the model records it: each file's
// SHA-256 and the digest of the trainer's sources are written into the generated model, so that a
// model made from other data or by another trainer is detected.
#pragma once

#include <string>
#include <vector>

namespace orsa_ink {

struct TrainingFile {
  const char* path;    // from the source root
  const char* source;  // the hardware and writers it stands for: one leave-one-out fold each
  bool letters;        // upper-case letters: examples of what is no digit
};

// Every file the trainer reads, in order.
const std::vector<TrainingFile>& TrainingFiles();

// Letters that are examples of "no digit". The others are left out of training: each is written
// like a digit by many people (B 8, D O Q 0, G 6, I J L T 1 or 7, S 5, Z 2).
inline constexpr const char* kNotDigitLetters = "ACEFHKMNPRUVWXY";

// The files that make the model what it is, from the source root: the trainer (a folder stands
// for every file in it), its data library, the training copies and the recogniser's
// descriptions of ink. A change of any of them makes the committed model stale.
const std::vector<const char*>& TrainerSources();

// The SHA-256 over the trainer's sources under `root`: for each file in order (a folder's files by
// name, without Python's caches), its path, a zero byte, its SHA-256 and a new line. "" when one
// cannot be read, and `error` then names it.
std::string TrainerSourcesDigest(const std::string& root, std::string& error);

// The hexadecimal SHA-256 of bytes, and of a file's bytes ("" when it cannot be read).
std::string Sha256(std::string data);
std::string Sha256OfFile(const std::string& path);

}  // namespace orsa_ink
