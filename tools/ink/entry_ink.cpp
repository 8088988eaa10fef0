// Lays out an entry from one writer's digits: each digit found (two-stroke forms of 4, 5 and 7
// preferred), scaled to the field's writing height and placed after the last with the layout's
// gap; a '.' is a two-pixel dot on the baseline. Used by the ink script tool and the field tests.
#include "tools/ink/entry_ink.h"

#include <algorithm>

namespace orsa_ink {

namespace ink = penlib::ink;

namespace {

const ink::PenSegment* FindDigit(const std::vector<ink::PenSegment>& digits, char label,
                                 int writer) {
  const ink::PenSegment* first = nullptr;
  bool twoStrokes = label == '4' || label == '5' || label == '7';
  for (const ink::PenSegment& s : digits) {
    if (s.writer != writer || s.label.size() != 1 || s.label[0] != label) continue;
    if (!first) first = &s;
    if (!twoStrokes || s.strokes.size() == 2) return &s;
  }
  return first;
}

}  // namespace

bool LayOutEntry(const std::vector<ink::PenSegment>& digits, const std::string& text, int writer,
                 const EntryLayout& layout, std::vector<ink::InkStroke>& out, std::string& error) {
  out.clear();
  int x = layout.left;
  for (char c : text) {
    if (c == '.') {
      out.push_back({{x, layout.baseline - 1}, {x + 1, layout.baseline}});
      x += 2 + layout.gap;
      continue;
    }
    if (c < '0' || c > '9') {
      error = std::string("not a digit or '.': ") + c;
      return false;
    }
    const ink::PenSegment* d = FindDigit(digits, c, writer);
    if (!d) {
      error = "writer " + std::to_string(writer) + " wrote no " + c;
      return false;
    }
    int width = 0;
    for (const ink::InkStroke& s : ink::ScaleToHeight(d->strokes, layout.height)) {
      ink::InkStroke placed;
      for (const ink::InkPoint& p : s) {
        ink::InkPoint q{x + p.x, layout.baseline - layout.height + p.y};
        if (placed.empty() || placed.back().x != q.x || placed.back().y != q.y) placed.push_back(q);
        width = std::max(width, p.x);
      }
      if (placed.size() == 1) placed.push_back(placed.front());
      out.push_back(placed);
    }
    x += width + 1 + layout.gap;
  }
  return true;
}

}  // namespace orsa_ink
