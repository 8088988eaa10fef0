// Whole files read in one sized read: the tests read the program's executable (tens of
// megabytes in a sanitized build) and pictures many times, so no byte-by-byte stream iterators.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The file's bytes; empty when it cannot be read.
template <typename Bytes = std::vector<uint8_t>>
Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::streamoff size = in.tellg();
  if (size <= 0) return {};
  Bytes bytes(static_cast<size_t>(size), {});
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) return {};
  return bytes;
}

}  // namespace testing_support
