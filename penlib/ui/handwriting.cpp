// The pen inside hand-writing fields: strokes drawn as they arrive, the pixels blackened outside a
// field remembered and restored, and the pending entry finished on pause, pen, key or redraw and
// handed to the recogniser. Called from the event loop, the field code and the form manager.
#include "penlib/ui/handwriting.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "penlib/ink/recognizer.h"
#include "penlib/ui/fields.h"

namespace penlib {
namespace {

uint32_t Now() {
  Runtime& rt = Rt();
  return rt.backend ? rt.backend->NowMs() : 0;
}

// Paints the pen's 2 x 2 pixels at a form point. Inside the field they are simply drawn;
// outside, each white pixel turned black is remembered so that it can be put back.
void InkDot(const Canvas& c, const FormField& f, int x, int y) {
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      int fx = x + dx, fy = y + dy;
      if (Inside(f.bounds, fx, fy)) {
        SetPixel(c, fx, fy, true);
        continue;
      }
      int sx = c.originX + fx, sy = c.originY + fy;
      if (sx < c.clipLeft || sx >= c.clipRight || sy < c.clipTop || sy >= c.clipBottom) continue;
      OverlayInk(Rt().entry.outside, Point{sx, sy});
    }
  }
}

// The ink of the entry's first `strokes` strokes, as the two corners of its box, together with
// the extent of the text the field already shows, as IsScratchOut weighs a stroke against them
// (by their box alone). The box grows with the entry, so each stroke's points are looked at once.
std::vector<ink::InkStroke> EntryExtent(const FormField& f, size_t strokes) {
  PendingEntry& e = Rt().entry;
  if (e.extentStrokes > strokes) {
    e.extent = ink::Box{};
    e.extentStrokes = 0;
  }
  for (; e.extentStrokes < strokes; ++e.extentStrokes) {
    e.extent.Add(ink::BoxOf(f.ink[e.extentStrokes]));
  }
  std::vector<ink::InkStroke> entry;
  if (!e.extent.Empty()) {
    entry.push_back({{e.extent.left, e.extent.top}, {e.extent.right, e.extent.bottom}});
  }
  if (!f.text.empty()) {
    const FontFace& face = Rt().systemFont;
    int width = static_cast<int>(f.text.size()) * face.maxWidth;
    entry.push_back({{f.bounds.left, f.bounds.top},
                     {f.bounds.left + width - 1, f.bounds.top + face.pixelHeight - 1}});
  }
  return entry;
}

FormField* EntryField(Window** windowOut = nullptr) {
  PendingEntry& e = Rt().entry;
  if (!e.form) return nullptr;
  Window* w = FindWindow(e.form);
  if (!w || !w->form || e.field >= w->form->fields.size()) return nullptr;
  if (windowOut) *windowOut = w;
  return &w->form->fields[e.field];
}

}  // namespace

void HandwritingStrokeBegin(Window& window, size_t field, Point p) {
  PendingEntry& e = Rt().entry;
  if (e.form && (e.form != window.handle || e.field != field || e.declined)) FinishPendingEntry();
  e.form = window.handle;
  e.field = field;
  e.penDown = true;
  e.last = p;
  FormField& f = window.form->fields[field];
  f.ink.push_back({{p.x, p.y}});
  InkDot(WindowCanvas(window), f, p.x, p.y);
}

void HandwritingStrokePoint(Window& window, size_t field, Point p) {
  PendingEntry& e = Rt().entry;
  FormField& f = window.form->fields[field];
  if (p == e.last || f.ink.empty()) return;
  Canvas c = WindowCanvas(window);
  ForEachLinePoint(e.last, p, [&](int x, int y) { InkDot(c, f, x, y); });
  f.ink.back().push_back({p.x, p.y});
  e.last = p;
}

void HandwritingStrokeEnd(Window& window, size_t field, bool gaveFocus, bool beside) {
  PendingEntry& e = Rt().entry;
  e.penDown = false;
  e.due = Now() + kEntryPauseMs;
  FormField& f = window.form->fields[field];
  if (!FieldTakesCharacters(f) || f.ink.empty()) return;
  if (ink::IsScratchOut(EntryExtent(f, f.ink.size() - 1), f.ink.back())) {
    f.ink.clear();
    f.text.clear();
    TakeBackInk(e.outside);
    e = PendingEntry{};
    DrawField(WindowCanvas(window), *window.form, field);
    return;
  }
  // A stroke begun outside the field that is no scratch-out, and the tap that gave the field
  // the focus, write nothing.
  const ink::InkStroke& last = f.ink.back();
  bool tap = true;
  for (const ink::InkPoint& q : last)
    tap = tap && std::abs(q.x - last.front().x) <= 1 && std::abs(q.y - last.front().y) <= 1;
  if (beside || (gaveFocus && tap && f.ink.size() == 1)) {
    f.ink.pop_back();
    TakeBackInk(e.outside);
    if (f.ink.empty()) e = PendingEntry{};
    DrawField(WindowCanvas(window), *window.form, field);
  }
}

