// Builds the digit templates of the recogniser from the training writers' pen data and writes
// them as a C++ source to be compiled into the library. With --cv it instead measures, by
// cross-validation over writers, how well a choice of features and neighbours would do.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "penlib/ink/features.h"
#include "penlib/ink/image_model.h"
#include "penlib/ink/matcher.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ink/trajectory.h"

namespace ink = penlib::ink;

namespace {

// Splits at commas: "0,12,16" gives {0, 12, 16}. After the last item pos is one past the end,
// which stops the loop. Each item must start with a number, so an empty string or a trailing comma
// makes std::stoi throw.
std::vector<int> ParseList(const std::string& v) {
  std::vector<int> out;
  size_t pos = 0;
  while (pos <= v.size()) {
    size_t comma = v.find(',', pos);
    if (comma == std::string::npos) comma = v.size();
    out.push_back(std::stoi(v.substr(pos, comma - pos)));
    pos = comma + 1;
  }
  return out;
}

// One training digit. LoadSamples lets only labels 0 to 9 through, and the vote and confusion
// tables below are indexed by the label without a further check.
struct Sample {
  int label = 0;
  int writer = 0;
  std::vector<ink::InkStroke> strokes;
};

// Shape codes run from -45 to 45. Shifted up by 45 they are 0 to 90, exactly the 91 values that
// WriteCodes can put in a string, so a larger limit would not fit.
constexpr int kShapeLimit = 45;

// The settings of all three modes. A list of smoothing, vote or jitter settings is read in two
// ways: BuildTemplates takes its first entry, and Validate tries the entries in turn. These lists
// must therefore keep at least one entry, apart from image_votes, where an empty list has a
// meaning of its own.
struct Options {
  std::string input = "data/pendigits/pendigits-orig.tra";
  std::string output = "penlib/ink/digit_templates.inc";
  ink::FeatureParams features;
  int components = 48;  // 0 = no projection
  bool cv = false;
  // Writer w is tested in fold w % folds, on templates from the other folds. Two is the fewest
  // that leaves anything to train on.
  int folds = 5;
  std::vector<int> heights{0, 12, 16};
  int augment = 0;  // also keep each template scaled to this field height
  int max_k = 9;
  int candidates = 50;
  std::vector<double> betas{0.0, 1.0, 2.0, 4.0, 8.0};
  ink::MatchParams match;
  bool confusion = false;
  bool validate = false;
  int shape_weight = 1000;
  int neighbours = 7;
  int reject = 1 << 30;
  // The image model (image_grid 0 = none).
  ink::FeatureParams image{8, 4, 0.02f, true, 0.0f};
  int image_grid = 0;
  // With 0 there is no hidden layer and the ten outputs read the scaled features directly.
  int hidden = 64;
  int epochs = 20;
  float rate = 0.01f;
  std::vector<int> image_heights{0, 12, 16};  // the training ink, and as fields of these heights
  int image_weight = 0;
  int image_cap = 1000;
  int image_vote = 0;
  int condense = 0;      // keep only templates that vote this often on other writers' digits
  int distort = 0;       // distorted copies of each training digit for the image model
  float rotate = 0.12f;  // their largest rotation (radians), slant and change of aspect
  float slant = 0.2f;
  float aspect = 0.15f;
  // Smoothing of small ink before matching (see penlib/ink/smoothing.h); --validate tries every
  // combination of the listed sigmas, image votes for small ink and image smoothing.
  int smooth_size = 0;
  std::vector<int> smooth_sigmas{0};
  std::vector<int> small_votes{-1};  // -1 = image_vote
  std::vector<int> smooth_images{0};
  std::vector<int> field_templates{0};
  float focal = 0.0f;  // weight of each training digit in the image model: (1 - p)^focal
  int seed = 0;        // varies the distortions and the network's start and order
  // A second image model (image2_grid 0 = none), built with its own grid, orientations, blur,
  // hidden units, distortions and seed; its probabilities are averaged with the first's.
  int image2_grid = 0;
  int image2_orientations = 4;
  float image2_blur = 0.5f;
  int image2_hidden = 128;
  int image2_distort = 4;
  float image2_rotate = 0.2f, image2_slant = 0.3f, image2_aspect = 0.2f;
  int image2_seed = 1;
  // --validate tries every combination of these rules of combining the votes.
  std::vector<int> image_votes;  // empty = image_vote
  std::vector<int> image2_shares{500};
  std::vector<int> split_factors{1000};
  std::vector<int> jitter_margins{0};
  int jitter_rotate = 100;  // thousandths of a radian
  int jitter_slant = 0;     // thousandths
};

// Appends to `samples` and leaves what was there. On a read error it prints the reason and returns
// false before adding anything. Segments whose label is not a single digit are passed over, and
// strokes are moved out of the segments rather than copied.
bool LoadSamples(const std::string& path, std::vector<Sample>& samples) {
  std::vector<ink::PenSegment> segments;
  std::string error;
  if (!ink::ReadPenDataFile(path, segments, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (ink::PenSegment& s : segments) {
    if (s.label.size() != 1 || s.label[0] < '0' || s.label[0] > '9') continue;
    samples.push_back(Sample{s.label[0] - '0', s.writer, std::move(s.strokes)});
  }
  return true;
}

using Matrix = std::vector<double>;  // row-major square matrix

// Eigenvectors of a symmetric matrix by cyclic Jacobi rotations; rows of the result are the
// eigenvectors, ordered by decreasing eigenvalue.
void SymmetricEigen(Matrix a, int n, std::vector<double>& values, Matrix& vectors) {
  // v starts as the identity and gathers every rotation made on a, so at the end its columns are
  // the eigenvectors and the diagonal of a holds the eigenvalues.
  Matrix v(static_cast<size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i * n + i)] = 1.0;
  auto A = [&](int r, int c) -> double& { return a[static_cast<size_t>(r * n + c)]; };
  auto V = [&](int r, int c) -> double& { return v[static_cast<size_t>(r * n + c)]; };
  for (int sweep = 0; sweep < 30; ++sweep) {
    // The matrix stays symmetric, so the part above the diagonal is enough to tell how far it is
    // from diagonal. The loop stops when that is practically zero, or after 30 sweeps if it does
    // not get there.
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += A(p, q) * A(p, q);
    if (off < 1e-22) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        // An entry that is already zero needs no rotation, and theta below would divide by it.
        if (std::fabs(A(p, q)) < 1e-300) continue;
        // t is the tangent of the smaller angle that makes A(p, q) zero. For the matrix 2 1 / 1 2,
        // theta is 0, t is 1 and c and s are both 0.707; the diagonal becomes 1 and 3. Counting
        // theta = 0 as positive matters here, since a sign of 0 would give no rotation.
        const double theta = (A(q, q) - A(p, p)) / (2.0 * A(p, q));
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1.0 / std::sqrt(t * t + 1), s = t * c;
        // The rotation is applied to the columns and then to the rows, and both are needed to keep
        // a symmetric with the same eigenvalues. Both old values are read before either is
        // overwritten.
        for (int k = 0; k < n; ++k) {
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        // The eigenvectors take the column rotation only.
        for (int k = 0; k < n; ++k) {
          const double vkp = V(k, p), vkq = V(k, q);
          V(k, p) = c * vkp - s * vkq;
          V(k, q) = s * vkp + c * vkq;
        }
      }
  }
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices and leaves the matrix in place. With the diagonal 1, 3 the order becomes {1, 0}
  // and the values come out as 3, 1.
  std::sort(order.begin(), order.end(), [&](int x, int y) { return A(x, x) > A(y, y); });
  values.assign(static_cast<size_t>(n), 0.0);
  vectors.assign(static_cast<size_t>(n * n), 0.0);
  for (int r = 0; r < n; ++r) {
    values[static_cast<size_t>(r)] =
        A(order[static_cast<size_t>(r)], order[static_cast<size_t>(r)]);
    // Turns column order[r] of v into row r of the result, so that the leading components are one
    // unbroken run at the front.
    for (int k = 0; k < n; ++k)
      vectors[static_cast<size_t>(r * n + k)] = V(k, order[static_cast<size_t>(r)]);
  }
}

// A change of axes made by FitProjection and applied by Project: take away the mean, then multiply
// by each basis row. A default one has 0 components, which Project takes to mean "leave the row
// alone".
struct Projection {
  int dim = 0, components = 0;
  std::vector<float> mean;   // dim
  std::vector<float> basis;  // components x dim
};

// Principal components of the rows. There must be at least one row, since the sums are divided by
// their number, and `components` must not exceed `dim`, since the basis is copied from a dim x dim
// matrix of eigenvectors.
Projection FitProjection(const std::vector<std::vector<float>>& rows, int dim, int components) {
  Projection pr;
  pr.dim = dim;
  pr.components = components;
  pr.mean.assign(static_cast<size_t>(dim), 0.0f);
  std::vector<double> mean(static_cast<size_t>(dim), 0.0);
  for (const auto& r : rows)
    for (int i = 0; i < dim; ++i) mean[static_cast<size_t>(i)] += r[static_cast<size_t>(i)];
  for (double& m : mean) m /= static_cast<double>(rows.size());
  Matrix cov(static_cast<size_t>(dim * dim), 0.0);
  std::vector<double> c(static_cast<size_t>(dim));
  for (const auto& r : rows) {
    // The row is centred once into c, and only the products with j >= i are summed, which halves
    // the work. Sums are kept in double because thousands of small float products are added.
    for (int i = 0; i < dim; ++i)
      c[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] - mean[static_cast<size_t>(i)];
    for (int i = 0; i < dim; ++i)
      for (int j = i; j < dim; ++j)
        cov[static_cast<size_t>(i * dim + j)] +=
            c[static_cast<size_t>(i)] * c[static_cast<size_t>(j)];
  }
  // Divides the upper half and mirrors it below the diagonal, because the rotations in
  // SymmetricEigen read both halves.
  for (int i = 0; i < dim; ++i)
    for (int j = i; j < dim; ++j) {
      double& x = cov[static_cast<size_t>(i * dim + j)];
      x /= static_cast<double>(rows.size());
      cov[static_cast<size_t>(j * dim + i)] = x;
    }
  std::vector<double> values;
  Matrix vectors;
  SymmetricEigen(cov, dim, values, vectors);
  for (int i = 0; i < dim; ++i)
    pr.mean[static_cast<size_t>(i)] = static_cast<float>(mean[static_cast<size_t>(i)]);
  pr.basis.assign(static_cast<size_t>(components * dim), 0.0f);
  // The eigenvectors lie row by row with the largest variance first, so the first components x dim
  // values are the basis wanted.
  for (size_t i = 0; i < pr.basis.size(); ++i) pr.basis[i] = static_cast<float>(vectors[i]);
  return pr;
}

// The row must have the length the projection was fitted on. The result has one value per
// component, or is the row itself when there are none.
std::vector<float> Project(const Projection& pr, const std::vector<float>& row) {
  if (pr.components == 0) return row;
  std::vector<float> out(static_cast<size_t>(pr.components), 0.0f);
  for (int c = 0; c < pr.components; ++c) {
    float sum = 0.0f;
    for (int i = 0; i < pr.dim; ++i)
      sum += pr.basis[static_cast<size_t>(c * pr.dim + i)] *
             (row[static_cast<size_t>(i)] - pr.mean[static_cast<size_t>(i)]);
    out[static_cast<size_t>(c)] = sum;
  }
  return out;
}

// A height of 0 takes the ink as written; any other scales it to a field of that height first.
// Just the first FeatureDim(p) values are returned, so rows made with the same parameters have the
// same length, which the projection, the distance loops and the network count on.
std::vector<float> Features(const std::vector<ink::InkStroke>& strokes, const ink::FeatureParams& p,
                            int height) {
  ink::FeatureVector v;
  if (height > 0)
    ink::ComputeFeatures(ink::ScaleToHeight(strokes, height), p, v);
  else
    ink::ComputeFeatures(strokes, p, v);
  return std::vector<float>(v.begin(), v.begin() + ink::FeatureDim(p));
}

// A shortlisted training digit: its straight-line distance in feature space, its trajectory
// distance to the query, and its digit.
struct Candidate {
  float static_dist;
  int dyn;
  int label;
};

// Ranks the candidates by 1000 times the shape distance plus beta times the trajectory distance,
// so beta 0 ignores the trajectories. The list is sorted in place, and CrossValidate passes the
// same list again for each beta and k.
int VoteCombined(std::vector<Candidate>& c, double beta, int k) {
  std::sort(c.begin(), c.end(), [&](const Candidate& a, const Candidate& b) {
    return a.static_dist * 1000.0 + beta * a.dyn < b.static_dist * 1000.0 + beta * b.dyn;
  });
  // The neighbour of rank r (from 1) votes 1 / r. With labels 4, 9, 9 the 4 wins by 1 to 0.83;
  // with k = 5 and another 9 in fourth place the 9 wins by 1.08 to 1. On equal votes the smaller
  // digit is taken, as max_element returns the first.
  std::array<double, 10> votes{};
  for (int r = 0; r < k && r < static_cast<int>(c.size()); ++r)
    votes[static_cast<size_t>(c[static_cast<size_t>(r)].label)] += 1.0 / (r + 1);
  return static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
}

// Tests each digit on templates from writers of other folds, so no one is read with the help of
// their own writing. Templates stay at full resolution while the queries are also tried at each
// field height. It has a plain search and vote of its own and does not use BuildTemplates or the
// image model.
int CrossValidate(const std::vector<Sample>& samples, const Options& o) {
  const int dim = ink::FeatureDim(o.features);
  std::vector<std::vector<float>> base(samples.size());
  std::vector<ink::Trajectory> traj(samples.size());
  // Done once, outside the loop over heights, because the templates are the same for each height
  // and the query at height 0 is the same ink.
  for (size_t i = 0; i < samples.size(); ++i) {
    base[i] = Features(samples[i].strokes, o.features, 0);
    ink::ComputeTrajectory(samples[i].strokes, traj[i]);
  }
  const std::vector<int> ks{1, 3, 5, 7};
  for (int height : o.heights) {
    std::vector<std::vector<float>> query(samples.size());
    std::vector<ink::Trajectory> qtraj(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      query[i] = height == 0 ? base[i] : Features(samples[i].strokes, o.features, height);
      if (height == 0)
        qtraj[i] = traj[i];
      else
        ink::ComputeTrajectory(ink::ScaleToHeight(samples[i].strokes, height), qtraj[i]);
    }
    const size_t nb = o.betas.size(), nk = ks.size();
    std::vector<int> right(nb * nk, 0);
    // Writers are counted in 64 slots by the low six bits of their number, so numbers 64 apart
    // share a slot.
    std::vector<std::vector<int>> writer_right(nb * nk, std::vector<int>(64, 0));
    std::vector<int> writer_total(64, 0);
    // One 10 x 10 table for each pair of beta and k. With four values of k, the second beta and
    // third k have table 6, and a 3 read as 5 is counted at 6 * 100 + 35 = 635.
    std::vector<int> confusion(nb * nk * 100, 0);
    std::vector<float> nn_dist;
    int missed_candidates = 0;
    for (int fold = 0; fold < o.folds; ++fold) {
      std::vector<std::vector<float>> train;
      std::vector<int> labels, index;
      for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].writer % o.folds == fold) continue;
        train.push_back(base[i]);
        labels.push_back(samples[i].label);
        index.push_back(static_cast<int>(i));
      }
      Projection pr;
      if (o.components > 0) {
        // Fitted again in each fold on the training writers alone. A projection fitted on all
        // samples would let the tested writers shape the features they are measured with.
        pr = FitProjection(train, dim, o.components);
        for (auto& t : train) t = Project(pr, t);
      }
      const size_t d = train.front().size();
      for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].writer % o.folds != fold) continue;
        // A query must go through the projection of this fold's templates; otherwise the distances
        // below would compare different axes.
        const std::vector<float> q = o.components > 0 ? Project(pr, query[i]) : query[i];
        std::vector<std::pair<float, int>> best;  // (distance, train index)
        for (size_t t = 0; t < train.size(); ++t) {
          float sum = 0.0f;
          for (size_t j = 0; j < d; ++j) {
            const float e = q[j] - train[t][j];
            sum += e * e;
          }
          // `best` is kept in rising order of squared distance and never grows beyond
          // o.candidates. A row enters while there is room or when it beats the last one;
          // upper_bound puts it after its equals, so the earlier row keeps its place in a tie.
          // o.candidates must be at least 1, as best.back() is read once the list is full.
          if (static_cast<int>(best.size()) < o.candidates || sum < best.back().first) {
            auto pos = std::upper_bound(best.begin(), best.end(), std::make_pair(sum, -1),
                                        [](auto& a, auto& b) { return a.first < b.first; });
            best.insert(pos, {sum, static_cast<int>(t)});
            if (static_cast<int>(best.size()) > o.candidates) best.pop_back();
          }
        }
        std::vector<Candidate> cands;
        bool has_right = false;
        // The trajectory distance is worked out for the shortlist only, not for every training
        // digit. t counts rows of this fold, so `index` is needed to get back to the sample whose
        // trajectory it is.
        for (auto& [dist, t] : best) {
          cands.push_back(Candidate{
              std::sqrt(dist),
              ink::TrajectoryDistance(
                  qtraj[i], traj[static_cast<size_t>(index[static_cast<size_t>(t)])], o.match),
              labels[static_cast<size_t>(t)]});
          has_right |= labels[static_cast<size_t>(t)] == samples[i].label;
        }
        // When no candidate has the true digit, no beta or k can read this query correctly. A high
        // count therefore calls for more candidates or better features rather than another way of
        // voting.
        if (!has_right) ++missed_candidates;
        nn_dist.push_back(std::sqrt(best.front().first));
        const int w = samples[i].writer & 63;
        ++writer_total[static_cast<size_t>(w)];
        // The distances are already in `cands`, so trying another beta or k costs no more than a
        // sort and a vote.
        for (size_t b = 0; b < nb; ++b)
          for (size_t kk = 0; kk < nk; ++kk) {
            const int got = VoteCombined(cands, o.betas[b], ks[kk]);
            confusion[(b * nk + kk) * 100 + static_cast<size_t>(samples[i].label * 10 + got)]++;
            if (got == samples[i].label) {
              ++right[b * nk + kk];
              ++writer_right[b * nk + kk][static_cast<size_t>(w)];
            }
          }
      }
    }
    std::sort(nn_dist.begin(), nn_dist.end());
    std::printf("height %d (true class missing from candidates: %d)\n", height, missed_candidates);
    for (size_t b = 0; b < nb; ++b) {
      std::printf("  beta %5.2f:", o.betas[b]);
      for (size_t kk = 0; kk < nk; ++kk) {
        // The lowest share of right answers over the writer slots. Slots without samples are
        // skipped, which also avoids dividing by zero.
        double worst = 100.0;
        for (int w = 0; w < 64; ++w)
          if (writer_total[static_cast<size_t>(w)] > 0)
            worst = std::min(worst, 100.0 * writer_right[b * nk + kk][static_cast<size_t>(w)] /
                                        writer_total[static_cast<size_t>(w)]);
        std::printf(" k%d %.2f%% (worst %.1f)", ks[kk], 100.0 * right[b * nk + kk] / samples.size(),
                    worst);
      }
      std::printf("\n");
    }
    if (o.confusion) {
      // Just one table is printed: that of the last beta with k = 1. With five betas and four
      // values of k it is table 16.
      const size_t which = (nb - 1) * nk;
      for (int t = 0; t < 10; ++t) {
        std::printf("  %d:", t);
        for (int g = 0; g < 10; ++g)
          std::printf(" %4d", confusion[which * 100 + static_cast<size_t>(t * 10 + g)]);
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  }
  return 0;
}

