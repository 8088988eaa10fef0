// Forward evaluation of the classifier: the convolutions plane by plane over zero-bordered maps
// (or point by point along the path), the fully connected layers with a shared work buffer, the
// log-probabilities at the end, and Classify() describing the ink once for all the networks and
// averaging their log-probabilities. The additions are made in
// the same order in every build, so the web page reads ink exactly as the native program does.
// Called when a character is read, and by the tests.
#include "penlib/ink/network.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace penlib::ink {
namespace {

// A convolution's sums are taken this many at a time for each of two output channels, kept in
// registers while every weight of the kernels is applied (24 was the fastest of 16, 24 and 32).
constexpr int kBlock = 24;
// Four floats side by side (plain floats where the target has no vectors: the same additions).
typedef float Quad __attribute__((vector_size(16)));
constexpr int kQuads = kBlock / 4;
inline Quad LoadQuad(const float* p) {
  Quad q;
  std::memcpy(&q, p, sizeof q);
  return q;
}

// Maps with a border of one zero on every side, channel after channel, and room after the last
// for a convolution's block to read past its end (what it reads there is not used).
struct Planes {
  int channels = 0, size = 0;
  std::vector<float> values;
  int Side() const { return size + 2; }
  float* Plane(int c) { return values.data() + static_cast<size_t>(c) * Side() * Side(); }
  const float* Plane(int c) const {
    return values.data() + static_cast<size_t>(c) * Side() * Side();
  }
  void Reset(int c, int s) {
    channels = c;
    size = s;
    values.assign(static_cast<size_t>(c) * Side() * Side() + kBlock, 0.0f);
  }
};

// The largest of every 2 x 2 block of the sums `acc` (over a bordered grid of `side`), rectified,
// into channel `c` of `out`.
void Pool(const float* acc, int n, int side, Planes& out, int c) {
  float* pooled = out.Plane(c);
  const int half = n / 2, outSide = out.Side();
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x) {
      const float* a = acc + (2 * y) * side + 2 * x;
      const float top = std::max(std::max(a[0], a[1]), std::max(a[side], a[side + 1]));
      pooled[(y + 1) * outSide + x + 1] = std::max(0.0f, top);
    }
}

// One convolution, rectified and pooled, from `in` into `out`. The sums are taken over the
// bordered grid row after row as one long run (the two border columns of every row are summed
// too and then left out), a block of kBlock at a time; every sum adds its products in the same
// order (input channel by channel, kernel row by row), whatever the block.
void Convolve(const ConvLayer& l, const Planes& in, Planes& out, std::vector<float>& sum) {
  const int n = l.size, side = in.Side();
  const int run = (n - 1) * side + n;  // from the first output to the last, borders between
  out.Reset(l.outputs, n / 2);
  sum.resize(2 * static_cast<size_t>(run + kBlock));
  // Two output channels at a time share the loads of their inputs.
  for (int o = 0; o < l.outputs; o += 2) {
    const int pair = std::min(2, l.outputs - o);
    const float* w0 = l.weights.data() + static_cast<size_t>(o) * l.inputs * 9;
    const float* w1 = pair > 1 ? w0 + l.inputs * 9 : w0;
    for (int start = 0; start < run; start += kBlock) {
      // kBlock sums of each channel as vectors of four, so that they stay in registers.
      Quad a0[kQuads], a1[kQuads];
      const float b0 = l.bias[static_cast<size_t>(o)];
      const float b1 = l.bias[static_cast<size_t>(o + pair - 1)];
      for (int q = 0; q < kQuads; ++q) {
        a0[q] = Quad{b0, b0, b0, b0};
        a1[q] = Quad{b1, b1, b1, b1};
      }
      for (int i = 0; i < l.inputs; ++i) {
        const float* plane = in.Plane(i) + start;
        for (int k = 0; k < 9; ++k) {
          const float u = w0[i * 9 + k], v = w1[i * 9 + k];
          const float* src = plane + (k / 3) * side + (k % 3);
          for (int q = 0; q < kQuads; ++q) {
            const Quad x = LoadQuad(src + 4 * q);
            a0[q] += u * x;
            a1[q] += v * x;
          }
        }
      }
      std::memcpy(sum.data() + start, a0, sizeof a0);
      std::memcpy(sum.data() + sum.size() / 2 + start, a1, sizeof a1);
    }
    for (int c = 0; c < pair; ++c) Pool(sum.data() + c * (sum.size() / 2), n, side, out, o + c);
  }
}

