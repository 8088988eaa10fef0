// The list of training files (digits, and letters as what is no digit) with the name each writer
// set goes by, the list of the trainer's sources, and a self-contained SHA-256 for the model's
// record. Used by the trainer, which writes the checksums into the model, and by the tests that
// check them.
#include "tools/ink/training_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace orsa_ink {

// The list is built once, at the first call, and the reference stays valid until the program ends.
// A source name is no unique key: apa, apb, app, syn and val each stand for a digits file and a
// letters file, so grouping by source puts both in one group, while pendigits and gmd have digits
// only.
const std::vector<TrainingFile>& TrainingFiles() {
  static const std::vector<TrainingFile> files = {
      {"data/pendigits/pendigits-orig.tra", "pendigits", false},
      {"data/unipen/digits/apa.txt", "apa", false},
      {"data/unipen/digits/apb.txt", "apb", false},
      {"data/unipen/digits/app.txt", "app", false},
      {"data/unipen/digits/gmd.txt", "gmd", false},
      {"data/unipen/digits/syn.txt", "syn", false},
      {"data/unipen/digits/val.txt", "val", false},
      {"data/unipen/letters/apa.txt", "apa", true},
      {"data/unipen/letters/apb.txt", "apb", true},
      {"data/unipen/letters/app.txt", "app", true},
      {"data/unipen/letters/syn.txt", "syn", true},
      {"data/unipen/letters/val.txt", "val", true},
  };
  return files;
}

const std::vector<const char*>& TrainerSources() {
  static const std::vector<const char*> sources = {
      "tools/train-ink",           "tools/ink/train.py",          "tools/ink/trainer",
      "tools/ink/ink_data.cpp",    "tools/ink/augment.h",         "tools/ink/augment.cpp",
      "tools/ink/training_data.h", "tools/ink/training_data.cpp", "penlib/ink/features.h",
      "penlib/ink/features.cpp",   "penlib/ink/character.h",      "penlib/ink/character.cpp",
      "penlib/ink/ink_box.h",      "penlib/ink/pen_data.h",       "penlib/ink/pen_data.cpp",
  };
  return sources;
}

std::string TrainerSourcesDigest(const std::string& root, std::string& error) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char* source : TrainerSources()) {
    const fs::path at = fs::path(root) / source;
    std::error_code failed;
    if (!fs::is_directory(at, failed)) {
      files.emplace_back(source);
      continue;
    }
    std::vector<std::string> inside;
    for (const fs::directory_entry& e : fs::directory_iterator(at, failed))
      if (e.is_regular_file(failed)) inside.push_back(e.path().filename().string());
    if (failed) {
      error = std::string("cannot read ") + source;
      return "";
    }
    std::sort(inside.begin(), inside.end());
    for (const std::string& name : inside) files.push_back(std::string(source) + "/" + name);
  }
  std::string listing;
  for (const std::string& file : files) {
    const std::string digest = Sha256OfFile(root + "/" + file);
    if (digest.empty()) {
      error = "cannot read " + file;
      return "";
    }
    listing += file;
    listing += '\0';
    listing += digest + "\n";
  }
  return Sha256(listing);
}

namespace {

// The round constants fixed by the SHA-256 standard, one for each of the 64 rounds in Block.
constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t Rotate(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Folds exactly 64 bytes at p into the running state h. It knows nothing of length or padding, so
// the caller must hand it whole blocks in file order.
void Block(std::array<uint32_t, 8>& h, const unsigned char* p) {
  std::array<uint32_t, 64> w{};
  // Words are read high byte first on any machine: 61 62 63 80 becomes 0x61626380. The casts come
  // before the shifts because a byte would otherwise be promoted to a signed int.
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
           static_cast<uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // The rounds work on a copy, as the old state is still needed for the sum at the end.
  std::array<uint32_t, 8> v = h;
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
    const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const uint32_t t1 = v[7] + s1 + ch + kRound[i] + w[i];
    const uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
    const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const uint32_t t2 = s0 + maj;
    // The right side is built in full before it is assigned, so each v[i] in it is still the value
    // from before this round.
    v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  for (int i = 0; i < 8; ++i) h[i] += v[i];
}

}  // namespace

std::string Sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "";
  return Sha256(std::move(data));
}

std::string Sha256(std::string data) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  data.push_back(static_cast<char>(0x80));
  while (data.size() % 64 != 56) data.push_back(0);
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  for (size_t at = 0; at < data.size(); at += 64)
    Block(h, reinterpret_cast<const unsigned char*>(data.data() + at));
  std::string hex;
  char digits[9];
  for (uint32_t v : h) {
    std::snprintf(digits, sizeof digits, "%08x", v);
    hex += digits;
  }
  return hex;
}

}  // namespace orsa_ink
