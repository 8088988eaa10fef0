// Hand-writing in form fields: the ink of the pen, the entry it makes, and its reading.
//
// A stroke that begins inside a hand-writing field belongs to that field wherever it goes. Its
// ink is drawn as the pen moves (a pen two pixels wide, successive points joined by lines);
// inside the field it stays until the field is drawn again, outside the field every pixel it
// blackened is put back to white when the entry is finished.
//
// The strokes of a character field (attribute 0x0001) make an entry. The entry is finished when
// the pen has stayed lifted for kEntryPauseMs, when the pen goes down anywhere but in the field,
// when a key reaches a form, or when the field's form is drawn or erased. Finishing reads the
// strokes as digits and decimal points. When every character of the entry is surely read and
// the field's text with it still fits the field and its number form (FieldHolds: no second
// decimal point, none first, none in a whole number), the text is appended to the field's, the
// strokes are dropped and the field is drawn again. When any character is not surely read (a
// letter, a scribble, a doubtful shape), or the form cannot hold the reading, none of the entry
// is taken: its ink stays in the field for kDeclinedShowMs, so the visitor sees that
// it was not taken, and is then cleared (at once when the pen writes in the field again, goes
// down elsewhere, or a key comes). A near-straight horizontal stroke through most of the entry
// (the ink and the text it holds) is a scratch-out: it empties the field at once, also when it
// begins up to kScratchReach pixels outside the field. A tap that only gives the field the
// keyboard focus writes nothing, and so does an entry of nothing but points in an empty field (a
// tap there gives the focus only; a decimal point needs a digit before it).
//
// A signature field (0x4003) keeps its strokes: they are drawn with the field every time. It
// reads nothing and knows no scratch-out; finishing only cleans the ink off the page outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "penlib/core/abi.h"
#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"

namespace penlib {

// How long the pen must stay lifted before the entry is read.
constexpr uint32_t kEntryPauseMs = 700;
// How long the ink of an entry that was not read stays in the field.
constexpr uint32_t kDeclinedShowMs = 1000;

// The pen writing in field `field` of the form in `window`: Begin at the pen-down, Point for
// every move and for the pen-up, End after the pen-up. Points in form coordinates. `gaveFocus`:
// the pen-down gave the field the keyboard focus; `beside`: the stroke began outside the field.
void HandwritingStrokeBegin(Window& window, size_t field, Point p);
void HandwritingStrokePoint(Window& window, size_t field, Point p);
void HandwritingStrokeEnd(Window& window, size_t field, bool gaveFocus = false,
                          bool beside = false);

// The stroke just written in field `field` was cancelled (InputEvent::kPenCancel): its ink is
// taken back and it is not read; the rest of the entry goes on.
void HandwritingStrokeTakeBack(Window& window, size_t field);

// Every pen input the backend delivers passes here first: a pen-down outside the pending
// entry's field finishes the entry before anything else sees the pen.
void HandwritingSeeInput(const EventRecord& event);

// Milliseconds until the pending entry is due (0: due now), -1 when none is waiting.
int HandwritingTimeout();

// Finishes the pending entry now (nothing happens when there is none).
void FinishPendingEntry();
// Finishes the pending entry when it belongs to `form`.
void FinishPendingEntryOf(uint16_t form);

// The program set the text of field `index` of `form`: the ink the field held goes with the
// old text. Nothing is drawn.
void FieldTextSet(uint16_t form, size_t index);

// Draws the field's strokes, clipped to its bounds.
void DrawFieldInk(const Canvas& c, const FormField& field);

}  // namespace penlib