// Weights are kept as codes of two characters, value v in 0 .. kWeightLevels - 1 standing for
// (v - kWeightZero) * step.
constexpr int kWeightLevels = 91 * 91;
// The middle of the 8281 codes, 4140. Zero is an exact code, so a weight of 0 stays 0 after
// rounding.
constexpr int kWeightZero = kWeightLevels / 2;

// The largest weight lands 4139 steps from the middle, which keeps codes between 1 and 8279. The
// starting value of 1e-12 keeps the step above zero when the layer is empty or all zeros, since
// WeightCode divides by it.
float WeightStep(const std::vector<float>& w) {
  float top = 1e-12f;
  for (float v : w) top = std::max(top, std::fabs(v));
  return top / static_cast<float>(kWeightZero - 1);
}

// With a step of 0.001, a weight of 0.25 is 250 steps and gets code 4390, and 0 gets 4140. The
// clamp holds a weight larger than the one the step was taken from.
int WeightCode(float v, float step) {
  return std::clamp(static_cast<int>(std::lround(v / step)) + kWeightZero, 0, kWeightLevels - 1);
}

// Replaces each weight by the value its code stands for. Validation then measures the network with
// the same coarse weights that Generate writes out, and not a finer one.
void QuantiseWeights(std::vector<float>& w) {
  const float step = WeightStep(w);
  for (float& v : w) v = static_cast<float>(WeightCode(v, step) - kWeightZero) * step;
}