void HandwritingStrokeTakeBack(Window& window, size_t field) {
  PendingEntry& e = Rt().entry;
  e.penDown = false;
  e.due = Now() + kEntryPauseMs;
  FormField& f = window.form->fields[field];
  if (!f.ink.empty()) f.ink.pop_back();
  TakeBackInk(e.outside);
  if (f.ink.empty()) e = PendingEntry{};
  DrawField(WindowCanvas(window), *window.form, field);
}

void HandwritingSeeInput(const EventRecord& ev) {
  PendingEntry& e = Rt().entry;
  if (!e.form) return;
  if (ev.eType == kPenDownEvent) {
    Window* w = nullptr;
    FormField* f = EntryField(&w);
    const Point p = f ? ToWindow(*w, Point{ev.ePenX, ev.ePenY}) : Point{};
    if (f && Inside(f->bounds, p.x, p.y)) {
      e.penDown = true;  // the entry goes on
    } else {
      FinishPendingEntry();
    }
  } else if (ev.eType == kPenUpEvent && e.penDown) {
    // A stroke in the field that no form followed: the pause starts all the same.
    e.penDown = false;
    e.due = Now() + kEntryPauseMs;
  }
}

int HandwritingTimeout() {
  const PendingEntry& e = Rt().entry;
  if (!e.form || e.penDown) return -1;
  // The millisecond clock wraps after 49.7 days: what is left is the signed difference.
  int32_t left = static_cast<int32_t>(e.due - Now());
  return left > 0 ? left : 0;
}

void FinishPendingEntry() {
  Runtime& rt = Rt();
  if (!rt.entry.form) return;
  Window* w = nullptr;
  FormField* f = EntryField(&w);
  PendingEntry e = std::move(rt.entry);
  rt.entry = PendingEntry{};
  if (!f) return;  // the form is gone, and its ink with it
  TakeBackInk(e.outside);
  if (FieldTakesCharacters(*f) && !e.declined) {
    ink::EntryOptions options;
    options.fieldHeight = f->bounds.height;
    std::string read;
    bool sure = true;
    for (const ink::EntryChar& c : ink::SplitEntry(f->ink, options)) {
      sure = sure && c.ch != 0;
      read.push_back(c.ch);
    }
    // Points alone in an empty field are taps (a decimal point needs a digit before it, in
    // the field or in the same entry): they give the focus and write nothing.
    const bool taps = read.find_first_not_of('.') == std::string::npos && f->text.empty();
    const bool taken = sure && FieldHolds(*f, f->text + read);
    if (!taps && rt.backend) rt.backend->NoteHandwritingEntry(f->id, taken);
    if (!taps && !taken) {
      // Nothing of the entry is taken (a doubtful character, or a reading the field's number
      // cannot hold); its ink stays a moment so the visitor writes again.
      rt.entry.form = e.form;
      rt.entry.field = e.field;
      rt.entry.declined = true;
      rt.entry.due = Now() + kDeclinedShowMs;
      return;
    }
    if (!taps) f->text += read;
    f->ink.clear();
  } else if (FieldTakesCharacters(*f)) {
    f->ink.clear();
  }
  DrawField(WindowCanvas(*w), *w->form, e.field);
}

void FinishPendingEntryOf(uint16_t form) {
  if (Rt().entry.form == form) FinishPendingEntry();
}

void FieldTextSet(uint16_t form, size_t index) {
  Form* f = FindForm(form);
  if (!f || index >= f->fields.size()) return;
  f->fields[index].ink.clear();
  PendingEntry& e = Rt().entry;
  if (e.form == form && e.field == index) {
    TakeBackInk(e.outside);
    e = PendingEntry{};
  }
}

void DrawFieldInk(const Canvas& c, const FormField& f) {
  for (const ink::InkStroke& stroke : f.ink) {
    if (stroke.empty()) continue;
    Point last{stroke.front().x, stroke.front().y};
    for (const ink::InkPoint& q : stroke) {
      Point p{q.x, q.y};
      ForEachLinePoint(last, p, [&](int x, int y) {
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) SetPixel(c, x + dx, y + dy, true);
        }
      });
      last = p;
    }
  }
}

}  // namespace penlib
