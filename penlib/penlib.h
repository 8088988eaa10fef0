// The pen-interface library as the host sees it: installing it in one of the interrupt vectors
// 0x60 to 0x67 (as the resident library is loaded before the program), and the host's hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace penlib {

class Backend;

struct Config {
  // Display and pen backend; null for a library without display (resource work only).
  Backend* backend = nullptr;
  // Receives one line per operation call, in call order, without the line end; empty: no trace.
  std::function<void(const std::string& line)> trace;
};

// Places the library's header in memory, maps its call entry and points `vector` at it.
void Install(uint8_t vector, const Config& config);

// Removes the entry and the vector again and forgets all library state.
void Uninstall();

}  // namespace penlib
