// Pen trajectories of one character for elastic matching: each stroke resampled by arc length in
// the character's own normalised frame, every point carrying its position and its writing
// direction, quantised to small integers so that templates are compact and distances exact.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "penlib/ink/recognizer.h"

namespace penlib::ink {

inline constexpr int kMaxStrokes = 6;         // more strokes than this is not a digit
inline constexpr int kTrajectoryPoints = 36;  // points shared out over the strokes by length
inline constexpr int kMaxTrajectoryPoints = kTrajectoryPoints + 2 * kMaxStrokes;
inline constexpr int kPositionLevels = 90;  // position 0..89 across the normalised square
inline constexpr int kAngleLevels = 90;     // writing direction in steps of 4 degrees

struct TrajectoryPoint {
  uint8_t x = 0, y = 0, angle = 0;
};

struct Trajectory {
  int strokes = 0;
  std::array<uint8_t, kMaxStrokes + 1> start{};  // first point of each stroke; start[strokes] = end
  std::array<TrajectoryPoint, kMaxTrajectoryPoints> points{};
  int size() const { return start[static_cast<size_t>(strokes)]; }
};

// Sets the writing direction of each of the points of one stroke from its neighbours' positions.
void SetDirections(TrajectoryPoint* points, int count);

// Returns false for no ink or too many strokes.
bool ComputeTrajectory(std::span<const InkStroke> strokes, Trajectory& out);

struct MatchParams {
  int angle_weight = 24;      // weight of direction against position
  int mismatch_penalty = 60;  // added when the stroke counts differ (per mille of the scale)
  int band = 0;        // how far from the diagonal points may align, in percent of a run; 0 = any
  int max_joined = 0;  // stroke counts up to which mismatched strokes are joined in every order
};

// Elastic distance between two trajectories, independent of the order and direction of the
// strokes of `input` when the stroke counts agree. About 0 for the same shape, larger otherwise;
// expressed in thousandths of the normalised size.
int TrajectoryDistance(const Trajectory& input, const Trajectory& tmpl, const MatchParams& params);

}  // namespace penlib::ink
