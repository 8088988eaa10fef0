// The host's command line on any arguments (the input's zero bytes split it into arguments):
// it is taken, or refused with a message; what is taken holds values inside their documented
// ranges.
#include "host/core/options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"cafe-orsa"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.size() > 64) return 0;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(static_cast<int>(words.size()), argv.data(), options, error)) {
    // A refusal says why in one readable line, however long or strange the argument.
    if (error.empty() || error.size() > 160) std::abort();
    for (char c : error) {
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) std::abort();
    }
    return 0;
  }
  if (options.vector < 0x60 || options.vector > 0x67) std::abort();
  if (options.scale < 0 || options.scale > 8) std::abort();  // 0: the largest that fits
  if (!(options.speed >= 0.1 && options.speed <= 10)) std::abort();
  if (options.idleResetSeconds < 10 || options.idleResetSeconds > 86400) std::abort();
  if (options.stand.size() > 64) std::abort();
  for (char c : options.stand) {
    if (c < 0x20 || c > 0x7E) std::abort();
  }
  if (options.date && (options.date->month < 1 || options.date->month > 12 ||
                       options.date->day < 1 || options.date->day > 31)) {
    std::abort();
  }
  return 0;
}
