// The descriptions of one character's ink that the recogniser's networks read. It depends on the
// ink's own size and arc length only, never on a tablet's range or sampling rate, and not on the
// order of the strokes, nor on the direction of any but the longest.
#pragma once

#include <array>
#include <span>

#include "penlib/ink/ink_box.h"
#include "penlib/ink/recognizer.h"

namespace penlib::ink {

// Line orientations (modulo 180 degrees) on a grid over the ink's box.
inline constexpr int kOrientationGrid = 8;
inline constexpr int kOrientations = 4;
// Writing directions (8, of 45 degrees each) on a coarser grid: the longest stroke as written,
// the others turned to run left to right (or downward), so their order and direction do not
// count; and where the longest stroke begins.
inline constexpr int kDirectionGrid = 6;
inline constexpr int kDirections = 8;
inline constexpr int kStartGrid = 3;
// Stroke ends and sharp turns, each on a coarser grid.
inline constexpr int kPointGrid = 5;
// Aspect, total length, stroke count (1, 2, 3, 4 or more), and the straightness of the ink.
inline constexpr int kGlobalFeatures = 7;

inline constexpr int kFeatureCount = kOrientationGrid * kOrientationGrid * kOrientations +
                                     kDirectionGrid * kDirectionGrid * kDirections +
                                     kStartGrid * kStartGrid + 2 * kPointGrid * kPointGrid +
                                     kGlobalFeatures;

using Features = std::array<float, kFeatureCount>;

// The maps a convolutional network reads: on a kMapGrid x kMapGrid grid over the ink's box, the
// ink's length in each of kDirections writing directions (as above: the longest stroke as
// written, the others turned), how much it turns, where strokes end and where the longest
// begins; then the kGlobalFeatures measures.
inline constexpr int kMapGrid = 16;
inline constexpr int kMapChannels = kDirections + 3;
inline constexpr int kMapCount = kMapChannels * kMapGrid * kMapGrid;
inline constexpr int kMapInputs = kMapCount + kGlobalFeatures;
using Maps = std::array<float, kMapInputs>;

// The path a one-dimensional convolutional network reads: kTrajectoryPoints points evenly
// spaced along the ink, the longest stroke first as written, then the others (turned as above)
// from left to right by where they begin. Each point gives its place in the box (x, y), its
// writing direction (cosine, sine) and whether a new stroke begins since the point before.
inline constexpr int kTrajectoryPoints = 32;
inline constexpr int kTrajectoryChannels = 5;
inline constexpr int kTrajectoryInputs = kTrajectoryChannels * kTrajectoryPoints;
using Trajectory = std::array<float, kTrajectoryInputs>;

// The maps of the ink (channel by channel, rows top to bottom), then the global measures.
Maps DescribeMaps(std::span<const InkStroke> strokes, const Box& box);

// The descriptions of the ink at once (any pointer may be null), its strokes resampled once. The
// trajectory is written channel by channel.
void Describe(std::span<const InkStroke> strokes, const Box& box, Features* features, Maps* maps,
              Trajectory* trajectory = nullptr);

// Describes the ink, whose box is `box` (BoxOf(strokes)). Empty ink (no points) gives all zeros.
Features DescribeInk(std::span<const InkStroke> strokes, const Box& box);
inline Features DescribeInk(std::span<const InkStroke> strokes) {
  return DescribeInk(strokes, BoxOf(strokes));
}

// The ink's length along its strokes, relative to the larger side of its box `box` (0 for a
// dot).
double RelativeInkLength(std::span<const InkStroke> strokes, const Box& box);
inline double RelativeInkLength(std::span<const InkStroke> strokes) {
  return RelativeInkLength(strokes, BoxOf(strokes));
}

}  // namespace penlib::ink
