// The recogniser's time in the web page's wasm: the inks of build/ink_bench (bench_inks.h: the
// first 200 test writers' digits as a 16-pixel field holds them, and an entry of three of them
// side by side), read through the recogniser's public calls. Built with Emscripten beside the
// page and linked the way the page's program is (web/CMakeLists.txt); bench/web/ink_time.mjs
// loads it under Node.js or in headless Chromium, calls these functions and times them.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "bench/ink/bench_inks.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace ink = penlib::ink;

namespace {

std::vector<std::vector<ink::InkStroke>> characters;
std::vector<ink::InkStroke> entry;
std::string entryText;

}  // namespace

extern "C" {

// Reads the pen data file at `path` (in the program's file system) and prepares the inks.
// Returns the number of characters, or 0 when the file gives fewer than three digits.
EMSCRIPTEN_KEEPALIVE int orsa_ink_time_load(const char* path) {
  std::vector<ink::PenSegment> digits;
  std::string error;
  characters.clear();
  entry.clear();
  if (!ink::ReadPenDataFile(path, digits, error) || digits.size() < 3) return 0;
  characters = orsa_bench::FieldCharacters(digits);
  entry = orsa_bench::ThreeDigitEntry(digits);
  return static_cast<int>(characters.size());
}

// Reads `count` characters, going round the prepared ones; returns how many were read as a
// digit (which also keeps the work from being left out).
EMSCRIPTEN_KEEPALIVE int orsa_ink_time_characters(int count) {
  int digits = 0;
  for (int i = 0; i < count; ++i)
    digits +=
        ink::RecognizeCharacter(characters[static_cast<size_t>(i) % characters.size()]).ch != 0;
  return digits;
}

// Reads the entry `count` times; returns the characters read in all.
EMSCRIPTEN_KEEPALIVE int orsa_ink_time_entries(int count) {
  int read = 0;
  for (int i = 0; i < count; ++i) {
    entryText = ink::RecognizeEntry(entry, {16});
    read += static_cast<int>(entryText.size());
  }
  return read;
}

// The digests of the characters' readings (orsa_bench::ReadingsDigests), to set beside the
// native benchmark's: of the characters read (probabilities 0) or of their probabilities (1).
EMSCRIPTEN_KEEPALIVE unsigned orsa_ink_time_digest(int probabilities) {
  const orsa_bench::Digests d = orsa_bench::ReadingsDigests(characters);
  return probabilities ? d.probabilities : d.characters;
}

// What the entry was last read as.
EMSCRIPTEN_KEEPALIVE const char* orsa_ink_time_entry_text() {
  return entryText.c_str();
}

}  // extern "C"
