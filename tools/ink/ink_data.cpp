// The pen data and its training copies for the network trainer (tools/ink/train.py), as a
// shared library with a C interface: it reads the tree's pen data files once, and describes
// samples (as written, rounded into a field, or as fresh training copies) and synthetic marks in
// the recogniser's own terms, several at a time on worker threads. Every item has its own random
// numbers, so a batch is the same on any number of threads.
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "penlib/ink/character.h"
#include "penlib/ink/features.h"
#include "penlib/ink/network.h"
#include "penlib/ink/pen_data.h"
#include "tools/ink/augment.h"
#include "tools/ink/training_data.h"

namespace ink = penlib::ink;

namespace {

struct Sample {
  std::vector<ink::InkStroke> strokes;
  int label = 0;    // 0-9; 10 for a letter that is an example of "no digit", -1 for another
  char letter = 0;  // the letter, for letters
  int source = 0;   // index into gSources
  int writer = 0;
  int file = 0;
  int segment = 0;
};

std::vector<Sample> gSamples;
std::vector<std::string> gSources;
std::string gError;
orsa_ink::Variation gVariation;

// What to describe for one item.
enum Mode : int {
  kAsWritten = 0,  // the sample, rounded into a field of `height` pixels when height > 0
  kCopy = 1,       // a fresh training copy of the sample
  kScribble = 2,   // a synthetic mark that is no digit (the index is not used)
};

uint64_t ItemSeed(uint64_t seed, int64_t item) {
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(item + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<ink::InkStroke> InkOf(int mode, int index, int height, uint64_t seed) {
  orsa_ink::Random random(seed);
  if (mode == kScribble) return orsa_ink::Scribble(random);
  const Sample& s = gSamples[static_cast<size_t>(index)];
  if (mode == kCopy) return orsa_ink::Augment(s.strokes, s.label, gVariation, random);
  return height > 0 ? ink::ScaleToHeight(s.strokes, height) : s.strokes;
}

}  // namespace

extern "C" {

// Reads every training file under `root`; the number of samples, or -1 (orsa_ink_error says why).
// The letters in `letters` are examples of "no digit" (label 10); the others are kept for
// reports only (label -1).
int orsa_ink_open(const char* root, const char* letters) {
  gSamples.clear();
  gSources.clear();
  int file = 0;
  for (const orsa_ink::TrainingFile& f : orsa_ink::TrainingFiles()) {
    std::vector<ink::PenSegment> segments;
    if (!ink::ReadPenDataFile(std::string(root) + "/" + f.path, segments, gError)) return -1;
    int source = 0;
    while (source < static_cast<int>(gSources.size()) &&
           gSources[static_cast<size_t>(source)] != f.source)
      ++source;
    if (source == static_cast<int>(gSources.size())) gSources.emplace_back(f.source);
    for (size_t k = 0; k < segments.size(); ++k) {
      ink::PenSegment& seg = segments[k];
      if (seg.label.size() != 1) continue;
      const char c = seg.label[0];
      Sample x;
      if (f.letters) {
        x.letter = c;
        x.label = c != 0 && std::strchr(letters, c) != nullptr ? ink::kNotDigit : -1;
      } else {
        if (c < '0' || c > '9') continue;
        x.label = c - '0';
      }
      x.strokes = std::move(seg.strokes);
      x.source = source;
      x.writer = seg.writer;
      x.file = file;
      x.segment = static_cast<int>(k);
      gSamples.push_back(std::move(x));
    }
    ++file;
  }
  return static_cast<int>(gSamples.size());
}

const char* orsa_ink_error() {
  return gError.c_str();
}
int orsa_ink_sources() {
  return static_cast<int>(gSources.size());
}
const char* orsa_ink_source(int i) {
  return gSources[static_cast<size_t>(i)].c_str();
}
int orsa_ink_files() {
  return static_cast<int>(orsa_ink::TrainingFiles().size());
}
const char* orsa_ink_file(int i) {
  return orsa_ink::TrainingFiles()[static_cast<size_t>(i)].path;
}
// The SHA-256 over the trainer's sources under `root` (orsa_ink::TrainerSourcesDigest), or ""
// (orsa_ink_error says why).
const char* orsa_ink_trainer_sources(const char* root) {
  static std::string digest;
  digest = orsa_ink::TrainerSourcesDigest(root, gError);
  return digest.c_str();
}
int orsa_ink_classes() {
  return ink::kClasses;
}
int orsa_ink_not_digit() {
  return ink::kNotDigit;
}
const char* orsa_ink_not_digit_letters() {
  return orsa_ink::kNotDigitLetters;
}
int orsa_ink_features() {
  return ink::kFeatureCount;
}
int orsa_ink_map_inputs() {
  return ink::kMapInputs;
}
int orsa_ink_trajectory_inputs() {
  return ink::kTrajectoryInputs;
}
int orsa_ink_trajectory_channels() {
  return ink::kTrajectoryChannels;
}
int orsa_ink_map_channels() {
  return ink::kMapChannels;
}
int orsa_ink_map_grid() {
  return ink::kMapGrid;
}

// Each sample's label, letter (0 for digits), source, writer, file and segment.
void orsa_ink_info(int* label, char* letter, int* source, int* writer, int* file, int* segment) {
  for (size_t i = 0; i < gSamples.size(); ++i) {
    label[i] = gSamples[i].label;
    letter[i] = gSamples[i].letter;
    source[i] = gSamples[i].source;
    writer[i] = gSamples[i].writer;
    file[i] = gSamples[i].file;
    segment[i] = gSamples[i].segment;
  }
}

// Sets the shares of the training copies' changes (see Variation).
void orsa_ink_variation(double fieldShare, double join, double split, double warp, double hardware,
                        int styles) {
  gVariation = orsa_ink::Variation{fieldShare, join, split, warp, hardware, styles != 0};
}

// Describes `n` items: item i is sample index[i] in `mode`, rounded into a field of `height`
// pixels (as written only), with random numbers of its own from `seed` and i. Writes
// kFeatureCount features to `features`, kMapInputs maps to `maps` and kTrajectoryInputs to
// `trajectory` per item (any may be null), and to `flags`: 1 when the rules decline the ink, 2 when
// it is small ink, 4 when it is tiny ink.
void orsa_ink_describe(const int* index, int64_t n, int mode, int height, uint64_t seed,
                       float* features, float* maps, float* trajectory, uint8_t* flags,
                       int threads) {
  auto work = [&](int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
      const std::vector<ink::InkStroke> strokes =
          InkOf(mode, index ? index[i] : 0, height, ItemSeed(seed, i));
      const ink::Box box = ink::BoxOf(strokes);
      if (flags)
        flags[i] =
            static_cast<uint8_t>((ink::RulesDecline(strokes, box) ? 1 : 0) |
                                 (ink::IsSmallInk(box) ? 2 : 0) | (ink::IsTinyInk(box) ? 4 : 0));
      ink::Features f;
      ink::Maps m;
      ink::Trajectory t;
      ink::Describe(strokes, box, features ? &f : nullptr, maps ? &m : nullptr,
                    trajectory ? &t : nullptr);
      if (trajectory) std::memcpy(trajectory + i * ink::kTrajectoryInputs, t.data(), sizeof t);
      if (features) std::memcpy(features + i * ink::kFeatureCount, f.data(), sizeof f);
      if (maps) std::memcpy(maps + i * ink::kMapInputs, m.data(), sizeof m);
    }
  };
  const int t = std::max(1, std::min<int>(threads, static_cast<int>(std::max<int64_t>(1, n / 64))));
  std::vector<std::thread> pool;
  for (int k = 0; k < t; ++k) pool.emplace_back(work, n * k / t, n * (k + 1) / t);
  for (std::thread& th : pool) th.join();
}

const char* orsa_ink_signatures();

}  // extern "C"

namespace {

// A C type as one letter: v void, i int, q int64_t, Q uint64_t, d double, s a string, p any other
// pointer.
template <typename T>
constexpr char TypeCode() {
  if constexpr (std::is_void_v<T>) return 'v';
  if constexpr (std::is_same_v<T, int>) return 'i';
  if constexpr (std::is_same_v<T, int64_t>) return 'q';
  if constexpr (std::is_same_v<T, uint64_t>) return 'Q';
  if constexpr (std::is_same_v<T, double>) return 'd';
  if constexpr (std::is_same_v<T, const char*>) return 's';
  if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*>) return 'p';
  static_assert(std::is_void_v<T> || std::is_arithmetic_v<T> || std::is_pointer_v<T>,
                "a type the trainer's calls do not pass");
  return '?';
}

// "name:r(aa);" for a function of result r and arguments aa, written from its type.
template <typename R, typename... A>
std::string Signature(const char* name, R (*)(A...)) {
  std::string s = std::string(name) + ":" + TypeCode<R>() + "(";
  ((s += TypeCode<A>()), ...);
  return s + ");";
}

#define ORSA_INK_SIGNATURE(f) Signature(#f, &f)

}  // namespace