// Trains the image model by stochastic gradient descent on the softmax loss, with the training
// ink also as ink of fields of the given heights.
ink::ImageModel TrainImageModel(const std::vector<const Sample*>& train, const Options& o) {
  ink::ImageModel m;
  // The grid comes from image_grid, not from the grid inside o.image, so it has to be set before
  // FeatureDim is asked for the length.
  m.features = o.image;
  m.features.grid = o.image_grid;
  m.dim = ink::FeatureDim(m.features);
  m.hidden = o.hidden;
  const size_t dim = static_cast<size_t>(m.dim);
  std::vector<std::vector<float>> xs;
  std::vector<int> ys;
  // The distortions have a generator apart from the one for the starting weights and the order, so
  // another number of copies leaves the starting weights unchanged. Both depend on the seed alone,
  // which makes a run repeatable.
  std::mt19937 distortion(777 + static_cast<unsigned>(o.seed));
  auto random = [&distortion](float a) {
    // Keeps the top 24 of 32 random bits, which a float holds exactly, and maps them to -a up to
    // just under a: 0 gives -a and 2^23 gives 0.
    return a * (2.0f * static_cast<float>(distortion() >> 8) / static_cast<float>(1u << 24) - 1.0f);
  };
  // Copy 0 is the digit as written and the rest are distorted. With distort 4 and three image
  // heights, each digit gives 5 * 3 = 15 training rows.
  for (const Sample* s : train)
    for (int copy = 0; copy <= o.distort; ++copy) {
      std::vector<ink::InkStroke> strokes = s->strokes;
      if (copy > 0) {
        // A small rotation, slant and change of aspect about the ink's middle.
        const float r = random(o.rotate), sl = random(o.slant), as = 1.0f + random(o.aspect);
        const float c = std::cos(r), sn = std::sin(r);
        for (ink::InkStroke& st : strokes)
          for (ink::InkPoint& p : st) {
            // The point (250, 250) is made the origin and added back below, so that the ink turns
            // and leans in place instead of swinging about the corner.
            const float x = static_cast<float>(p.x - 250), y = static_cast<float>(p.y - 250);
            // The change of aspect stretches x after the turn, and the slant then shifts x in
            // proportion to y. With no turn, no stretch and a slant of 0.2, the point (250, 350)
            // moves to (270, 350).
            const float x1 = (c * x - sn * y) * as + sl * y, y1 = sn * x + c * y;
            p.x = static_cast<int>(std::lround(x1)) + 250;
            p.y = static_cast<int>(std::lround(y1)) + 250;
          }
      }
      // The scaling to field height comes after the distortion, so each height is made from the
      // same distorted copy.
      for (int h : o.image_heights) {
        xs.push_back(Features(strokes, m.features, h));
        ys.push_back(s->label);
      }
    }
  // Inputs are brought to mean 0 and about unit spread. Mean and scale are stored in the model
  // because its weights make sense only for inputs treated in the same way.
  m.mean.assign(dim, 0.0f);
  m.scale.assign(dim, 0.0f);
  std::vector<double> sum(dim, 0.0), sq(dim, 0.0);
  for (const auto& x : xs)
    for (size_t i = 0; i < dim; ++i) {
      sum[i] += x[i];
      sq[i] += x[i] * x[i];
    }
  const double n = static_cast<double>(xs.size());
  for (size_t i = 0; i < dim; ++i) {
    // Rounding can push the variance just below zero, hence the max. The added 1e-4 limits the
    // scale of an input that hardly varies to 100 instead of letting it grow without bound.
    const double mean = sum[i] / n, var = std::max(0.0, sq[i] / n - mean * mean);
    m.mean[i] = static_cast<float>(mean);
    m.scale[i] = static_cast<float>(1.0 / std::sqrt(var + 1e-4));
  }
  for (auto& x : xs)
    for (size_t i = 0; i < dim; ++i) x[i] = (x[i] - m.mean[i]) * m.scale[i];
  // This one generator gives the starting weights first and then the order of each epoch, so a
  // change in the number of weights also changes the order.
  std::mt19937 rng(12345 + static_cast<unsigned>(o.seed) * 7919u);
  auto uniform = [&rng](float a) {
    return a * (2.0f * static_cast<float>(rng() >> 8) / static_cast<float>(1u << 24) - 1.0f);
  };
  const size_t hid = static_cast<size_t>(m.hidden);
  // The number of values the output layer reads: the hidden units, or the inputs themselves when
  // there is no hidden layer.
  const size_t width = hid > 0 ? hid : dim;
  if (hid > 0) {
    m.w1.resize(hid * dim);
    // The weights must start out different, or all hidden units would get the same gradient and
    // stay alike. The bound shrinks as the inputs grow in number, so that their sum keeps its
    // size: with 150 inputs it is 0.2.
    for (float& w : m.w1) w = uniform(std::sqrt(6.0f / static_cast<float>(dim)));
    m.b1.assign(hid, 0.0f);
  }
  m.w2.resize(10 * width);
  for (float& w : m.w2) w = uniform(std::sqrt(6.0f / static_cast<float>(width + 10)));
  m.b2.assign(10, 0.0f);
  std::vector<size_t> order(xs.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<float> h(width), gh(width);
  std::array<float, 10> out{};
  // A slight pull of the weights towards zero at each step. It is not applied to the biases.
  const float decay = 1e-5f;
  for (int epoch = 0; epoch < o.epochs; ++epoch) {
    // Shuffles the row numbers by hand from the raw generator. What std::shuffle does with a
    // generator may differ between standard libraries; this gives the same order on each. The next
    // epoch shuffles on from the order left here.
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
    // The step size falls with the epochs: from 0.01 at the start to 0.0025 in epoch 10.
    const float rate = o.rate / (1.0f + 0.3f * static_cast<float>(epoch));
    for (size_t idx : order) {
      const std::vector<float>& x = xs[idx];
      if (hid > 0) {
        for (size_t j = 0; j < hid; ++j) {
          const float* w = &m.w1[j * dim];
          float a = m.b1[j];
          for (size_t i = 0; i < dim; ++i) a += w[i] * x[i];
          // Negative sums become 0; the backward step below relies on that to tell which units
          // took part.
          h[j] = std::max(a, 0.0f);
        }
      } else {
        std::copy(x.begin(), x.end(), h.begin());
      }
      // The largest output is taken off before the exponentials, which leaves the probabilities
      // unchanged. The largest term is then exp(0) = 1, so nothing overflows and the total cannot
      // be 0.
      float top = -1e30f;
      for (size_t c = 0; c < 10; ++c) {
        const float* w = &m.w2[c * width];
        float a = m.b2[c];
        for (size_t i = 0; i < width; ++i) a += w[i] * h[i];
        out[c] = a;
        top = std::max(top, a);
      }
      float total = 0.0f;
      for (float& v : out) total += (v = std::exp(v - top));
      for (float& v : out) v /= total;
      // Gradient of the loss by the outputs; with focal > 0 a digit already read surely (p near
      // 1) counts less, so the training leans on the ones near a border.
      const float focus =
          o.focal > 0.0f ? std::pow(1.0f - out[static_cast<size_t>(ys[idx])], o.focal) : 1.0f;
      // For softmax loss the gradient by the outputs is the probability minus 1 for the true digit
      // and the probability itself for the others: a true digit at 0.7 gets -0.3. `focus` had to
      // be read before this, while the entry was still a probability; at 0.9 with focal 2 it is
      // 0.01.
      out[static_cast<size_t>(ys[idx])] -= 1.0f;
      if (o.focal > 0.0f)
        for (float& v : out) v *= focus;
      std::fill(gh.begin(), gh.end(), 0.0f);
      for (size_t c = 0; c < 10; ++c) {
        float* w = &m.w2[c * width];
        const float g = out[c];
        for (size_t i = 0; i < width; ++i) {
          // The hidden layer's gradient has to use the weight from before this step, so it is
          // added up before the weight is changed on the next line.
          gh[i] += g * w[i];
          w[i] -= rate * (g * h[i] + decay * w[i]);
        }
        m.b2[c] -= rate * g;
      }
      if (hid > 0)
        for (size_t j = 0; j < hid; ++j) {
          // A unit that gave 0 for this row passes no gradient back, so its weights and bias are
          // left alone, decay included.
          if (h[j] <= 0.0f) continue;
          float* w = &m.w1[j * dim];
          const float g = gh[j];
          for (size_t i = 0; i < dim; ++i) w[i] -= rate * (g * x[i] + decay * w[i]);
          m.b1[j] -= rate * g;
        }
    }
  }
  // The two weight layers are rounded after training is finished; mean, scale and biases remain
  // plain floats. Without a hidden layer w1 is empty and this does nothing to it.
  QuantiseWeights(m.w1);
  QuantiseWeights(m.w2);
  return m;
}

// The shipped pipeline, exactly: templates built from `train`, quantised as the generated source
// keeps them.
ink::TemplateSet BuildTemplates(const std::vector<const Sample*>& train, const Options& o) {
  ink::TemplateSet set;
  set.features = o.features;
  set.match = o.match;
  set.components = o.components;
  set.candidates = o.candidates;
  // The set keeps beta as a whole number, so a first value of 2.5 is rounded to 3, while
  // CrossValidate uses it as given.
  set.beta = static_cast<int>(std::lround(o.betas.front()));
  set.shape_weight = o.shape_weight;
  set.neighbours = o.neighbours;
  set.smooth = ink::SmoothParams{o.smooth_size, o.smooth_sigmas.front()};
  set.smooth_image = o.smooth_images.front() != 0;
  set.field_templates = o.field_templates.front() != 0;
  const int dim = ink::FeatureDim(o.features);
  std::vector<std::vector<float>> rows;
  rows.reserve(train.size());
  // Templates are made from the ink as written; the field heights in the options play no part
  // here.
  for (const Sample* s : train) rows.push_back(Features(s->strokes, o.features, 0));
  const Projection pr = FitProjection(rows, dim, o.components);
  set.mean = pr.mean;
  set.basis = pr.basis;
  std::vector<float> projected;
  std::vector<float> magnitudes;
  for (const auto& r : rows) {
    const std::vector<float> p = Project(pr, r);
    projected.insert(projected.end(), p.begin(), p.end());
    for (float v : p) magnitudes.push_back(std::fabs(v));
  }
  // The step comes from the magnitude 99.9% of the way up, not from the largest, so a few extreme
  // values are cut off instead of making all others coarser. If that magnitude is 9, the step is
  // 0.2: a value of 3 is stored as 15, and one of 12 would be 60 and is held at 45.
  std::sort(magnitudes.begin(), magnitudes.end());
  set.shape_step = magnitudes[magnitudes.size() * 999 / 1000] / kShapeLimit;
  for (float v : projected)
    set.shapes.push_back(static_cast<int8_t>(
        std::clamp<long>(std::lround(v / set.shape_step), -kShapeLimit, kShapeLimit)));
  // Trajectories and labels are added in the order of `train`, the same order as the shapes.
  // Template t therefore owns the shape codes from t * components on, and the condensing below
  // depends on that.
  for (const Sample* s : train) {
    ink::Trajectory t;
    ink::ComputeTrajectory(s->strokes, t);
    set.trajectories.push_back(t);
    set.labels.push_back(static_cast<char>('0' + s->label));
  }
  // Without an image grid no network is trained, and the vote settings in this block keep the
  // defaults of TemplateSet.
  if (o.image_grid > 0) {
    set.image = TrainImageModel(train, o);
    set.image_weight = o.image_weight;
    set.image_cap = o.image_cap;
    set.image_vote = o.image_vote;
    // A negative entry, such as the default -1, means that small ink gets the same image vote as
    // other ink.
    set.image_vote_small = o.small_votes.front() < 0 ? o.image_vote : o.small_votes.front();
    set.image2_share = o.image2_shares.front();
    set.split_factor = o.split_factors.front();
  }
  set.jitter_margin = o.jitter_margins.front();
  set.jitter_rotate = o.jitter_rotate;
  set.jitter_slant = o.jitter_slant;
  if (o.image2_grid > 0) {
    // The second model goes through the same training with a changed copy of the options. Whatever
    // is not replaced here, such as epochs, rate, focal and image heights, is shared with the
    // first model.
    Options o2 = o;
    o2.image.grid = o2.image_grid = o.image2_grid;
    o2.image.orientations = o.image2_orientations;
    o2.image.blur = o.image2_blur;
    o2.hidden = o.image2_hidden;
    o2.distort = o.image2_distort;
    o2.rotate = o.image2_rotate;
    o2.slant = o.image2_slant;
    o2.aspect = o.image2_aspect;
    o2.seed = o.image2_seed;
    set.image2 = TrainImageModel(train, o2);
  }
  if (o.condense > 0) {
    // Condensing: every training digit is read with its own writer's templates left out; a
    // template is kept when it is among the voters with the right digit often enough, or
    // whenever it votes for a digit that loses (those mark the borders between digits).
    for (const Sample* s : train) set.writers.push_back(s->writer);
    // Scores the templates by their votes over all training digits; the threshold is applied
    // further down.
    std::vector<int> useful(train.size(), 0);
    std::vector<std::thread> threads;
    // Each of the eight threads counts in a row of its own and takes every eighth digit, so none
    // needs a lock. The rows are added up once all threads have joined.
    std::vector<std::vector<int>> part_useful(8, std::vector<int>(train.size(), 0));
    for (size_t part = 0; part < 8; ++part)
      threads.emplace_back([&, part]() {
        std::array<int, 32> voters{};
        for (size_t i = part; i < train.size(); i += 8) {
          const int n = ink::VotingTemplates(set, train[i]->strokes, train[i]->writer,
                                             voters.data(), static_cast<int>(voters.size()));
          // A vote for the true digit adds 1 and a vote for another digit adds 1000. With condense
          // at 3, a template with two right votes is dropped, while one with a single vote for
          // another digit is kept.
          for (int r = 0; r < n; ++r)
            part_useful[part][static_cast<size_t>(voters[static_cast<size_t>(r)])] +=
                set.labels[static_cast<size_t>(voters[static_cast<size_t>(r)])] ==
                        '0' + train[i]->label
                    ? 1
                    : 1000;
        }
      });
    for (std::thread& t : threads) t.join();
    for (const auto& p : part_useful)
      for (size_t t = 0; t < p.size(); ++t) useful[t] += p[t];
    // Starts from a full copy so that settings, projection, shape step and image models carry
    // over, then refills just the lists that have one entry per template. The writers are left
    // empty, as they served only to leave a writer's own templates out.
    ink::TemplateSet kept = set;
    kept.shapes.clear();
    kept.trajectories.clear();
    kept.labels.clear();
    kept.writers.clear();
    const size_t comps = static_cast<size_t>(set.components);
    for (size_t t = 0; t < train.size(); ++t) {
      if (useful[t] < o.condense) continue;
      // Copies the template's whole run of shape codes. Shapes, trajectories and labels must be
      // extended together to keep their numbering in step.
      kept.shapes.insert(kept.shapes.end(), set.shapes.begin() + static_cast<long>(t * comps),
                         set.shapes.begin() + static_cast<long>((t + 1) * comps));
      kept.trajectories.push_back(set.trajectories[t]);
      kept.labels.push_back(set.labels[t]);
    }
    std::fprintf(stderr, "condensing kept %d of %d templates\n", kept.size(), set.size());
    return kept;
  }
  set.writers.clear();
  return set;
}

// Runs the shipped pipeline by writer folds and reports accuracy and the distances of the
// nearest templates, from which the rejection threshold is chosen.
void ValidateHeights(const std::vector<Sample>& samples, const Options& o,
                     const std::vector<ink::TemplateSet>& sets);

// Trains one set per fold and then measures it under each combination of smoothing, small-ink vote
// and template size. Training is the slow part and is not repeated for them. With condensing, the
// templates to keep are picked with the first entry of each list, whichever combination is being
// tried.
int Validate(const std::vector<Sample>& samples, const Options& o) {
  // Sized before the threads start, so each fold can write its own element without the vector
  // moving.
  std::vector<ink::TemplateSet> sets(static_cast<size_t>(o.folds));
  {
    std::vector<std::thread> threads;
    for (int fold = 0; fold < o.folds; ++fold)
      threads.emplace_back([&, fold]() {
        std::vector<const Sample*> train;
        for (const Sample& s : samples)
          if (s.writer % o.folds != fold) train.push_back(&s);
        sets[static_cast<size_t>(fold)] = BuildTemplates(train, o);
        // BuildTemplates leaves the rejection distance alone, so it is set here for the
        // measurements.
        sets[static_cast<size_t>(fold)].reject_distance = o.reject;
      });
    for (std::thread& t : threads) t.join();
  }
  // An untouched copy of the trained sets; every combination starts from it and not from the
  // settings of the one before.
  const std::vector<ink::TemplateSet> trained = sets;
  for (int sigma : o.smooth_sigmas)
    for (int small_vote : o.small_votes)
      for (int smooth_image : o.smooth_images)
        for (int field_templates : o.field_templates) {
          for (size_t f = 0; f < sets.size(); ++f) {
            sets[f] = trained[f];
            sets[f].smooth = ink::SmoothParams{o.smooth_size, sigma};
            sets[f].smooth_image = smooth_image != 0;
            sets[f].image_vote_small = small_vote < 0 ? o.image_vote : small_vote;
            sets[f].field_templates = field_templates != 0;
            // Each combination gets a new cache, so nothing stored under the previous settings can
            // be used for these.
            sets[f].field_cache = std::make_shared<ink::FieldTemplateCache>();
          }
          std::printf(
              "smoothing up to %d px, sigma %d, image vote for small ink %d, image %s, %s:\n",
              o.smooth_size, sigma, sets.front().image_vote_small,
              smooth_image ? "smoothed" : "as written",
              field_templates ? "templates at field size" : "full-resolution templates");
          ValidateHeights(samples, o, sets);
        }
  return 0;
}

// Works in two stages for each height: the evidence for all samples is gathered once on threads,
// and then each combination of voting rules is applied to that stored evidence. Trying more rules
// is therefore cheap beside trying more heights.
void ValidateHeights(const std::vector<Sample>& samples, const Options& o,
                     const std::vector<ink::TemplateSet>& sets) {
  for (int height : o.heights) {
    std::vector<ink::Evidence> evidence(samples.size());
    // The templates' votes on turned copies, for the rules that ask them when unsure.
    const bool jitter = *std::max_element(o.jitter_margins.begin(), o.jitter_margins.end()) > 0;
    // These stay blank unless some margin is above 0, since gathering them means reading each
    // digit two more times.
    std::vector<ink::Evidence> turned_left(samples.size()), turned_right(samples.size());
    // Threads write neighbouring entries at the same time. That is allowed for int elements, but a
    // vector<bool> packs several flags into one byte, and writing them together would be a data
    // race.
    std::vector<int> image_right(samples.size(), 0), image2_right(samples.size(), 0);
    {
      std::vector<std::thread> threads;
      const size_t parts = 12;
      for (size_t part = 0; part < parts; ++part)
        threads.emplace_back([&, part]() {
          for (size_t i = part; i < samples.size(); i += parts) {
            const Sample& s = samples[i];
            const auto strokes = height > 0 ? ink::ScaleToHeight(s.strokes, height) : s.strokes;
            // The set of the sample's own fold, which is the one trained without this writer.
            // Picking it by another formula than Validate does would let digits be read with their
            // own templates.
            const ink::TemplateSet& set = sets[static_cast<size_t>(s.writer % o.folds)];
            ink::GatherEvidence(set, strokes, evidence[i]);
            if (jitter) {
              // The options are in thousandths, so 100 is a turn of 0.1 radian. The left copy
              // reverses both the turn and the slant of the right one.
              const ink::Jitter left{-o.jitter_rotate / 1000.0, -o.jitter_slant / 1000.0};
              const ink::Jitter right{o.jitter_rotate / 1000.0, o.jitter_slant / 1000.0};
              ink::GatherEvidence(set, strokes, turned_left[i], &left);
              ink::GatherEvidence(set, strokes, turned_right[i], &right);
            }
            const auto& e = evidence[i];
            image_right[i] =
                std::max_element(e.image.begin(), e.image.end()) - e.image.begin() == s.label;
            image2_right[i] =
                std::max_element(e.image2.begin(), e.image2.end()) - e.image2.begin() == s.label;
          }
        });
      for (std::thread& t : threads) t.join();
    }
    if (!sets.front().image.empty())
      std::printf("height %d: image model alone %.2f%% right\n", height,
                  100.0 * std::accumulate(image_right.begin(), image_right.end(), 0) /
                      static_cast<double>(samples.size()));
    if (!sets.front().image2.empty())
      std::printf("height %d: second image model alone %.2f%% right\n", height,
                  100.0 * std::accumulate(image2_right.begin(), image2_right.end(), 0) /
                      static_cast<double>(samples.size()));
    // Without --image-votes the single vote already in the sets is used, so the loops below still
    // run once.
    const std::vector<int> votes =
        o.image_votes.empty() ? std::vector<int>{sets.front().image_vote} : o.image_votes;
    for (int vote : votes)
      for (int share : o.image2_shares)
        for (int split : o.split_factors)
          for (int margin : o.jitter_margins) {
            // An otherwise default set that carries only the settings for VoteMargin and Decide.
            // Any further setting meant to affect them has to be copied in here, or the default
            // will be measured.
            ink::TemplateSet rule;
            rule.image_vote = vote;
            // A listed vote applies to small ink too and takes the place of the separate small-ink
            // vote.
            rule.image_vote_small = o.image_votes.empty() ? sets.front().image_vote_small : vote;
            rule.image2_share = share;
            rule.split_factor = split;
            rule.reject_distance = sets.front().reject_distance;
            std::vector<ink::CharMatch> matches(samples.size());
            int asked = 0;
            for (size_t i = 0; i < samples.size(); ++i) {
              // A copy, because the turned votes are added to it; the stored evidence must stay
              // clean for the next rule.
              ink::Evidence e = evidence[i];
              // The margin option is in thousandths: with 50, the turned copies are asked when the
              // vote margin is below 0.05, and with 0 they are not asked at all.
              if (margin > 0 && ink::VoteMargin(rule, e) * 1000.0 < margin) {
                ink::AddJitteredVotes(e, turned_left[i]);
                ink::AddJitteredVotes(e, turned_right[i]);
                ++asked;
              }
              matches[i] = ink::Decide(rule, e);
            }
            std::printf(
                "rule: image vote %d, second model share %d, split factor %d, jitter below margin "
                "%d "
                "(%d turned, %.1f%% of the digits)\n",
                vote, share, split, margin, o.jitter_rotate, 100.0 * asked / samples.size());
            int right = 0, rejected = 0;
            std::vector<int> nearest;
            std::vector<int> writer_right(64, 0), writer_total(64, 0);
            std::array<int, 10> class_right{}, class_total{};
            std::vector<int> confusion(100, 0);
            for (size_t i = 0; i < samples.size(); ++i) {
              const Sample& s = samples[i];
              const ink::CharMatch& m = matches[i];
              nearest.push_back(static_cast<int>(std::lround(m.distance * 1000.0f)));
              ++writer_total[static_cast<size_t>(s.writer & 63)];
              ++class_total[static_cast<size_t>(s.label)];
              // A rejected digit has ch 0, which matches no label, so it counts as wrong here as
              // well as among the rejected.
              if (m.ch == '0' + s.label) {
                ++right;
                ++writer_right[static_cast<size_t>(s.writer & 63)];
                ++class_right[static_cast<size_t>(s.label)];
              }
              if (m.ch == 0) ++rejected;
              // The table counts the nearest digit and not the accepted one, so its rows need not
              // agree with the share of right answers when digits are rejected.
              if (m.nearest) ++confusion[static_cast<size_t>(s.label * 10 + (m.nearest - '0'))];
            }
            double worst = 100.0, worst_class = 100.0;
            int worst_w = -1, worst_c = -1;
            for (int w = 0; w < 64; ++w)
              if (writer_total[static_cast<size_t>(w)] > 0) {
                const double a = 100.0 * writer_right[static_cast<size_t>(w)] /
                                 writer_total[static_cast<size_t>(w)];
                // Only a share below the worst so far is taken, so the number stays -1 when every
                // writer is at 100%.
                if (a < worst) worst = a, worst_w = w;
              }
            for (int c = 0; c < 10; ++c) {
              const double a = 100.0 * class_right[static_cast<size_t>(c)] /
                               std::max(1, class_total[static_cast<size_t>(c)]);
              if (a < worst_class) worst_class = a, worst_c = c;
            }
            // Sorted so that the percentiles can be read by position: of 2000 distances, the 99%
            // figure is element 1980. At least one sample is needed.
            std::sort(nearest.begin(), nearest.end());
            std::printf(
                "height %d: %.2f%% right (%zu wrong), worst writer %.1f%% (%d), worst class %.1f%% "
                "(%d), "
                "%d rejected; nearest distance median %d, 99%% %d, 99.9%% %d, max %d\n",
                height, 100.0 * right / samples.size(), samples.size() - static_cast<size_t>(right),
                worst, worst_w, worst_class, worst_c, rejected, nearest[nearest.size() / 2],
                nearest[nearest.size() * 99 / 100], nearest[nearest.size() * 999 / 1000],
                nearest.back());
            if (o.confusion)
              for (int t = 0; t < 10; ++t) {
                std::printf("  %d:", t);
                for (int g = 0; g < 10; ++g)
                  std::printf(" %4d", confusion[static_cast<size_t>(t * 10 + g)]);
                std::printf("\n");
              }
            std::fflush(stdout);
          }
  }
}

// Characters of the generated string literals: value v (0..90) is the character '#' + v;
// backslash and question mark are escaped.
void WriteCodes(std::FILE* f, const char* name, const std::vector<int>& values) {
  // Values must lie in 0 to 90, which the function does not check. They become the characters from
  // '#' to '}', a range without the double quote. Only value 57, the backslash, and value 28, the
  // question mark, need an escape.
  std::fprintf(f, "inline constexpr char %s[] =\n", name);
  size_t col = 0;
  std::fprintf(f, "    \"");
  for (size_t i = 0; i < values.size(); ++i) {
    const char c = static_cast<char>('#' + values[i]);
    if (c == '\\') {
      std::fputs("\\\\", f);
    } else if (c == '?') {
      std::fputs("\\?", f);  // no "??x" trigraph look-alikes
    } else {
      std::fputc(c, f);
    }
    // Starts a new literal after 96 values; the compiler joins neighbouring literals into one
    // string. Values are counted, not characters, so lines with escapes are longer. The test on i
    // avoids an empty literal at the end.
    if (++col == 96 && i + 1 < values.size()) {
      std::fprintf(f, "\"\n    \"");
      col = 0;
    }
  }
  std::fprintf(f, "\";\n\n");
}

// A float literal that always has a point or an exponent.
std::string FloatLiteral(double v) {
  char text[32];
  // "%.7g" prints 1 as "1", and "1f" is not valid C++, so it becomes "1.0f". 0.5 and 1e-12 already
  // have a point or an exponent and just get the f.
  std::snprintf(text, sizeof text, "%.7g", v);
  std::string s = text;
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s + "f";
}

void WriteFloats(std::FILE* f, const char* name, const std::vector<float>& values) {
  std::fprintf(f, "inline constexpr float %s[%zu] = {\n", name, values.size());
  for (size_t i = 0; i < values.size(); ++i)
    std::fprintf(f, "%s%s,%s", i % 8 == 0 ? "    " : "", FloatLiteral(values[i]).c_str(),
                 i % 8 == 7 || i + 1 == values.size() ? "\n" : " ");
  std::fprintf(f, "};\n\n");
}

// Trains on all samples with nothing held back, so it gives no figure for accuracy; that is what
// the other two modes are for. The output file is opened after the training, so an existing one is
// not emptied until there is something to write.
int Generate(const std::vector<Sample>& samples, const Options& o) {
  std::vector<const Sample*> train;
  for (const Sample& s : samples) train.push_back(&s);
  const ink::TemplateSet set = BuildTemplates(train, o);
  std::FILE* f = std::fopen(o.output.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "%s: cannot write\n", o.output.c_str());
    return 1;
  }
  // CC BY asks for credit and a note of the changes, so this text has to stay in the generated
  // source and follow the processing when that changes.
  std::fprintf(
      f,
      "// Generated by cafe-orsa-ink-train from the pen digits of the training writers; do not "
      "edit.\n"
      "//\n"
      "// Derived from: E. Alpaydin and F. Alimoglu, \"Pen-Based Recognition of Handwritten\n"
      "// Digits\", UCI Machine Learning Repository, 1996/1998, licensed CC BY 4.0\n"
      "// (https://creativecommons.org/licenses/by/4.0/). Changes: the digits' trajectories\n"
      "// were normalised, resampled and quantised, and shape features were computed and\n"
      "// projected onto their principal components; a small network was trained on\n"
      "// direction features of the digits' pictures.\n"
      "//\n"
      "// Strings hold small numbers as characters: value v is the character '#' + v.\n"
      "\n"
      "// clang-format off\n"
      "namespace penlib::ink::builtin {\n\n");
  // The names of these constants are what code including the generated file refers to, so a name
  // changed here must be changed there too.
  std::fprintf(f, "inline constexpr int kTemplateCount = %d;\n", set.size());
  std::fprintf(f, "inline constexpr int kGrid = %d;\n", set.features.grid);
  std::fprintf(f, "inline constexpr int kOrientations = %d;\n", set.features.orientations);
  std::fprintf(f, "inline constexpr float kStep = %s;\n", FloatLiteral(set.features.step).c_str());
  std::fprintf(f, "inline constexpr bool kRoot = %s;\n", set.features.root ? "true" : "false");
  std::fprintf(f, "inline constexpr float kBlur = %s;\n", FloatLiteral(set.features.blur).c_str());
  std::fprintf(f, "inline constexpr int kComponents = %d;\n", set.components);
  std::fprintf(f, "inline constexpr int kShapeLimit = %d;\n", kShapeLimit);
  std::fprintf(f, "inline constexpr float kShapeStep = %s;\n",
               FloatLiteral(set.shape_step).c_str());
  std::fprintf(f, "inline constexpr int kCandidates = %d;\n", set.candidates);
  std::fprintf(f, "inline constexpr int kShapeWeight = %d;\n", set.shape_weight);
  std::fprintf(f, "inline constexpr int kBeta = %d;\n", set.beta);
  std::fprintf(f, "inline constexpr int kNeighbours = %d;\n", set.neighbours);
  std::fprintf(f, "inline constexpr int kAngleWeight = %d;\n", set.match.angle_weight);
  std::fprintf(f, "inline constexpr int kMismatchPenalty = %d;\n", set.match.mismatch_penalty);
  std::fprintf(f, "inline constexpr int kBand = %d;\n", set.match.band);
  std::fprintf(f, "inline constexpr int kMaxJoined = %d;\n", set.match.max_joined);
  // Taken from the options, because BuildTemplates does not put the rejection distance into the
  // set.
  std::fprintf(f, "inline constexpr int kRejectDistance = %d;\n", o.reject);
  // The longest ink of any training digit, at full resolution and as field ink, with a margin.
  std::vector<int> ratios;
  for (const Sample& s : samples)
    for (int h : {0, 12, 16})
      ratios.push_back(ink::InkRatio(h ? ink::ScaleToHeight(s.strokes, h) : s.strokes));
  std::sort(ratios.begin(), ratios.end());
  std::fprintf(stderr, "ink ratio: median %d, 99.9%% %d, max %d\n", ratios[ratios.size() / 2],
               ratios[ratios.size() * 999 / 1000], ratios.back());
  // A quarter more than the largest ratio seen, multiplied first so that little is lost to
  // whole-number division: 1000 gives 1250.
  std::fprintf(f, "inline constexpr int kMaxInkRatio = %d;\n\n", ratios.back() * 5 / 4);
  std::vector<int> labels;
  // WriteCodes adds '#' to each value, so taking it off here makes the labels appear in the string
  // as the plain digits.
  for (char c : set.labels) labels.push_back(c - '#');
  WriteCodes(f, "kLabels", labels);
  WriteFloats(f, "kMean", set.mean);
  WriteFloats(f, "kBasis", set.basis);
  std::vector<int> shapes;
  // Shifts -45..45 to 0..90, the range WriteCodes can hold; a reader has to take kShapeLimit off
  // again.
  for (int8_t v : set.shapes) shapes.push_back(v + kShapeLimit);
  WriteCodes(f, "kShapes", shapes);
  // Per template: stroke count, the point count of each stroke, then x, y of each point (the
  // writing directions follow from the positions).
  std::vector<int> traj;
  for (const ink::Trajectory& t : set.trajectories) {
    traj.push_back(t.strokes);
    // `start` has one entry more than there are strokes, and the differences are the point counts:
    // 0, 5, 9 means strokes of 5 and 4 points. The records follow each other without a separator,
    // so these counts are the only way to find the next template.
    for (int s = 0; s < t.strokes; ++s)
      traj.push_back(t.start[static_cast<size_t>(s + 1)] - t.start[static_cast<size_t>(s)]);
    for (int i = 0; i < t.size(); ++i) {
      traj.push_back(t.points[static_cast<size_t>(i)].x);
      traj.push_back(t.points[static_cast<size_t>(i)].y);
    }
  }
  WriteCodes(f, "kTrajectories", traj);
  // C++ has no arrays of length 0, so an empty list is written as a single 0. Whether a model is
  // there must be read from kHasImageModel and kHasImage2Model, not from the arrays.
  auto floats = [&](const std::string& name, std::vector<float> v) {
    if (v.empty()) v.push_back(0.0f);
    WriteFloats(f, name.c_str(), v);
  };
  // Weights as two-character codes (see kWeightZero) times a step per layer.
  auto weights = [&](const std::string& name, const std::string& step_name,
                     const std::vector<float>& w) {
    // The weights were already rounded in TrainImageModel. Their largest is still 4139 steps, so
    // the same step comes out again, apart from float rounding, and the codes stand for the
    // weights that were tested.
    const float step = WeightStep(w);
    std::fprintf(f, "inline constexpr float %s = %s;\n", step_name.c_str(),
                 FloatLiteral(step).c_str());
    std::vector<int> codes;
    for (float v : w) {
      const int c = WeightCode(v, step);
      // Code 4390 is written as 48 and 22, since 48 * 91 + 22 = 4390. Taking off kWeightZero gives
      // back 250 steps.
      codes.push_back(c / 91);
      codes.push_back(c % 91);
    }
    if (codes.empty()) codes.push_back(0);
    WriteCodes(f, name.c_str(), codes);
  };
  // One image model's shape and weights, its names starting with `p`.
  auto model = [&](const std::string& p, const ink::ImageModel& m) {
    std::fprintf(f, "inline constexpr int %sGrid = %d;\n", p.c_str(), m.features.grid);
    std::fprintf(f, "inline constexpr int %sOrientations = %d;\n", p.c_str(),
                 m.features.orientations);
    std::fprintf(f, "inline constexpr float %sStep = %s;\n", p.c_str(),
                 FloatLiteral(m.features.step).c_str());
    std::fprintf(f, "inline constexpr bool %sRoot = %s;\n", p.c_str(),
                 m.features.root ? "true" : "false");
    std::fprintf(f, "inline constexpr float %sBlur = %s;\n", p.c_str(),
                 FloatLiteral(m.features.blur).c_str());
    std::fprintf(f, "inline constexpr int %sHidden = %d;\n", p.c_str(), m.hidden);
    floats(p + "Mean", m.mean);
    floats(p + "Scale", m.scale);
    floats(p + "B1", m.b1);
    floats(p + "B2", m.b2);
    weights(p + "W1", p + "W1Step", m.w1);
    weights(p + "W2", p + "W2Step", m.w2);
  };
  std::fprintf(f, "inline constexpr bool kHasImageModel = %s;\n",
               set.image.empty() ? "false" : "true");
  std::fprintf(f, "inline constexpr bool kHasImage2Model = %s;\n",
               set.image2.empty() ? "false" : "true");
  std::fprintf(f, "inline constexpr int kImageVote = %d;\n", set.image_vote);
  std::fprintf(f, "inline constexpr int kImageWeight = %d;\n", set.image_weight);
  std::fprintf(f, "inline constexpr int kImageCap = %d;\n", set.image_cap);
  std::fprintf(f, "inline constexpr int kImageVoteSmall = %d;\n", set.image_vote_small);
  std::fprintf(f, "inline constexpr int kImage2Share = %d;\n", set.image2_share);
  std::fprintf(f, "inline constexpr int kSplitFactor = %d;\n", set.split_factor);
  std::fprintf(f, "inline constexpr int kJitterMargin = %d;\n", set.jitter_margin);
  std::fprintf(f, "inline constexpr int kJitterRotate = %d;\n", set.jitter_rotate);
  std::fprintf(f, "inline constexpr int kJitterSlant = %d;\n", set.jitter_slant);
  std::fprintf(f, "inline constexpr int kSmoothSize = %d;\n", set.smooth.max_size);
  std::fprintf(f, "inline constexpr int kSmoothSigma = %d;\n", set.smooth.sigma);
  std::fprintf(f, "inline constexpr bool kSmoothImage = %s;\n",
               set.smooth_image ? "true" : "false");
  std::fprintf(f, "inline constexpr bool kFieldTemplates = %s;\n",
               set.field_templates ? "true" : "false");
  std::fprintf(f, "inline constexpr int kWeightZero = %d;\n\n", kWeightZero);
  // Both models are written even when they were not trained, so that code naming their constants
  // still compiles.
  model("kImage", set.image);
  model("kImage2", set.image2);
  std::fprintf(f, "}  // namespace penlib::ink::builtin\n// clang-format on\n");
  std::fclose(f);
  std::fprintf(stderr, "wrote %d templates to %s\n", set.size(), o.output.c_str());
  return 0;
}

}  // namespace

