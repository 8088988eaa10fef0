// Trains the recogniser's networks on the pen data of the tree and writes them, with the chosen
// acceptance margins and the checksums of the data, as penlib/ink/ink_model.inc.
//
// One run: leave-one-source-out cross-validation (each data source is its own hardware and its
// own writers; a model like the shipped one is trained without it and reads its digits and
// letters), the margins chosen from those readings, then the shipped model trained on
// everything. A model is a few networks averaged (or, with --student, one network taught by
// them). With --writer-folds the cross-validation is by writer instead (5 folds within every
// source) and only reported.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "penlib/ink/character.h"
#include "penlib/ink/features.h"
#include "penlib/ink/network.h"
#include "penlib/ink/pen_data.h"
#include "tools/ink/augment.h"
#include "tools/ink/training_data.h"

namespace ink = penlib::ink;
using orsa_ink::Random;

namespace {

struct Sample {
  std::vector<ink::InkStroke> strokes;
  int label = 0;    // 0-9, or ink::kNotDigit
  char letter = 0;  // the letter, for letters
  int source = 0;   // index into the sources
  int writer = 0;   // writer within its file
  int file = 0;
  int segment = 0;  // index of its segment in the file
};

struct Options {
  std::string root = ".";
  std::string output = "penlib/ink/ink_model.inc";
  int threads = 8;
  int networks = 2;
  int epochs = 30;
  std::vector<int> hidden{256};
  // Distillation: with a student, the `networks` networks are its teacher and the model is the
  // one student network of `student` hidden units, trained on the teacher's averaged
  // probabilities (a share `soft` of its target; the rest is the label). Off: measured, and
  // not as good as the networks averaged (docs/ink.md).
  std::vector<int> student;
  double soft = 0.7;
  int scribbles = 3000;           // synthetic non-digits per epoch
  orsa_ink::Variation variation;  // how the training copies are changed
  double wrongTarget = 0.8;       // per cent of digits read wrong that the threshold allows
  double lettersTarget = 97.0;    // per cent of clear letters that must be declined
  double rate = 0.05;
  double dropout = 0.2;
  std::string letters = orsa_ink::kNotDigitLetters;  // the letters that are "no digit"
  // How many copies of each sample of a source an epoch makes (1 when not named).
  std::map<std::string, int> repeat{{"pendigits", 2}};
  bool writerFolds = false;
  double accept = -1.0;  // report at this threshold instead of choosing one
  bool write = true;
  uint64_t seed = 1;
};

// Field heights the cross-validation reads at (0 = the ink as written).
constexpr std::array<int, 3> kHeights = {0, 12, 16};
// Letters a digit field must clearly decline, read at a 16-pixel field.
constexpr const char* kClearLetters = "AEFHKMNPRWX";

std::vector<std::string> gSources;

bool Load(const Options& o, std::vector<Sample>& out) {
  int file = 0;
  for (const orsa_ink::TrainingFile& f : orsa_ink::TrainingFiles()) {
    std::vector<ink::PenSegment> segments;
    std::string error;
    if (!ink::ReadPenDataFile(o.root + "/" + f.path, segments, error)) {
      std::fprintf(stderr, "cafe-orsa-ink-train: %s\n", error.c_str());
      return false;
    }
    auto it = std::find(gSources.begin(), gSources.end(), f.source);
    const int source = static_cast<int>(it - gSources.begin());
    if (it == gSources.end()) gSources.push_back(f.source);
    for (size_t k = 0; k < segments.size(); ++k) {
      ink::PenSegment& s = segments[k];
      if (s.label.size() != 1) continue;
      Sample x;
      const char c = s.label[0];
      if (f.letters) {
        x.letter = c;
        if (o.letters.find(c) == std::string::npos || c == 0)
          x.label = -1;
        else
          x.label = ink::kNotDigit;
      } else {
        if (c < '0' || c > '9') continue;
        x.label = c - '0';
      }
      x.strokes = std::move(s.strokes);
      x.source = source;
      x.writer = s.writer;
      x.file = file;
      x.segment = static_cast<int>(k);
      out.push_back(std::move(x));
    }
    ++file;
  }
  return true;
}

// ---- Training ----

struct Standard {
  std::array<float, ink::kFeatureCount> mean{}, scale{};
};

Standard Standardise(const std::vector<const Sample*>& train, const Options& o) {
  Random random(o.seed * 7919);
  std::vector<double> sum(ink::kFeatureCount), square(ink::kFeatureCount);
  double n = 0;
  for (const Sample* s : train) {
    const ink::Features f =
        ink::DescribeInk(orsa_ink::Augment(s->strokes, s->label, o.variation, random));
    for (int i = 0; i < ink::kFeatureCount; ++i) {
      sum[static_cast<size_t>(i)] += f[static_cast<size_t>(i)];
      square[static_cast<size_t>(i)] += f[static_cast<size_t>(i)] * f[static_cast<size_t>(i)];
    }
    ++n;
  }
  Standard st;
  for (size_t i = 0; i < ink::kFeatureCount; ++i) {
    const double m = sum[i] / std::max(1.0, n);
    const double v = std::max(0.0, square[i] / std::max(1.0, n) - m * m);
    st.mean[i] = static_cast<float>(m);
    st.scale[i] = static_cast<float>(1.0 / std::sqrt(v + 0.01));
  }
  return st;
}

// One network trained on fresh copies of `train` in every epoch. With a `teacher` (a model of the
// same standardisation), its target is the teacher's probabilities mixed with the label.
ink::Network TrainNetwork(const std::vector<const Sample*>& train, const Standard& st,
                          uint64_t seed, const Options& o, const ink::Model* teacher = nullptr) {
  Random random(seed);
  std::vector<int> widths{ink::kFeatureCount};
  for (int h : teacher ? o.student : o.hidden) widths.push_back(h);
  widths.push_back(ink::kClasses);
  ink::Network net;
  for (size_t k = 0; k + 1 < widths.size(); ++k) {
    ink::Layer& l = net.layers.emplace_back();
    l.inputs = widths[k];
    l.outputs = widths[k + 1];
    l.weights.resize(static_cast<size_t>(l.inputs) * static_cast<size_t>(l.outputs));
    const double spread = std::sqrt(2.0 / l.inputs);
    for (float& w : l.weights) w = static_cast<float>(spread * random.Normal());
    l.bias.assign(static_cast<size_t>(l.outputs), 0.0f);
  }
  const size_t layers = net.layers.size();
  std::vector<std::vector<float>> velocity(layers), grad(layers), velocityB(layers), gradB(layers);
  for (size_t k = 0; k < layers; ++k) {
    velocity[k].assign(net.layers[k].weights.size(), 0.0f);
    grad[k].assign(net.layers[k].weights.size(), 0.0f);
    velocityB[k].assign(net.layers[k].bias.size(), 0.0f);
    gradB[k].assign(net.layers[k].bias.size(), 0.0f);
  }
  std::vector<std::vector<float>> act(layers + 1), delta(layers + 1);
  for (size_t k = 0; k <= layers; ++k) {
    act[k].resize(static_cast<size_t>(widths[k]));
    delta[k].resize(static_cast<size_t>(widths[k]));
  }
  constexpr int kBatch = 32;
  const double decay = 5e-5;
  std::vector<float> inputs, targets;
  std::vector<int> labels;
  std::vector<float> teacherWork;
  long step = 0;
  for (int epoch = 0; epoch < o.epochs; ++epoch) {
    // This epoch's copies: every training sample changed anew, and fresh scribbles.
    const size_t count = train.size() + static_cast<size_t>(o.scribbles);
    inputs.resize(count * ink::kFeatureCount);
    labels.resize(count);
    if (teacher) targets.resize(count * ink::kClasses);
    for (size_t i = 0; i < count; ++i) {
      std::vector<ink::InkStroke> strokes =
          i < train.size()
              ? orsa_ink::Augment(train[i]->strokes, train[i]->label, o.variation, random)
              : orsa_ink::Scribble(random);
      const ink::Features f = ink::DescribeInk(strokes);
      for (size_t j = 0; j < ink::kFeatureCount; ++j)
        inputs[i * ink::kFeatureCount + j] = (f[j] - st.mean[j]) * st.scale[j];
      labels[i] = i < train.size() ? train[i]->label : ink::kNotDigit;
      if (teacher) {
        const std::span<const float> in(inputs.data() + i * ink::kFeatureCount, ink::kFeatureCount);
        std::array<float, ink::kClasses> p{};
        for (const ink::Network& n : teacher->networks) {
          const ink::Probabilities q = ink::Evaluate(n, in, teacherWork);
          for (size_t c = 0; c < p.size(); ++c) p[c] += q[c];
        }
        for (size_t c = 0; c < p.size(); ++c)
          targets[i * ink::kClasses + c] =
              static_cast<float>(o.soft * p[c] / static_cast<double>(teacher->networks.size()) +
                                 (1.0 - o.soft) * (static_cast<int>(c) == labels[i]));
      }
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random.Engine());
    const long steps = static_cast<long>(o.epochs) * static_cast<long>(count / kBatch);
    for (size_t b = 0; b + kBatch <= count; b += kBatch, ++step) {
      const double rate = o.rate * 0.5 * (1.0 + std::cos(3.14159265358979 * step / steps));
      for (size_t k = 0; k < layers; ++k) {
        std::fill(grad[k].begin(), grad[k].end(), 0.0f);
        std::fill(gradB[k].begin(), gradB[k].end(), 0.0f);
      }
      for (int e = 0; e < kBatch; ++e) {
        const size_t i = order[b + static_cast<size_t>(e)];
        std::copy(inputs.begin() + static_cast<long>(i * ink::kFeatureCount),
                  inputs.begin() + static_cast<long>((i + 1) * ink::kFeatureCount), act[0].begin());
        for (size_t k = 0; k < layers; ++k) {
          const ink::Layer& l = net.layers[k];
          const bool last = k + 1 == layers;
          for (int u = 0; u < l.outputs; ++u) {
            const float* w =
                l.weights.data() + static_cast<size_t>(u) * static_cast<size_t>(l.inputs);
            const float* a = act[k].data();
            float sum = l.bias[static_cast<size_t>(u)] + ink::Dot(w, a, l.inputs);
            if (!last) {
              sum = std::max(0.0f, sum);
              if (o.dropout > 0.0)
                sum = random.Chance(o.dropout) ? 0.0f : sum / static_cast<float>(1.0 - o.dropout);
            }
            act[k + 1][static_cast<size_t>(u)] = sum;
          }
        }
        std::vector<float>& out = act[layers];
        const float top = *std::max_element(out.begin(), out.end());
        float total = 0.0f;
        for (float& v : out) total += v = std::exp(v - top);
        for (size_t c = 0; c < out.size(); ++c)
          delta[layers][c] = out[c] / total - (teacher ? targets[i * ink::kClasses + c]
                                               : static_cast<int>(c) == labels[i] ? 1.0f
                                                                                  : 0.0f);
        for (size_t k = layers; k-- > 0;) {
          const ink::Layer& l = net.layers[k];
          float* g = grad[k].data();
          const float* a = act[k].data();
          for (int u = 0; u < l.outputs; ++u) {
            const float d = delta[k + 1][static_cast<size_t>(u)];
            gradB[k][static_cast<size_t>(u)] += d;
            if (d == 0.0f) continue;
            float* gu = g + static_cast<size_t>(u) * static_cast<size_t>(l.inputs);
            for (int v = 0; v < l.inputs; ++v) gu[v] += d * a[v];
          }
          if (k == 0) break;
          std::fill(delta[k].begin(), delta[k].end(), 0.0f);
          for (int u = 0; u < l.outputs; ++u) {
            const float d = delta[k + 1][static_cast<size_t>(u)];
            if (d == 0.0f) continue;
            const float* w =
                l.weights.data() + static_cast<size_t>(u) * static_cast<size_t>(l.inputs);
            for (int v = 0; v < l.inputs; ++v) delta[k][static_cast<size_t>(v)] += d * w[v];
          }
          for (size_t v = 0; v < delta[k].size(); ++v)
            if (act[k][v] <= 0.0f) delta[k][v] = 0.0f;
        }
      }
      for (size_t k = 0; k < layers; ++k) {
        ink::Layer& l = net.layers[k];
        for (size_t j = 0; j < l.weights.size(); ++j) {
          velocity[k][j] = static_cast<float>(0.9 * velocity[k][j] -
                                              rate * (grad[k][j] / kBatch + decay * l.weights[j]));
          l.weights[j] += velocity[k][j];
        }
        for (size_t j = 0; j < l.bias.size(); ++j) {
          velocityB[k][j] = static_cast<float>(0.9 * velocityB[k][j] - rate * gradB[k][j] / kBatch);
          l.bias[j] += velocityB[k][j];
        }
      }
    }
  }
  return net;
}

// Weights as they are shipped: signed bytes with one step a row.
void Quantise(ink::Network& net) {
  for (ink::Layer& l : net.layers)
    for (int o = 0; o < l.outputs; ++o) {
      float* w = l.weights.data() + static_cast<size_t>(o) * static_cast<size_t>(l.inputs);
      float top = 0.0f;
      for (int i = 0; i < l.inputs; ++i) top = std::max(top, std::fabs(w[i]));
      const float stepSize = top > 0.0f ? top / 127.0f : 1.0f;
      for (int i = 0; i < l.inputs; ++i) w[i] = std::round(w[i] / stepSize) * stepSize;
    }
}

// ---- Cross-validation ----

struct Reading {
  const Sample* sample;
  int height;
  bool small;  // ink::IsSmallInk: read with the threshold for small ink
  char nearest;
  // What the network said: the most probable digit's probability, its lead over the next digit,
  // and the probability of "no digit" (all 0 when a rule declined the ink).
  float digit, lead, notDigit;
  // What the thresholds are set on (SetRatio): the lead, or 0 when the ink is declined anyway.
  float margin = 0.0f;
};

// The margins of the readings when "no digit" declines the ink only if it is more than `ratio`
// times as probable as the most probable digit.
void SetRatio(std::vector<Reading>& readings, float ratio) {
  for (Reading& r : readings)
    r.margin = r.digit > 0.0f && r.digit * ratio > r.notDigit ? std::max(r.lead, 1e-6f) : 0.0f;
}

// The two thresholds (for small ink and for fine) and the ratio.
struct Accept {
  float small = 0.0f, fine = 0.0f;
  float ratio = 1.0f;
  float For(const Reading& r) const { return r.small ? small : fine; }
  // Whether the reading is declined: under its threshold, or declined anyway.
  bool Declines(const Reading& r) const { return r.margin < For(r) || r.margin == 0.0f; }
};

void ReadAll(const ink::Model& model, const std::vector<const Sample*>& test,
             std::vector<Reading>& out) {
  for (const Sample* s : test)
    for (int h : kHeights) {
      if (s->label < 0 && h != 16) continue;
      const std::vector<ink::InkStroke> strokes =
          h > 0 ? ink::ScaleToHeight(s->strokes, h) : s->strokes;
      // This fold model's own thresholds, and so m.ch, are not used: they are what is chosen.
      const ink::CharMatch m = ink::ReadCharacter(model, strokes);
      out.push_back(
          Reading{s, h, ink::IsSmallInk(strokes), m.nearest, m.confidence, m.margin, m.notDigit});
    }
}

struct Count {
  int right = 0, wrong = 0, declined = 0;
  int Total() const { return right + wrong + declined; }
  void Add(const Reading& r, const Accept& a) {
    if (a.Declines(r))
      ++declined;
    else if (r.nearest == '0' + r.sample->label)
      ++right;
    else
      ++wrong;
  }
};

double Pct(int n, int total) {
  return total ? 100.0 * n / total : 0.0;
}

std::string Line(const Count& c) {
  char b[160];
  std::snprintf(b, sizeof b, "%6.2f %% right, %5.2f %% wrong, %5.2f %% declined (%d)",
                Pct(c.right, c.Total()), Pct(c.wrong, c.Total()), Pct(c.declined, c.Total()),
                c.Total());
  return b;
}

// The two thresholds, chosen together: of the pairs at which the pooled readings of every height
// (full size, 12 and 16 pixels; small and fine ink each read at its own threshold) are at most
// `wrongTarget` per cent wrong, the one that reads the most digits right (`most`; -1 when no pair
// is within). `curves` prints the share right and wrong at every tenth threshold.
Accept ChooseThresholds(const std::vector<Reading>& readings, const Options& o, long& most,
                        bool curves) {
  constexpr int kSteps = 191;  // thresholds 0.050, 0.055, ..., 1.000
  auto at = [](int t) { return 0.05f + 0.005f * static_cast<float>(t); };
  // right[h][kind][t], wrong[h][kind][t]: readings of height h and kind (small 1, fine 0) taken
  // right or wrong at threshold step t.
  std::map<int, std::array<std::array<int, kSteps>, 2>> right, wrong;
  std::map<int, std::array<int, 2>> kinds;  // digits of each height and kind
  for (const Reading& r : readings) {
    if (r.sample->label < 0 || r.sample->label >= ink::kNotDigit) continue;
    ++kinds[r.height][r.small];
    if (r.margin == 0.0f) continue;
    auto& counts = r.nearest == '0' + r.sample->label ? right[r.height] : wrong[r.height];
    for (int t = 0; t < kSteps && r.margin >= at(t); ++t) ++counts[r.small][static_cast<size_t>(t)];
  }
  if (curves)
    std::printf(
        "threshold: right / wrong per cent (digits) of the small and of the fine ink at "
        "full size, 12 and 16 pixels\n");
  for (int t = 0; curves && t < kSteps; t += 10) {
    std::printf("  %.3f:", at(t));
    for (auto& [h, n] : kinds)
      for (int small = 1; small >= 0; --small)
        if (n[small] >= 100)
          std::printf("  %6.2f / %4.2f (%d)", Pct(right[h][small][t], n[small]),
                      Pct(wrong[h][small][t], n[small]), n[small]);
    std::printf("\n");
  }
  Accept best{0.995f, 0.995f};
  most = -1;
  for (int ts = 0; ts < kSteps; ++ts)
    for (int tf = 0; tf < kSteps; ++tf) {
      long good = 0;
      bool within = true;
      for (auto& [h, n] : kinds) {
        const int bad = wrong[h][1][static_cast<size_t>(ts)] + wrong[h][0][static_cast<size_t>(tf)];
        if (100.0 * bad > o.wrongTarget * (n[0] + n[1])) within = false;
        good += right[h][1][static_cast<size_t>(ts)] + right[h][0][static_cast<size_t>(tf)];
      }
      if (within && good > most) {
        most = good;
        best = Accept{at(ts), at(tf)};
      }
    }
  return best;
}

// The share of the clear letters declined at `accept`, in the condition (height) that declines
// the fewest.
double LettersDeclined(const std::vector<Reading>& readings, const Accept& accept) {
  std::map<int, std::array<int, 2>> counts;  // height: declined, all
  for (const Reading& r : readings)
    if (r.sample->letter && std::strchr(kClearLetters, r.sample->letter)) {
      counts[r.height][0] += accept.Declines(r);
      ++counts[r.height][1];
    }
  double least = 100.0;
  for (auto& [h, c] : counts) least = std::min(least, Pct(c[0], c[1]));
  return least;
}

// "No digit" declines ink when it is more than some ratio times as probable as the most probable
// digit (1: more probable). The ratio and the two thresholds are chosen together: of the
// ratios at which the thresholds chosen for it also decline at least `lettersTarget` per cent of
// the clear letters in every condition, the one that reads the most digits right. The margin
// alone declines most letters (a letter leaves little probability to any digit), so a ratio
// above 1 reads more of the digits that look a little like a letter.
Accept ChooseAcceptance(std::vector<Reading>& readings, const Options& o) {
  constexpr float kRatios[] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 10.0f};
  float chosen = 1.0f;
  long most = -1;
  std::printf("ratio: thresholds (small, fine), digits right, fewest clear letters declined\n");
  for (float ratio : kRatios) {
    SetRatio(readings, ratio);
    long right = 0;
    Accept a = ChooseThresholds(readings, o, right, false);
    a.ratio = ratio;
    const double letters = LettersDeclined(readings, a);
    std::printf("  %4.1f: %.3f, %.3f, %ld, %.2f %%\n", ratio, a.small, a.fine, right, letters);
    if (right > most && letters >= o.lettersTarget) {
      most = right;
      chosen = ratio;
    }
  }
  if (most < 0)
    std::printf("no ratio declines %.2f %% of the clear letters: ratio 1\n", o.lettersTarget);
  // The chosen ratio's thresholds once more, with their curves.
  SetRatio(readings, chosen);
  Accept best = ChooseThresholds(readings, o, most, true);
  best.ratio = chosen;
  std::printf("thresholds: small ink %.3f, fine ink %.3f; ratio %.1f\n", best.small, best.fine,
              best.ratio);
  return best;
}

