// Reading one character: too many strokes, too much ink or ink flatter than a digit is declined
// at once; otherwise the network's best digit is taken if it clears the model's threshold. Called
// by the recogniser for each character of an entry and by the trainer to score its models.
#include "penlib/ink/character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "penlib/ink/features.h"
#include "penlib/ink/ink_box.h"

namespace penlib::ink {

bool IsSmallInk(std::span<const InkStroke> strokes) {
  return IsSmallInk(BoxOf(strokes));
}

bool RulesDecline(std::span<const InkStroke> strokes, const Box& box) {
  if (box.Empty()) return true;
  int count = 0;
  for (const InkStroke& s : strokes) count += !s.empty();
  if (count > kMostStrokes || RelativeInkLength(strokes, box) > kLongestInk) return true;
  return static_cast<double>(box.Height()) < kFlattest * static_cast<double>(box.Width());
}

CharMatch ReadCharacter(const Model& model, std::span<const InkStroke> strokes) {
  CharMatch m;
  const Box box = BoxOf(strokes);
  if (RulesDecline(strokes, box)) return m;
  const LogProbabilities p = Classify(model, strokes, box);
  int best = 0;
  for (int c = 1; c < kNotDigit; ++c)
    if (p[static_cast<size_t>(c)] > p[static_cast<size_t>(best)]) best = c;
  float second = -std::numeric_limits<float>::infinity();
  for (int c = 0; c < kNotDigit; ++c)
    if (c != best) second = std::max(second, p[static_cast<size_t>(c)]);
  m.nearest = static_cast<char>('0' + best);
  m.confidence = std::exp(p[static_cast<size_t>(best)]);
  m.margin = p[static_cast<size_t>(best)] - second;
  m.notDigit = std::exp(p[kNotDigit]);
  const float accept = IsTinyInk(box)    ? model.acceptTiny
                       : IsSmallInk(box) ? model.acceptSmall
                                         : model.acceptFine;
  if (m.margin >= accept && m.confidence * model.notDigitRatio > m.notDigit) m.ch = m.nearest;
  return m;
}

}  // namespace penlib::ink