// Reads the options, checks them, loads the samples and runs one mode: --cv wins over --validate,
// and with neither the templates are generated. It returns 2 for bad usage and 1 when a file
// cannot be read or written.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument whatever it looks like, so that values such as -1 for
    // --image-vote-small get through, and moves i past it. With no argument left it ends the
    // program with code 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--cv")
      o.cv = true;
    else if (a == "--validate")
      o.validate = true;
    else if (a == "--shape-weight")
      o.shape_weight = std::stoi(value());
    else if (a == "--neighbours")
      o.neighbours = std::stoi(value());
    else if (a == "--reject")
      o.reject = std::stoi(value());
    else if (a == "--input")
      o.input = value();
    else if (a == "--output")
      o.output = value();
    else if (a == "--grid")
      o.features.grid = std::stoi(value());
    else if (a == "--orientations")
      o.features.orientations = std::stoi(value());
    else if (a == "--step")
      o.features.step = std::stof(value());
    else if (a == "--no-root")
      o.features.root = false;
    else if (a == "--blur")
      o.features.blur = std::stof(value());
    else if (a == "--components")
      o.components = std::stoi(value());
    else if (a == "--augment")
      o.augment = std::stoi(value());
    else if (a == "--max-k")
      o.max_k = std::stoi(value());
    else if (a == "--candidates")
      o.candidates = std::stoi(value());
    else if (a == "--angle-weight")
      o.match.angle_weight = std::stoi(value());
    else if (a == "--penalty")
      o.match.mismatch_penalty = std::stoi(value());
    else if (a == "--join")
      o.match.max_joined = std::stoi(value());
    else if (a == "--band")
      o.match.band = std::stoi(value());
    else if (a == "--image-grid")
      o.image_grid = std::stoi(value());
    else if (a == "--image-orientations")
      o.image.orientations = std::stoi(value());
    else if (a == "--image-blur")
      o.image.blur = std::stof(value());
    else if (a == "--hidden")
      o.hidden = std::stoi(value());
    else if (a == "--epochs")
      o.epochs = std::stoi(value());
    else if (a == "--rate")
      o.rate = std::stof(value());
    else if (a == "--image-weight")
      o.image_weight = std::stoi(value());
    else if (a == "--condense")
      o.condense = std::stoi(value());
    else if (a == "--distort")
      o.distort = std::stoi(value());
    else if (a == "--rotate")
      o.rotate = std::stof(value());
    else if (a == "--slant")
      o.slant = std::stof(value());
    else if (a == "--aspect")
      o.aspect = std::stof(value());
    else if (a == "--image-vote")
      o.image_vote = std::stoi(value());
    else if (a == "--image-cap")
      o.image_cap = std::stoi(value());
    else if (a == "--image-heights")
      o.image_heights = ParseList(value());
    else if (a == "--smooth-size")
      o.smooth_size = std::stoi(value());
    else if (a == "--smooth-sigma")
      o.smooth_sigmas = ParseList(value());
    else if (a == "--image-vote-small")
      o.small_votes = ParseList(value());
    else if (a == "--field-templates")
      o.field_templates = ParseList(value());
    else if (a == "--smooth-image")
      o.smooth_images = ParseList(value());
    else if (a == "--focal")
      o.focal = std::stof(value());
    else if (a == "--seed")
      o.seed = std::stoi(value());
    else if (a == "--image2-grid")
      o.image2_grid = std::stoi(value());
    else if (a == "--image2-orientations")
      o.image2_orientations = std::stoi(value());
    else if (a == "--image2-blur")
      o.image2_blur = std::stof(value());
    else if (a == "--image2-hidden")
      o.image2_hidden = std::stoi(value());
    else if (a == "--image2-distort")
      o.image2_distort = std::stoi(value());
    else if (a == "--image2-rotate")
      o.image2_rotate = std::stof(value());
    else if (a == "--image2-slant")
      o.image2_slant = std::stof(value());
    else if (a == "--image2-aspect")
      o.image2_aspect = std::stof(value());
    else if (a == "--image2-seed")
      o.image2_seed = std::stoi(value());
    else if (a == "--image-votes")
      o.image_votes = ParseList(value());
    else if (a == "--image2-shares")
      o.image2_shares = ParseList(value());
    else if (a == "--jitter-margins")
      o.jitter_margins = ParseList(value());
    else if (a == "--jitter-rotate")
      o.jitter_rotate = std::stoi(value());
    else if (a == "--jitter-slant")
      o.jitter_slant = std::stoi(value());
    else if (a == "--split-factors")
      o.split_factors = ParseList(value());
    else if (a == "--confusion")
      o.confusion = true;
    else if (a == "--betas") {
      // The defaults are cleared first, so "--betas 1,2" leaves exactly {1, 2}. The first one
      // matters most outside --cv, as BuildTemplates uses only that.
      o.betas.clear();
      std::string v = value();
      size_t pos = 0;
      while (pos <= v.size()) {
        size_t comma = v.find(',', pos);
        if (comma == std::string::npos) comma = v.size();
        o.betas.push_back(std::stod(v.substr(pos, comma - pos)));
        pos = comma + 1;
      }
    } else if (a == "--heights") {
      // The given heights replace the defaults. Those used to train the image model are a separate
      // list, set by --image-heights.
      o.heights.clear();
      std::string v = value();
      size_t pos = 0;
      while (pos <= v.size()) {
        size_t comma = v.find(',', pos);
        if (comma == std::string::npos) comma = v.size();
        o.heights.push_back(std::stoi(v.substr(pos, comma - pos)));
        pos = comma + 1;
      }
    } else {
      std::fprintf(stderr,
                   "usage: cafe-orsa-ink-train [--input FILE] [--output FILE] [--cv] [--grid N]\n"
                   "  [--orientations N] [--step F] [--no-root] [--blur F] [--components N]\n"
                   "  [--augment H] [--max-k K] [--heights H,H,...]\n");
      return 2;
    }
  }
  // Tested once the options are all known and before any data is read, because grid and
  // orientations together decide the length.
  if (ink::FeatureDim(o.features) > ink::kMaxFeatureDim) {
    std::fprintf(stderr, "feature vector too long\n");
    return 2;
  }
  std::vector<Sample> samples;
  if (!LoadSamples(o.input, samples)) return 1;
  std::fprintf(stderr, "%zu training digits\n", samples.size());
  if (o.cv) return CrossValidate(samples, o);
  if (o.validate) return Validate(samples, o);
  return Generate(samples, o);
}