// One convolution along the path, rectified and pooled: `in` holds l.inputs channels of
// l.length points, `out` gets l.outputs channels of l.length / 2. The input is first copied with
// kPathKernel / 2 zeros before and after every channel; an output channel's sums are then taken
// kPathBlock points at a time, kept in registers as vectors of four while every weight is
// applied, input channel by channel and kernel point by point (the same additions in every
// build).
constexpr int kPathBlock = 16;
void ConvolvePath(const PathConvLayer& l, const std::vector<float>& in, std::vector<float>& padded,
                  std::vector<float>& out) {
  constexpr int kReach = kPathKernel / 2;
  constexpr int kBlockQuads = kPathBlock / 4;
  const int n = l.length, half = n / 2, row = n + 2 * kReach;
  const int blocks = (n + kPathBlock - 1) / kPathBlock;
  // Room after the last channel for the last block to read past its end (not used).
  padded.assign(static_cast<size_t>(l.inputs) * row + kPathBlock + kPathKernel, 0.0f);
  for (int i = 0; i < l.inputs; ++i)
    std::copy_n(in.data() + static_cast<size_t>(i) * n, n,
                padded.data() + static_cast<size_t>(i) * row + kReach);
  out.assign(static_cast<size_t>(l.outputs) * static_cast<size_t>(half), 0.0f);
  float block[kPathBlock];
  for (int o = 0; o < l.outputs; ++o) {
    const float* w = l.weights.data() + static_cast<size_t>(o) * l.inputs * kPathKernel;
    const float b = l.bias[static_cast<size_t>(o)];
    float* pooled = out.data() + static_cast<size_t>(o) * half;
    for (int start = 0; start < blocks * kPathBlock; start += kPathBlock) {
      Quad acc[kBlockQuads];
      for (int q = 0; q < kBlockQuads; ++q) acc[q] = Quad{b, b, b, b};
      for (int i = 0; i < l.inputs; ++i) {
        const float* channel = padded.data() + static_cast<size_t>(i) * row + start;
        for (int k = 0; k < kPathKernel; ++k) {
          const float u = w[i * kPathKernel + k];
          for (int q = 0; q < kBlockQuads; ++q) acc[q] += u * LoadQuad(channel + k + 4 * q);
        }
      }
      std::memcpy(block, acc, sizeof acc);
      for (int j = start / 2; j < std::min(half, (start + kPathBlock) / 2); ++j)
        pooled[j] = std::max(0.0f, std::max(block[2 * j - start], block[2 * j + 1 - start]));
    }
  }
}

// The log-probabilities of the classes from their scores: each score less the logarithm of the
// sum of their exponentials (taken from the largest, so that none overflows).
void LogSoftmax(const float* score, LogProbabilities& out) {
  float top = score[0];
  for (int c = 1; c < kClasses; ++c) top = std::max(top, score[c]);
  float total = 0.0f;
  for (int c = 0; c < kClasses; ++c) total += std::exp(score[c] - top);
  const float shift = top + std::log(total);
  for (int c = 0; c < kClasses; ++c) out[static_cast<size_t>(c)] = score[c] - shift;
}

