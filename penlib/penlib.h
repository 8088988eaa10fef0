// The pen-interface library as the host sees it: installing it in one of the interrupt vectors
// 0x60 to 0x67 (as the resident library is loaded before the program), and the host's hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace penlib {

class Backend;

// One operation call as the library has just performed it: its number, its arguments in the
// order the caller listed them (a word, or the address an argument passed by address points
// at) and its result's word. The addresses are good only while the watcher runs.
struct CallArgument {
  uint16_t word = 0;
  const void* pointer = nullptr;  // null for an argument passed as a word
};
struct PerformedCall {
  uint8_t number = 0;
  const CallArgument* args = nullptr;
  size_t count = 0;
  uint16_t result = 0;
};

struct Config {
  // Display and pen backend; null for a library without display (resource work only).
  Backend* backend = nullptr;
  // Receives one line per operation call, in call order, without the line end; empty: no trace.
  std::function<void(const std::string& line)> trace;
  // Receives every operation call once it is performed, as numbers and addresses rather than
  // text (what a host watches a visit by); empty: none.
  std::function<void(const PerformedCall& call)> watch;
};

// Places the library's header in memory, maps its call entry and points `vector` at it.
void Install(uint8_t vector, const Config& config);

// Removes the entry and the vector again and forgets all library state.
void Uninstall();

// Decodes every picture of the resource file at `path` once for the process, installed or not:
// a library installed later, in this process or in one forked from it, takes a picture of the
// same bytes as it is instead of decoding it again. A kiosk does this before its first visit,
// so that every visit shares the pictures. False when the file is no resource file that can be
// read (nothing is kept then).
bool PreparePictures(const char* path);

}  // namespace penlib