void Report(const std::vector<Reading>& readings, const Accept& accept, const char* title) {
  std::printf("\n%s at thresholds %.3f (small ink), %.3f (fine), ratio %.1f\n", title, accept.small,
              accept.fine, accept.ratio);
  for (int h : kHeights) {
    std::map<int, Count> bySource, byClass;
    std::map<std::pair<int, int>, Count> byWriter;
    Count all, letters, clear;
    std::map<char, Count> byLetter;
    for (const Reading& r : readings) {
      if (r.height != h) continue;
      if (r.sample->letter) {
        Count& c = std::strchr(kClearLetters, r.sample->letter) ? clear : letters;
        const bool declined = accept.Declines(r);
        (declined ? c.right : c.wrong)++;
        (declined ? byLetter[r.sample->letter].right : byLetter[r.sample->letter].wrong)++;
        continue;
      }
      all.Add(r, accept);
      bySource[r.sample->source].Add(r, accept);
      byClass[r.sample->label].Add(r, accept);
      byWriter[{r.sample->file, r.sample->writer}].Add(r, accept);
    }
    std::printf("%s ink: %s\n", h ? (std::to_string(h) + "-pixel").c_str() : "full-resolution",
                Line(all).c_str());
    for (auto& [s, c] : bySource)
      std::printf("  source %-9s %s\n", gSources[static_cast<size_t>(s)].c_str(), Line(c).c_str());
    for (auto& [k, c] : byClass) std::printf("  class %d         %s\n", k, Line(c).c_str());
    double worst = 101;
    std::pair<int, int> who{};
    for (auto& [w, c] : byWriter)
      if (c.Total() >= 20 && Pct(c.right, c.Total()) < worst) {
        worst = Pct(c.right, c.Total());
        who = w;
      }
    std::printf("  worst writer (of 20 digits or more): file %d writer %d, %s\n", who.first,
                who.second, Line(byWriter[who]).c_str());
    if (clear.right + clear.wrong)
      std::printf("  letters %s declined: %.2f %% (%d); other letters %.2f %% (%d)\n",
                  kClearLetters, Pct(clear.right, clear.right + clear.wrong),
                  clear.right + clear.wrong, Pct(letters.right, letters.right + letters.wrong),
                  letters.right + letters.wrong);
    if (!byLetter.empty()) {
      std::printf("  declined per letter:");
      for (auto& [l, c] : byLetter) std::printf(" %c %.0f", l, Pct(c.right, c.right + c.wrong));
      std::printf("\n");
    }
  }
}