LogProbabilities Dense(const Network& network, std::vector<float>& input,
                       std::vector<float>& work) {
  size_t widest = input.size();
  for (const Layer& l : network.layers) widest = std::max(widest, static_cast<size_t>(l.outputs));
  work.assign(2 * widest, 0.0f);
  float* in = work.data();
  float* out = work.data() + widest;
  std::copy(input.begin(), input.end(), in);
  for (size_t k = 0; k < network.layers.size(); ++k) {
    const Layer& l = network.layers[k];
    const bool last = k + 1 == network.layers.size();
    for (int o = 0; o < l.outputs; ++o) {
      const float* w = l.weights.data() + static_cast<size_t>(o) * static_cast<size_t>(l.inputs);
      const float s = l.bias[static_cast<size_t>(o)] + Dot(w, in, l.inputs);
      out[o] = last ? s : std::max(0.0f, s);
    }
    std::swap(in, out);
  }
  LogProbabilities p{};
  LogSoftmax(in, p);
  return p;
}

}  // namespace

LogProbabilities Classify(const Model& model, std::span<const InkStroke> strokes, const Box& box) {
  bool features = false, maps = false, path = false;
  for (const Network& n : model.networks) {
    features = features || n.readsFeatures;
    maps = maps || !n.convs.empty() || !n.pathConvs.empty();  // the global measures
    path = path || !n.pathConvs.empty();
  }
  // Described once: the strokes are resampled once for all the descriptions.
  Features rawFeatures;
  Maps rawMaps;
  Trajectory rawPath;
  Describe(strokes, box, features ? &rawFeatures : nullptr, maps ? &rawMaps : nullptr,
           path ? &rawPath : nullptr);
  std::vector<float> track;
  if (path) {
    track.resize(rawPath.size());
    for (size_t i = 0; i < track.size(); ++i)
      track[i] = (rawPath[i] - model.pathMean[i]) * model.pathScale[i];
  }
  std::vector<float> f, m;
  if (features) {
    f.resize(rawFeatures.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = (rawFeatures[i] - model.mean[i]) * model.scale[i];
  }
  Planes first;
  if (maps) {
    m.resize(rawMaps.size());
    for (size_t i = 0; i < m.size(); ++i)
      m[i] = (rawMaps[i] - model.mapMean[i]) * model.mapScale[i];
    first.Reset(kMapChannels, kMapGrid);
    for (int c = 0; c < kMapChannels; ++c)
      for (int y = 0; y < kMapGrid; ++y)
        std::copy_n(m.data() + (c * kMapGrid + y) * kMapGrid, kMapGrid,
                    first.Plane(c) + (y + 1) * first.Side() + 1);
  }
  LogProbabilities sum{};
  std::vector<float> input, work, scratch, along[2], padded;
  Planes a, b;
  for (const Network& n : model.networks) {
    input.clear();
    if (!n.pathConvs.empty()) {
      const std::vector<float>* in = &track;
      for (const PathConvLayer& l : n.pathConvs) {
        std::vector<float>& out = in == &along[0] ? along[1] : along[0];
        ConvolvePath(l, *in, padded, out);
        in = &out;
      }
      input.insert(input.end(), in->begin(), in->end());
      input.insert(input.end(), m.begin() + kMapCount, m.end());
    } else if (!n.convs.empty()) {
      const Planes* in = &first;
      for (const ConvLayer& l : n.convs) {
        Planes& out = in == &a ? b : a;
        Convolve(l, *in, out, scratch);
        in = &out;
      }
      for (int c = 0; c < in->channels; ++c)
        for (int y = 0; y < in->size; ++y) {
          const float* row = in->Plane(c) + (y + 1) * in->Side() + 1;
          input.insert(input.end(), row, row + in->size);
        }
      input.insert(input.end(), m.begin() + kMapCount, m.end());
    }
    if (n.readsFeatures) input.insert(input.end(), f.begin(), f.end());
    const LogProbabilities p = Dense(n, input, work);
    for (int c = 0; c < kClasses; ++c) sum[static_cast<size_t>(c)] += p[static_cast<size_t>(c)];
  }
  if (model.networks.empty()) return sum;
  for (float& v : sum) v /= static_cast<float>(model.networks.size());
  LogProbabilities mean;
  LogSoftmax(sum.data(), mean);
  return mean;
}

}  // namespace penlib::ink
