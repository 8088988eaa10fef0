// The pen data the recogniser's model is trained on, and how the model records it: each file's
// SHA-256 and the trainer's version are written into the generated model, so that a model made
// from other data or by another trainer is detected.
#pragma once

#include <string>
#include <vector>

namespace orsa_ink {

// Raised whenever a change of the trainer (features, augmentation, networks, the choice of the
// threshold) makes the committed model stale.
inline constexpr int kTrainerVersion = 12;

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

// The hexadecimal SHA-256 of a file's bytes, or "" when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace orsa_ink