// ---- Output ----

// Inks the generated model's probabilities are recorded for, so that a test can compare the
// model as compiled in with the model the trainer made: the first kReferencesPerFile samples of
// every training file, as written and in a 16-pixel field.
constexpr int kReferencesPerFile = 3;

bool Write(const ink::Model& model, const Accept& accept, const Options& o,
           const std::string& cvNote, const std::vector<Sample>& samples) {
  const std::string path = o.root + "/" + o.output;
  // A diverged training leaves the model as it was.
  bool finite =
      std::all_of(model.mean.begin(), model.mean.end(), [](float v) { return std::isfinite(v); }) &&
      std::all_of(model.scale.begin(), model.scale.end(), [](float v) { return std::isfinite(v); });
  for (const ink::Network& net : model.networks)
    for (const ink::Layer& l : net.layers)
      for (const std::vector<float>* values : {&l.weights, &l.bias})
        for (float v : *values) finite = finite && std::isfinite(v);
  if (!finite) {
    std::fprintf(stderr,
                 "cafe-orsa-ink-train: training diverged (a weight is not finite); %s "
                 "is left as it was\n",
                 path.c_str());
    return false;
  }
  std::ofstream out(path);
  if (!out) {
    std::fprintf(stderr, "cafe-orsa-ink-train: cannot write %s\n", path.c_str());
    return false;
  }
  out << "// The recogniser's trained networks. Generated by tools/train-ink "
         "(cafe-orsa-ink-train);\n"
         "// do not edit.\n"
         "//\n"
         "// Trained on pen data licensed CC BY 4.0:\n"
         "//   E. Alpaydin and F. Alimoglu, \"Pen-Based Recognition of Handwritten Digits\", UCI\n"
         "//   Machine Learning Repository, 1996/1998.\n"
         "//   UNIPEN consortium, \"Unipen data set of on-line (vectorial) handwriting -\n"
         "//   train_r01_v07\", International Unipen Foundation, 1999 (doi "
         "10.5281/zenodo.1195803);\n"
         "//   I. Guyon, L. Schomaker, R. Plamondon, M. Liberman and S. Janet, \"UNIPEN project "
         "of\n"
         "//   on-line data exchange and recognizer benchmarks\", Proc. 12th ICPR, 1994.\n"
         "#pragma once\n\n#include <cstdint>\n\nnamespace penlib::ink::ink_model {\n\n";
  out << "// The trainer that wrote this model, and the data it read (path, SHA-256).\n";
  out << "inline constexpr int kTrainerVersion = " << orsa_ink::kTrainerVersion << ";\n";
  out << "struct DataFile {\n  const char* path;\n  const char* sha256;\n};\n";
  out << "inline constexpr DataFile kDataFiles[] = {\n";
  for (const orsa_ink::TrainingFile& f : orsa_ink::TrainingFiles())
    out << "    {\"" << f.path << "\", \"" << orsa_ink::Sha256OfFile(o.root + "/" + f.path)
        << "\"},\n";
  out << "};\n";
  out << "// Copies of each sample an epoch makes, for the sources counted more than once:";
  for (auto& [source, times] : o.repeat)
    if (times > 1) out << " " << source << " " << times;
  out << ".\n\n";
  char b[64];
  out << "// The least margin (probability over the next digit's) of a digit taken as that "
         "digit,\n// for small ink (ink::IsSmallInk) and for fine: "
      << cvNote << "\n";
  std::snprintf(b, sizeof b, "%.3ff", accept.small);
  out << "inline constexpr float kAcceptSmall = " << b << ";\n";
  std::snprintf(b, sizeof b, "%.3ff", accept.fine);
  out << "inline constexpr float kAcceptFine = " << b << ";\n";
  out << "// \"No digit\" declines the ink when it is more than this many times as probable as the "
         "most\n// probable digit; chosen with the margins: of the ratios tried at which at least "
      << o.lettersTarget
      << " %\n// of the clear letters are declined in every condition, the one that reads the "
         "most digits right.\n";
  std::snprintf(b, sizeof b, "%.1ff", accept.ratio);
  out << "inline constexpr float kNotDigitRatio = " << b << ";\n\n";
  const ink::Network& first = model.networks.front();
  out << "inline constexpr int kFeatures = " << ink::kFeatureCount << ";\n";
  out << "inline constexpr int kClassCount = " << ink::kClasses << ";\n";
  out << "inline constexpr int kNetworks = " << model.networks.size() << ";\n";
  out << "inline constexpr int kLayers = " << first.layers.size() << ";\n";
  out << "inline constexpr int kWidths[] = {" << first.layers.front().inputs;
  for (const ink::Layer& l : first.layers) out << ", " << l.outputs;
  out << "};\n\n";
  // Float literals: a whole number gets its ".0" ("0f" is no literal).
  auto floats = [&](const char* name, auto begin, auto end) {
    out << "inline constexpr float " << name << "[] = {";
    int n = 0;
    for (auto it = begin; it != end; ++it, ++n) {
      std::snprintf(b, sizeof b, "%.7g", static_cast<double>(*it));
      const bool whole = std::strpbrk(b, ".e") == nullptr;
      out << (n % 8 ? " " : "\n    ") << b << (whole ? ".0f," : "f,");
    }
    out << "\n};\n";
  };
  floats("kMean", model.mean.begin(), model.mean.end());
  floats("kScale", model.scale.begin(), model.scale.end());
  std::vector<float> bias, steps;
  std::vector<int> weights;
  for (const ink::Network& net : model.networks)
    for (const ink::Layer& l : net.layers) {
      bias.insert(bias.end(), l.bias.begin(), l.bias.end());
      for (int r = 0; r < l.outputs; ++r) {
        const float* w = l.weights.data() + static_cast<size_t>(r) * static_cast<size_t>(l.inputs);
        float top = 0.0f;
        for (int i = 0; i < l.inputs; ++i) top = std::max(top, std::fabs(w[i]));
        const float stepSize = top > 0.0f ? top / 127.0f : 1.0f;
        steps.push_back(stepSize);
        for (int i = 0; i < l.inputs; ++i)
          weights.push_back(static_cast<int>(std::lround(w[i] / stepSize)));
      }
    }
  floats("kBias", bias.begin(), bias.end());
  floats("kRowStep", steps.begin(), steps.end());
  out << "inline constexpr int8_t kWeights[] = {";
  for (size_t i = 0; i < weights.size(); ++i) out << (i % 24 ? "" : "\n   ") << weights[i] << ",";
  out << "\n};\n\n";
  out << "// The model's probabilities (the ten digits, then no digit) for segment `segment` of "
         "data\n"
         "// file `file` (kDataFiles), as written (height 0) or scaled to a field's height, as "
         "the\n"
         "// trainer computed them before writing the weights.\n";
  out << "struct Reference {\n  int file, segment, height;\n  float p[kClassCount];\n};\n";
  out << "inline constexpr Reference kReferences[] = {\n";
  std::map<int, int> perFile;
  for (const Sample& x : samples) {
    if (perFile[x.file]++ >= kReferencesPerFile) continue;
    for (int h : {0, 16}) {
      const std::vector<ink::InkStroke> strokes =
          h > 0 ? ink::ScaleToHeight(x.strokes, h) : x.strokes;
      const ink::Probabilities p = ink::Classify(model, ink::DescribeInk(strokes));
      out << "    {" << x.file << ", " << x.segment << ", " << h << ", {";
      for (size_t c = 0; c < p.size(); ++c) {
        std::snprintf(b, sizeof b, "%.9g", static_cast<double>(p[c]));
        out << (c ? ", " : "") << b << (std::strpbrk(b, ".e") ? "f" : ".0f");
      }
      out << "}},\n";
    }
  }
  out << "};\n\n}  // namespace penlib::ink::ink_model\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "cafe-orsa-ink-train: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

void RunParallel(std::vector<std::function<void()>>& jobs, int threads) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t)
    pool.emplace_back([&]() {
      for (size_t j; (j = next++) < jobs.size();) jobs[j]();
    });
  for (std::thread& t : pool) t.join();
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: cafe-orsa-ink-train [--root DIR] [--output FILE] [--threads N] [--networks N]\n"
      "                           [--epochs N] [--hidden N,...] [--wrong-target PERCENT]\n"
      "                           [--letters-target PERCENT] [--letters LETTERS]\n"
      "                           [--writer-folds] [--accept P]\n"
      "                           [--field-share P] [--join P] [--split P] [--warp P]\n"
      "                           [--no-styles] [--repeat SOURCE:N] [--no-write]\n"
      "                           [--student N,...] [--soft P]\n"
      "  Cross-validates leaving one data source out at a time, chooses the two acceptance\n"
      "  margins and how much more probable than a digit \"no digit\" must be to decline ink\n"
      "  (declining at least --letters-target per cent of clear letters), trains the\n"
      "  shipped networks on all data and writes FILE\n"
      "  (penlib/ink/ink_model.inc under DIR, the source root). Each fold's model is made\n"
      "  as the shipped one: N networks averaged. --writer-folds: folds by writer instead;\n"
      "  --accept P: report at threshold P instead of the chosen one; --letters: the\n"
      "  letters taken as no digit (the others are left out of training); --field-share,\n"
      "  --join, --split, --warp: the shares of training copies rounded to a field's size,\n"
      "  with two strokes joined, with a stroke split at its sharpest corner, warped;\n"
      "  --no-styles: no bars, feet or slashes added to 7, 1 and 0; --repeat: N copies\n"
      "  of each sample of SOURCE in an epoch (pendigits:2); --student: the model is one\n"
      "  network of these hidden layers taught by the N networks averaged (their\n"
      "  probabilities a share --soft of its target, 0.7).\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--root" && (v = next()))
      o.root = v;
    else if (a == "--output" && (v = next()))
      o.output = v;
    else if (a == "--threads" && (v = next()))
      o.threads = std::atoi(v);
    else if (a == "--networks" && (v = next()))
      o.networks = std::max(1, std::atoi(v));
    else if (a == "--epochs" && (v = next()))
      o.epochs = std::max(1, std::atoi(v));
    else if (a == "--scribbles" && (v = next()))
      o.scribbles = std::max(0, std::atoi(v));
    else if (a == "--rate" && (v = next()))
      o.rate = std::atof(v);
    else if (a == "--dropout" && (v = next()))
      o.dropout = std::atof(v);
    else if (a == "--field-share" && (v = next()))
      o.variation.fieldShare = std::atof(v);
    else if (a == "--join" && (v = next()))
      o.variation.join = std::atof(v);
    else if (a == "--split" && (v = next()))
      o.variation.split = std::atof(v);
    else if (a == "--warp" && (v = next()))
      o.variation.warp = std::atof(v);
    else if (a == "--no-styles")
      o.variation.styles = false;
    else if (a == "--repeat" && (v = next())) {
      const std::string s = v;
      const size_t colon = s.find(':');
      if (colon == std::string::npos) return Usage();
      o.repeat[s.substr(0, colon)] = std::max(1, std::atoi(s.c_str() + colon + 1));
    } else if (a == "--letters" && (v = next()))
      o.letters = v;
    else if (a == "--accept" && (v = next()))
      o.accept = std::atof(v);
    else if (a == "--wrong-target" && (v = next()))
      o.wrongTarget = std::atof(v);
    else if (a == "--letters-target" && (v = next()))
      o.lettersTarget = std::atof(v);
    else if (a == "--hidden" && (v = next())) {
      o.hidden.clear();
      for (std::string s = v; !s.empty();) {
        const size_t comma = s.find(',');
        o.hidden.push_back(std::max(1, std::atoi(s.substr(0, comma).c_str())));
        s = comma == std::string::npos ? "" : s.substr(comma + 1);
      }
    } else if (a == "--student" && (v = next())) {
      o.student.clear();
      for (std::string s = v; !s.empty();) {
        const size_t comma = s.find(',');
        o.student.push_back(std::max(1, std::atoi(s.substr(0, comma).c_str())));
        s = comma == std::string::npos ? "" : s.substr(comma + 1);
      }
    } else if (a == "--soft" && (v = next()))
      o.soft = std::clamp(std::atof(v), 0.0, 1.0);
    else if (a == "--writer-folds")
      o.writerFolds = true;
    else if (a == "--no-write")
      o.write = false;
    else
      return Usage();
  }
  std::vector<Sample> samples;
  if (!Load(o, samples)) return 1;
  std::vector<const Sample*> usable;
  for (const Sample& s : samples)
    if (s.label >= 0) usable.push_back(&s);
  std::printf("%zu samples (%zu usable) from %zu sources\n", samples.size(), usable.size(),
              gSources.size());

  // Folds: one per source, or by writer within each source.
  const int folds = o.writerFolds ? 5 : static_cast<int>(gSources.size());
  auto foldOf = [&](const Sample& s) {
    return o.writerFolds ? static_cast<int>((static_cast<unsigned>(s.writer) * 2654435761u +
                                             static_cast<unsigned>(s.file) * 40503u) %
                                            5u)
                         : s.source;
  };
  std::vector<std::vector<Reading>> foldReadings(static_cast<size_t>(folds));
  // Each fold's model is made as the shipped one is: o.networks networks averaged, one job each.
  std::vector<std::vector<const Sample*>> foldTrain(static_cast<size_t>(folds)),
      foldTest(static_cast<size_t>(folds));
  for (const Sample& s : samples)
    for (int f = 0; f < folds; ++f) {
      if (foldOf(s) == f)
        foldTest[static_cast<size_t>(f)].push_back(&s);
      else if (s.label >= 0)
        foldTrain[static_cast<size_t>(f)].push_back(&s);
    }
  for (auto& [source, times] : o.repeat)
    if (std::find(gSources.begin(), gSources.end(), source) == gSources.end()) {
      std::fprintf(stderr, "cafe-orsa-ink-train: --repeat: no source %s\n", source.c_str());
      return 2;
    }
  // A source counted more than once: its samples again after all the others, once per extra copy.
  auto repeat = [&](std::vector<const Sample*>& v) {
    const size_t n = v.size();
    for (auto& [source, times] : o.repeat)
      for (int k = 1; k < times; ++k)
        for (size_t i = 0; i < n; ++i)
          if (gSources[static_cast<size_t>(v[i]->source)] == source) v.push_back(v[i]);
  };
  for (std::vector<const Sample*>& v : foldTrain) repeat(v);
  repeat(usable);
  std::vector<ink::Model> foldModels(static_cast<size_t>(folds));
  std::vector<std::function<void()>> jobs;
  for (int f = 0; f < folds; ++f)
    jobs.push_back([&, f]() {
      const Standard fs = Standardise(foldTrain[static_cast<size_t>(f)], o);
      foldModels[static_cast<size_t>(f)].mean = fs.mean;
      foldModels[static_cast<size_t>(f)].scale = fs.scale;
      foldModels[static_cast<size_t>(f)].networks.resize(static_cast<size_t>(o.networks));
    });
  const Standard st = Standardise(usable, o);
  RunParallel(jobs, o.threads);
  jobs.clear();
  for (int f = 0; f < folds; ++f)
    for (int n = 0; n < o.networks; ++n)
      jobs.push_back([&, f, n]() {
        ink::Model& m = foldModels[static_cast<size_t>(f)];
        Standard fs;
        fs.mean = m.mean;
        fs.scale = m.scale;
        ink::Network& net = m.networks[static_cast<size_t>(n)];
        net = TrainNetwork(
            foldTrain[static_cast<size_t>(f)], fs,
            (o.seed + 100 + static_cast<uint64_t>(f)) * 1000 + static_cast<uint64_t>(n), o);
        Quantise(net);
        std::fprintf(stderr, "fold %d network %d done\n", f, n);
      });
  // The shipped networks train beside the folds, one job each.
  std::vector<ink::Network> shipped(
      static_cast<size_t>(o.writerFolds || !o.write ? 0 : o.networks));
  for (size_t n = 0; n < shipped.size(); ++n)
    jobs.push_back([&, n]() {
      shipped[n] = TrainNetwork(usable, st, o.seed * 1000 + n, o);
      Quantise(shipped[n]);
      std::fprintf(stderr, "network %zu done\n", n);
    });
  RunParallel(jobs, o.threads);
  jobs.clear();
  // With a student, each model so far is a teacher: the student takes its place.
  if (!o.student.empty()) {
    std::vector<ink::Network> students(static_cast<size_t>(folds) + (shipped.empty() ? 0 : 1));
    for (size_t f = 0; f < students.size(); ++f)
      jobs.push_back([&, f]() {
        const bool fold = f < static_cast<size_t>(folds);
        ink::Model teacher;
        Standard s = st;
        if (fold) {
          teacher = foldModels[f];
          s.mean = teacher.mean;
          s.scale = teacher.scale;
        } else {
          teacher.mean = st.mean;
          teacher.scale = st.scale;
          teacher.networks = shipped;
        }
        students[f] = TrainNetwork(fold ? foldTrain[f] : usable, s,
                                   (o.seed + 500 + static_cast<uint64_t>(f)) * 1000, o, &teacher);
        Quantise(students[f]);
        std::fprintf(stderr, "student %zu done\n", f);
      });
    RunParallel(jobs, o.threads);
    jobs.clear();
    for (int f = 0; f < folds; ++f)
      foldModels[static_cast<size_t>(f)].networks = {students[static_cast<size_t>(f)]};
    if (!shipped.empty()) shipped = {students.back()};
  }
  for (int f = 0; f < folds; ++f)
    jobs.push_back([&, f]() {
      ReadAll(foldModels[static_cast<size_t>(f)], foldTest[static_cast<size_t>(f)],
              foldReadings[static_cast<size_t>(f)]);
    });
  RunParallel(jobs, o.threads);

  std::vector<Reading> readings;
  for (const std::vector<Reading>& r : foldReadings)
    readings.insert(readings.end(), r.begin(), r.end());
  Accept accept = ChooseAcceptance(readings, o);
  if (o.accept >= 0.0) accept.small = accept.fine = static_cast<float>(o.accept);
  const char* kind =
      o.writerFolds ? "cross-validation by writer (5 folds)" : "leaving one source out";
  Report(readings, accept, kind);
  // What goes wrong at the lowest threshold: the most frequent confusions.
  std::map<std::pair<int, char>, int> confusions;
  for (const Reading& r : readings)
    if (r.sample->label >= 0 && r.sample->label < ink::kNotDigit && r.height == 16 &&
        r.nearest != '0' + r.sample->label)
      ++confusions[{r.sample->label, r.margin > 0.0f ? r.nearest : '?'}];
  std::vector<std::pair<int, std::pair<int, char>>> sorted;
  for (auto& [k, n] : confusions) sorted.push_back({n, k});
  std::sort(sorted.rbegin(), sorted.rend());
  std::printf("\nmost frequent at 16 pixels without a threshold (digit -> read, ? = no digit):");
  for (size_t i = 0; i < sorted.size() && i < 16; ++i)
    std::printf(" %d->%c %d", sorted[i].second.first, sorted[i].second.second, sorted[i].first);
  std::printf("\n");
  if (shipped.empty()) return 0;
  ink::Model model;
  model.mean = st.mean;
  model.scale = st.scale;
  model.networks = shipped;
  char note[240];
  std::snprintf(note, sizeof note,
                "the pair that, leaving one\n// data source out at a time, read the most "
                "digits right with at most %.2f %% read wrong\n// at full size, in 12- and in "
                "16-pixel fields.",
                o.wrongTarget);
  return Write(model, accept, o, note, samples) ? 0 : 1;
}