// The signatures of every function above, from their own types, for the trainer to check its
// declarations against (tools/ink/trainer/data.py).
const char* orsa_ink_signatures() {
  static const std::string all =
      ORSA_INK_SIGNATURE(orsa_ink_signatures) + ORSA_INK_SIGNATURE(orsa_ink_open) +
      ORSA_INK_SIGNATURE(orsa_ink_error) + ORSA_INK_SIGNATURE(orsa_ink_sources) +
      ORSA_INK_SIGNATURE(orsa_ink_source) + ORSA_INK_SIGNATURE(orsa_ink_files) +
      ORSA_INK_SIGNATURE(orsa_ink_file) + ORSA_INK_SIGNATURE(orsa_ink_trainer_sources) +
      ORSA_INK_SIGNATURE(orsa_ink_not_digit_letters) + ORSA_INK_SIGNATURE(orsa_ink_classes) +
      ORSA_INK_SIGNATURE(orsa_ink_not_digit) + ORSA_INK_SIGNATURE(orsa_ink_features) +
      ORSA_INK_SIGNATURE(orsa_ink_map_inputs) + ORSA_INK_SIGNATURE(orsa_ink_map_channels) +
      ORSA_INK_SIGNATURE(orsa_ink_map_grid) + ORSA_INK_SIGNATURE(orsa_ink_trajectory_inputs) +
      ORSA_INK_SIGNATURE(orsa_ink_trajectory_channels) + ORSA_INK_SIGNATURE(orsa_ink_info) +
      ORSA_INK_SIGNATURE(orsa_ink_variation) + ORSA_INK_SIGNATURE(orsa_ink_describe);
  return all.c_str();
}
